// What the running window holds at its peak, counted at every allocation as brush-alpha's
// runs are: the host's brush (the stand-in, in this process as on Linux), the store's eight
// planes and the engine's ramps, and no second set of planes while a fetch replaces them.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "automation/automation_error.h"
#include "automation/create_object.h"
#include "host/startup.h"
#include "standin/standin_host.h"
#include "support/fake_text_renderer.h"
#include "support/heap_peak.h"
#include "support/soft_tip.h"
#include "theme/settings_store.h"
#include "ui/form/form1.h"

namespace bt {
namespace {

class NoPictures : public PictureLoader {
 public:
  Picture Load(const std::string&) override { throw AutomationError(kErrFileNotFound); }
};

// At 8192 x 8192, the size where a 32-bit process runs short: start-up's fetch and a later
// one ("Get current brush"), each with its pipeline and preview, within 64 MiB + 16 bytes
// an entry (1.14 GB). Four of them are the host's, eight the store's, two the ramps'.
TEST(FormMemory, AFetchHoldsTheBrushOnce) {
  constexpr int32_t kSide = 8192;
  const test::HeapPeak peak;
  {
    auto host = std::make_shared<StandinHost>();
    host->SetBrush(test::SoftTip(kSide, 0x8090A0u));
    const ScopedClass registration{kHostProgId, [host] { return host; }};
    BrushStore store;
    FakeTextRenderer text;
    NoPictures pictures;
    MemorySettingsStore settings;
    std::shared_ptr<Form1> form;
    ASSERT_TRUE(StartPlugin(store, [&] {
      form = std::make_shared<Form1>(store, text, pictures, settings);
      return form;
    }));
    const int runs = form->PipelineRuns();
    form->Button(3).onClick();
    EXPECT_EQ(form->PipelineRuns(), runs + 1) << "the fetch's pipeline";
    EXPECT_EQ(store.OrigA(kSide / 2, kSide / 2), 254);  // the middle, as fetched
  }
  const double entries = double{kSide} * kSide;
  EXPECT_GE(peak.Bytes(), static_cast<int64_t>(12 * entries)) << "the host's and the store's";
  EXPECT_LE(peak.Bytes(), static_cast<int64_t>(64.0 * (1 << 20) + 16 * entries))
      << static_cast<double>(peak.Bytes()) / entries << " bytes an entry";
}

}  // namespace
}  // namespace bt
