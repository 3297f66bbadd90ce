// A long working session through the window model: 100,000 scroll and picker events on a
// 256 x 256 brush. Every event recomputes exactly once, and the heap does not grow between
// the end of the first tenth of the events and the end of the last.
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own count (declared here: gcc ships the runtime, not its header).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include "ui/form_fixture.h"

namespace {

// Bytes the process holds on its heap now: the sanitizer's allocator keeps its own count,
// glibc's malloc reports it through mallinfo2.
long long LiveHeapBytes() {
#if defined(__SANITIZE_ADDRESS__)
  return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
  return static_cast<long long>(mallinfo2().uordblks);
#endif
}

}  // namespace

namespace bt {
namespace {

// Under the sanitizers every event costs some twenty times more; the session is shortened
// there and keeps its full length in the normal build.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kEvents = 10000;
#else
constexpr int kEvents = 100000;
#endif
constexpr int kWindow = kEvents / 10;  // the first and the last tenth are compared
constexpr int kBlock = 500;  // events per gesture: one picker drag, or a run of arrow clicks

// VScroll1 (client 56, 8, 19 x 121): its up and down arrows.
constexpr FormFixture::Point kUpArrow{65, 12};
constexpr FormFixture::Point kDownArrow{65, 124};

TEST(LongDrag, EveryEventRecomputesOnceAndMemoryStaysFlat) {
  FormFixture f;
  f.StartWithBrush(255, 255);  // 256 x 256 entries
  f.form->Frame();

  long long liveAtFirstWindow = 0;
  int events = 0;
  auto oneEvent = [&](const std::function<void()>& send) {
    const int before = f.form->PipelineRuns();
    send();
    f.form->Frame();  // the shell presents every change
    ASSERT_EQ(f.form->PipelineRuns(), before + 1) << "event " << events;
    ++events;
    if (events == kWindow) liveAtFirstWindow = LiveHeapBytes();
  };

  for (int gesture = 0; events < kEvents; ++gesture) {
    if (gesture % 2 == 0) {
      // Drag across the picker with the left button held; the press itself runs nothing.
      const int before = f.form->PipelineRuns();
      f.form->MouseDown(kLeftButton, 0, FormFixture::kPickerLeft + 5, FormFixture::kPickerTop + 5);
      ASSERT_EQ(f.form->PipelineRuns(), before);
      for (int i = 0; i < kBlock && events < kEvents; ++i) {
        const int32_t x = FormFixture::kPickerLeft + (i * 7) % 130 - 5;  // strays outside too
        const int32_t y = FormFixture::kPickerTop + (i * 13) % 125 - 5;
        oneEvent([&] { f.form->MouseMove(kLeftButton, 0, x, y); });
      }
      f.form->MouseUp(kLeftButton, 0, FormFixture::kPickerLeft, FormFixture::kPickerTop);
    } else {
      // Arrow clicks on the centre-level bar, down then up, so its value stays in range.
      for (int i = 0; i < kBlock && events < kEvents; ++i) {
        const FormFixture::Point p = i % 2 == 0 ? kDownArrow : kUpArrow;
        oneEvent([&] {
          f.form->MouseDown(kLeftButton, 0, p.x, p.y);
          f.form->MouseUp(kLeftButton, 0, p.x, p.y);
        });
      }
    }
    if (::testing::Test::HasFatalFailure()) return;
  }
  EXPECT_EQ(events, kEvents);
  EXPECT_LE(LiveHeapBytes(), liveAtFirstWindow)
      << "the heap grew by " << LiveHeapBytes() - liveAtFirstWindow << " bytes";
}

}  // namespace
}  // namespace bt
