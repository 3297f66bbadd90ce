#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "automation/automation_error.h"
#include "automation/dispatch.h"
#include "ui/form/wallpaper.h"

namespace bt {
namespace {

using Log = std::vector<std::string>;

// A surface that logs what Draw_Pattern asks of it. Members named in `lacking` are absent.
class RecordingSurface : public DispatchObject {
 public:
  RecordingSurface(Variant width, Variant height, std::set<std::string> lacking = {}) {
    auto has = [&](const std::string& n) { return !lacking.count(n); };
    if (has("ScaleWidth"))
      AddProperty("ScaleWidth", [this, width](auto) {
        log.push_back("ScaleWidth");
        return width;
      });
    if (has("ScaleHeight"))
      AddProperty("ScaleHeight", [this, height](auto) {
        log.push_back("ScaleHeight");
        return height;
      });
    if (has("Visible"))
      AddProperty("Visible", [this](auto) {
        log.push_back("Visible");
        return Variant::Bool(visible);
      });
    if (has("PaintPicture")) {
      AddMethod("PaintPicture", [this](std::span<const Variant> a) {
        if (++paints == failAtPaint) throw AutomationError(kErrInvalidCall);
        std::string entry = "Paint";
        for (const Variant& v : a) entry += " " + Describe(v);
        log.push_back(entry);
        return Variant();
      });
    }
  }
  Log Tiles() const {
    Log t;
    for (const std::string& e : log)
      if (e.rfind("Paint", 0) == 0) t.push_back(e);
    return t;
  }
  size_t Count(const std::string& what) const {
    return static_cast<size_t>(std::count(log.begin(), log.end(), what));
  }

  Log log;
  bool visible = true;
  int paints = 0;
  int failAtPaint = 0;
};

const Variant kPicture = Variant::Text("wallpaper");

std::string Tile(int x, int y) {
  return "Paint BSTR \"wallpaper\" I4 " + std::to_string(x) + " I4 " + std::to_string(y);
}

TEST(DrawPatternTest, TilesRowByRowOverTheWholeArea) {
  auto surface = std::make_shared<RecordingSurface>(Variant::Single(440), Variant::Single(189));
  Draw_Pattern(Variant::Object(surface), kPicture, 100, 100);
  EXPECT_EQ(surface->Tiles(),
            (Log{Tile(0, 0), Tile(100, 0), Tile(200, 0), Tile(300, 0), Tile(400, 0), Tile(0, 100),
                 Tile(100, 100), Tile(200, 100), Tile(300, 100), Tile(400, 100)}));
  // The size is taken once, the visibility before every tile.
  EXPECT_EQ(surface->Count("ScaleWidth"), 1u);
  EXPECT_EQ(surface->Count("ScaleHeight"), 1u);
  EXPECT_EQ(surface->Count("Visible"), 10u);
  EXPECT_EQ(surface->log.at(0), "ScaleWidth");
  EXPECT_EQ(surface->log.at(2), "Visible");
}

TEST(DrawPatternTest, TileAndAreaSizesRoundHalvesToEven) {
  struct Case {
    float tw, th;
    Variant sw, sh;
    size_t tiles;
  } cases[] = {
      {100.5f, 99.5f, Variant::Single(440), Variant::Single(189), 10},  // 100 x 100
      {100, 100, Variant::Double(400.5), Variant::Double(200.5), 15},   // 400 x 200: edges included
      {100, 100, Variant::Double(399.5), Variant::Double(99.4), 5},     // 400 x 99: one row
      {500, 300, Variant::Int32(440), Variant::Int32(189), 1},          // larger than the area
      {1, 1, Variant::Int32(2), Variant::Int32(0), 3},
  };
  for (const Case& c : cases) {
    auto surface = std::make_shared<RecordingSurface>(c.sw, c.sh);
    Draw_Pattern(Variant::Object(surface), kPicture, c.tw, c.th);
    EXPECT_EQ(surface->Tiles().size(), c.tiles) << c.tw << " x " << c.th;
    EXPECT_EQ(surface->Tiles().at(0), Tile(0, 0));
  }
}

TEST(DrawPatternTest, HiddenTargetGetsNoTileButIsAskedForEach) {
  auto surface = std::make_shared<RecordingSurface>(Variant::Int32(440), Variant::Int32(189));
  surface->visible = false;
  Draw_Pattern(Variant::Object(surface), kPicture, 100, 100);
  EXPECT_TRUE(surface->Tiles().empty());
  EXPECT_EQ(surface->Count("Visible"), 10u);
}

TEST(DrawPatternTest, NothingToPaintPaintsNoTile) {
  struct Case {
    Variant picture;
    float tw, th;
  } cases[] = {{Variant(), 78, 56},
               {Variant::Object(nullptr), 78, 56},
               {kPicture, 0.4f, 100},
               {kPicture, 100, 0.5f},
               {kPicture, -3, 100}};
  for (const Case& c : cases) {
    auto surface = std::make_shared<RecordingSurface>(Variant::Int32(440), Variant::Int32(189));
    Draw_Pattern(Variant::Object(surface), c.picture, c.tw, c.th);
    EXPECT_TRUE(surface->Tiles().empty()) << c.tw << " x " << c.th;
    EXPECT_EQ(surface->Count("Visible"), 0u);
  }
}

TEST(DrawPatternTest, AnyErrorEndsTheTilingQuietly) {
  for (const char* missing : {"ScaleWidth", "ScaleHeight", "Visible", "PaintPicture"}) {
    auto surface = std::make_shared<RecordingSurface>(Variant::Int32(440), Variant::Int32(189),
                                                      std::set<std::string>{missing});
    EXPECT_NO_THROW(Draw_Pattern(Variant::Object(surface), kPicture, 100, 100)) << missing;
    EXPECT_TRUE(surface->Tiles().empty()) << missing;
    EXPECT_LE(surface->Count("Visible"), 1u) << missing;
  }
  // A failure part-way keeps the tiles painted so far.
  auto surface = std::make_shared<RecordingSurface>(Variant::Int32(440), Variant::Int32(189));
  surface->failAtPaint = 3;
  EXPECT_NO_THROW(Draw_Pattern(Variant::Object(surface), kPicture, 100, 100));
  EXPECT_EQ(surface->Tiles(), (Log{Tile(0, 0), Tile(100, 0)}));
  // A size that is no number, and a target that is no object.
  auto textual = std::make_shared<RecordingSurface>(Variant::Text("wide"), Variant::Int32(189));
  EXPECT_NO_THROW(Draw_Pattern(Variant::Object(textual), kPicture, 100, 100));
  EXPECT_TRUE(textual->Tiles().empty());
  EXPECT_NO_THROW(Draw_Pattern(Variant::Int32(7), kPicture, 100, 100));
  EXPECT_NO_THROW(Draw_Pattern(Variant::Object(nullptr), kPicture, 100, 100));
}

}  // namespace
}  // namespace bt
