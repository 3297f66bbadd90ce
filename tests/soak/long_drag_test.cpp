// A long working session through the window model: 100,000 scroll and picker events on a
// 256 x 256 brush. Every event recomputes exactly once, and the heap does not grow between
// the end of the first tenth of the events and the end of the last.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "ui/form_fixture.h"

namespace {

// Live heap bytes of the whole process: every allocation carries its size in a header.
std::atomic<long long> gLiveBytes{0};
constexpr size_t kHeader = alignof(std::max_align_t);

void* Allocate(size_t size) {
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (!block) throw std::bad_alloc();
  *reinterpret_cast<size_t*>(block) = size;
  gLiveBytes += static_cast<long long>(size);
  return block + kHeader;
}

void Release(void* p) {
  if (!p) return;
  unsigned char* block = static_cast<unsigned char*>(p) - kHeader;
  gLiveBytes -= static_cast<long long>(*reinterpret_cast<size_t*>(block));
  std::free(block);
}

}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }

namespace bt {
namespace {

// Under the sanitizers every event costs some twenty times more; the session is shortened
// there and keeps its full length in the normal build.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kEvents = 20000;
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
    if (events == kWindow) liveAtFirstWindow = gLiveBytes.load();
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
  EXPECT_LE(gLiveBytes.load(), liveAtFirstWindow)
      << "the heap grew by " << gLiveBytes.load() - liveAtFirstWindow << " bytes";
}

}  // namespace
}  // namespace bt
