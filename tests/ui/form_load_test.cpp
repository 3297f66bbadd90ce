#include <gtest/gtest.h>

#include <algorithm>

#include "ui/form/preview.h"
#include "ui/form_fixture.h"

namespace bt {
namespace {

class FormLoadTest : public ::testing::Test, public FormFixture {};

// Entries of the log that are not settings reads (the theme reads many keys).
EventLog WithoutSettings(const EventLog& log) {
  EventLog out;
  for (const std::string& e : log)
    if (e.rfind("setting ", 0) != 0) out.push_back(e);
  return out;
}

TEST_F(FormLoadTest, LoadRunsThemeWallpaperThenOnePipelineAndPreview) {
  host->Returns("Pel_WallpaperFilename", {Variant::Text("/pics/paper.png")});
  loader.files["/pics/paper.png"] = Plain(100, 100, 0xFF2040A0);
  int runsAtWallpaper = -1;
  host->onCall = [&, inner = host->onCall](const std::string& member,
                                           std::span<const Variant> args) {
    if (member == "Pel_WallpaperFilename") runsAtWallpaper = form->PipelineRuns();
    inner(member, args);
  };
  StartWithBrush();
  auto at = [&](const std::string& e) {
    return std::find(log.begin(), log.end(), e) - log.begin();
  };
  const auto isSetting = [](const std::string& e) { return e.rfind("setting ", 0) == 0; };
  const auto firstSetting = std::find_if(log.begin(), log.end(), isSetting) - log.begin();
  const auto lastSetting = log.rend() - std::find_if(log.rbegin(), log.rend(), isSetting) - 1;
  ASSERT_LT(firstSetting, static_cast<long>(log.size())) << "the theme read no setting";
  // Theme, then wallpaper, all during the hand-over; the pipeline had not run yet.
  EXPECT_LT(at("host Pel_SendFormObject"), firstSetting);
  EXPECT_LT(lastSetting, at("host Pel_WallpaperFilename"));
  EXPECT_EQ(
      WithoutSettings(EventLog(log.begin() + at("host Pel_SendFormObject"), log.end())),
      (EventLog{"host Pel_SendFormObject", "host Pel_WallpaperFilename", "load /pics/paper.png"}));
  EXPECT_EQ(runsAtWallpaper, 0);
  EXPECT_EQ(form->PipelineRuns(), 1);
  EXPECT_EQ(form->PreviewRuns(), 1);
  EXPECT_TRUE(form->Visible());
  EXPECT_TRUE(form->Image1().HasPicture());
  EXPECT_EQ(form->Image1().Bounds(), (Rect{94, 238, 100, 100}));
}

TEST_F(FormLoadTest, StateAfterLoad) {
  StartWithBrush();
  EXPECT_EQ(form->VScroll1().Value(), 0);
  EXPECT_EQ(form->VScroll2().Value(), 255);
  EXPECT_EQ(form->State().CenterLevel, 255);
  EXPECT_EQ(form->State().EdgeLevel, 0);
  EXPECT_EQ(form->State().CenterX, 0.5f);
  EXPECT_EQ(form->State().CenterY, 0.5f);
  EXPECT_EQ(store.BrushA, ExpectedAlpha());
  EXPECT_NE(store.BrushA, store.OrigA);
}

TEST_F(FormLoadTest, ShowingAgainDoesNotLoadAgain) {
  StartWithBrush();
  int shown = 0;
  form->onShow = [&] { ++shown; };
  Call(*form, "Show");
  form->Show();
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(form->PipelineRuns(), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "host Pel_WallpaperFilename"), 1);
}

TEST_F(FormLoadTest, TheMarkerStartsInTheMiddleOfThePicker) {
  StartWithBrush();
  // The load draws before the window is first painted; that paint shows it.
  (void)form->Frame();
  // 115 x 115 drawable: corners (51.5, 51.5) and (63.5, 63.5), drawn at 52 and 64.
  const Canvas& shown = form->Picture1().Shown();
  EXPECT_EQ(form->Picture1().ScaleWidth(), 115.0f);
  for (auto [x, y] : {std::pair{52, 52}, {64, 52}, {52, 64}, {64, 64}, {58, 52}, {52, 58}})
    EXPECT_EQ(shown.At(x, y), 0xFFFFFFu) << x << "," << y;
  for (auto [x, y] : {std::pair{58, 58}, {51, 52}, {65, 64}, {58, 50}})
    EXPECT_NE(shown.At(x, y), 0xFFFFFFu) << x << "," << y;
}

TEST_F(FormLoadTest, PreviewShowsTheEngineResultOverTheCheckerboard) {
  StartWithBrush();
  PictureBox& box = form->Picture8();
  ASSERT_EQ(box.ScaleWidth(), 149.0f);
  ASSERT_EQ(box.ScaleHeight(), 113.0f);
  BrushStore expected = store;
  expected.BrushA = ExpectedAlpha();
  const Canvas golden = RenderPreview(149, 113, expected);
  EXPECT_EQ(box.Shown(), golden);
  EXPECT_EQ(box.Backing(), golden);
  // The preview lies inside the frame at Picture8's drawable area (276 + 2, 8 + 2).
  const Canvas& frame = form->Frame();
  for (auto [x, y] : {std::pair{0, 0}, {74, 56}, {148, 112}})
    EXPECT_EQ(frame.At(278 + x, 10 + y), golden.At(x, y)) << x << "," << y;
}

// Hosts and files from which no wallpaper can be had: the window loads as usual, quietly.
TEST_F(FormLoadTest, NoWallpaperLoadsQuietly) {
  struct Case {
    const char* what;
    std::function<void(FormFixture&)> arrange;
  } cases[] = {
      {"no member", [](FormFixture& t) { t.host->Remove("Pel_WallpaperFilename"); }},
      {"empty name", [](FormFixture&) {}},
      {"missing file",
       [](FormFixture& t) {
         t.host->Returns("Pel_WallpaperFilename", {Variant::Text("/nope.bmp")});
       }},
      {"no picture",
       [](FormFixture& t) {
         t.host->Returns("Pel_WallpaperFilename", {Variant::Text("/notes.txt")});
         t.loader.otherFiles.push_back("/notes.txt");
       }},
      {"name not text",
       [](FormFixture& t) {
         t.host->Returns("Pel_WallpaperFilename", {Variant::Object(nullptr)});
       }},
      {"member fails",
       [](FormFixture& t) { t.host->Raises("Pel_WallpaperFilename", AutomationError(5)); }},
  };
  for (const Case& c : cases) {
    FormFixture t;
    c.arrange(t);
    t.StartWithBrush();
    EXPECT_FALSE(t.form->Image1().HasPicture()) << c.what;
    EXPECT_EQ(t.form->Image1().Bounds(), (Rect{94, 238, 78, 56})) << c.what;
    EXPECT_EQ(t.form->PipelineRuns(), 1) << c.what;
    EXPECT_EQ(t.form->PreviewRuns(), 1) << c.what;
    EXPECT_EQ(std::count(t.log.begin(), t.log.end(), "host pel_messagebox"), 0) << c.what;
    // The window shows its background colour where the tiles would be.
    EXPECT_EQ(t.form->Frame().At(300, 150), RgbFromColorRef(t.form->BackColor())) << c.what;
  }
}

TEST_F(FormLoadTest, WallpaperTilesTheWindowOnEveryPaint) {
  // A 100 x 100 picture, blue with a red top-left pixel: each tile's corner shows red.
  Picture paper = Plain(100, 100, 0xFF0000FF);
  paper.pixels[0] = 0xFFFF0000;
  host->Returns("Pel_WallpaperFilename", {Variant::Text("paper")});
  loader.files["paper"] = paper;
  StartWithBrush();
  form->Paint();
  const Canvas& s = form->Surface();
  int corners = 0;
  for (int32_t y = 0; y < s.Height(); ++y)
    for (int32_t x = 0; x < s.Width(); ++x)
      if (s.At(x, y) == 0xFF0000) {
        ++corners;
        EXPECT_TRUE(x % 100 == 0 && y % 100 == 0) << x << "," << y;
      }
  EXPECT_EQ(corners, 10);
  EXPECT_EQ(s.At(439, 188), 0x0000FFu);  // the last tile, cut at the corner
  // The tiles lie under the lines and the label.
  EXPECT_EQ(form->Frame().At(10, 162), RgbFromColorRef(0x404040));
}

}  // namespace
}  // namespace bt
