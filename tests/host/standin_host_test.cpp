#include "standin/standin_host.h"

#include <gtest/gtest.h>

#include "automation/automation_error.h"
#include "automation/conversions.h"
#include "automation/create_object.h"
#include "host/startup.h"
#include "host/write_back.h"
#include "standin/sample_brush.h"

namespace bt {
namespace {

class ShowRecorder : public DispatchObject {
 public:
  ShowRecorder() {
    AddMethod("Show", [this](std::span<const Variant>) {
      ++shows;
      return Variant();
    });
  }
  int shows = 0;
};

TEST(StandinHost, SampleBrushMapsImagePixelsOneToOne) {
  const Picture sample = SampleBrush();
  StandinHost host;
  host.SetBrush(sample);
  EXPECT_EQ(host.Width(), 63);
  EXPECT_EQ(host.Height(), 63);
  EXPECT_EQ(host.BrushImage(), sample);
  EXPECT_EQ(host.Plane(StandinHost::kAlpha)(0, 0), 0);      // transparent border
  EXPECT_EQ(host.Plane(StandinHost::kAlpha)(32, 32), 255);  // opaque middle
}

TEST(StandinHost, FetchThenRestoreGivesBackTheSamePlanes) {
  auto host = std::make_shared<StandinHost>();
  host->SetBrush(SampleBrush());
  const Picture original = host->BrushImage();
  ScopedClass cls(kHostProgId, [&] { return host; });
  auto window = std::make_shared<ShowRecorder>();
  BrushStore store;
  ASSERT_TRUE(StartPlugin(store, [&] { return window; }));
  EXPECT_EQ(window->shows, 1);
  EXPECT_EQ(host->Window(), window);

  store.BrushA.Data()[100] = 1;
  ApplyToBrush(store);
  EXPECT_EQ(host->Plane(StandinHost::kAlpha).Data()[100], 1);
  RestoreBrush(store);
  EXPECT_EQ(host->BrushImage(), original);
}

TEST(StandinHost, KeepsItsBrushAcrossEmptyBrushAndChannelWrites) {
  StandinHost host;
  int changes = 0;
  host.onBrushChanged = [&](const StandinHost&) { ++changes; };
  int32_t w = 2, h = 1;
  Call(host, "pel_createEmptybrush", {Variant::RefInt32(&w), Variant::RefInt32(&h)});
  EXPECT_EQ(ToInt32(Get(host, "pel_getbrushwidth")), 2);
  EXPECT_EQ(host.Plane(StandinHost::kRed).Size(), 6u);
  auto plane = std::make_shared<SafeArray>();
  plane->dims = {{0, 3}, {0, 2}};
  plane->bytes = {1, 2, 3, 4, 5, 6};
  SafeArrayPtr arr = plane;
  Call(host, "pel_SetBrushGBuffer", {Variant::RefArray(&arr)});
  EXPECT_EQ(host.Plane(StandinHost::kGreen)(2, 1), 6);
  EXPECT_EQ(host.Plane(StandinHost::kRed)(2, 1), 0);
  EXPECT_EQ(changes, 2);
  Call(host, "pel_SetBrushGBuffer", {Variant::RefArray(&arr)});  // same plane: no change
  EXPECT_EQ(changes, 2);

  // A plane that does not fit the brush is refused and changes nothing.
  plane = std::make_shared<SafeArray>();
  plane->dims = {{0, 2}, {0, 2}};
  plane->bytes.resize(4);
  arr = plane;
  try {
    Call(host, "pel_SetBrushABuffer", {Variant::RefArray(&arr)});
    ADD_FAILURE() << "accepted";
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.Description(),
              "Subscript out of range: pel_SetBrushABuffer: the plug-in sent a plane of bounds "
              "(0..1, 0..1) for a brush of "
              "width 2 and height 1, which needs (0..2, 0..1)");
  }
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(host.CallLog().back(), "pel_SetBrushABuffer(BYREF ARRAY UI1 (0..1, 0..1))");
}

TEST(StandinHost, WithoutABrushReportsWidthZeroAndSaysNoBrush) {
  auto host = std::make_shared<StandinHost>();
  std::string said;
  host->onMessage = [&](const std::string& text) { said = text; };
  ScopedClass cls(kHostProgId, [&] { return host; });
  BrushStore store;
  EXPECT_FALSE(StartPlugin(store, [] { return std::make_shared<ShowRecorder>(); }));
  EXPECT_EQ(said, "No brush");
  EXPECT_EQ(host->CallLog(), (std::vector<std::string>{"Pel_GetBrushWidth", "Pel_GetBrushHeight",
                                                       "pel_messagebox(BSTR \"No brush\")"}));
}

TEST(StandinHost, ABrushLostAfterTheHandOverIsNoBrushToEveryCommand) {
  auto host = std::make_shared<StandinHost>();
  host->SetBrush(SampleBrush());
  host->LoseBrushAfterHandOver();
  std::vector<std::string> said;
  host->onMessage = [&](const std::string& text) { said.push_back(text); };
  ScopedClass cls(kHostProgId, [&] { return host; });
  BrushStore store;
  ASSERT_TRUE(StartPlugin(store, [] { return std::make_shared<ShowRecorder>(); }));
  EXPECT_EQ(host->Width(), 0);
  EXPECT_FALSE(host->HasPlanes());

  const size_t startup = host->CallLog().size();
  FetchBrush(store);
  ApplyToBrush(store);
  RestoreBrush(store);
  const std::vector<std::string> after(host->CallLog().begin() + startup, host->CallLog().end());
  const std::string noBrush = "pel_messagebox(BSTR \"No brush\")";
  EXPECT_EQ(after, (std::vector<std::string>{"Pel_GetBrushWidth", "Pel_GetBrushHeight", noBrush,
                                             noBrush, noBrush}));
  EXPECT_EQ(said, (std::vector<std::string>(3, "No brush")));
}

}  // namespace
}  // namespace bt
