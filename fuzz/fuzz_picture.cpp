// Picture files, as the wallpaper and brush files are loaded: any bytes in a file either
// decode to a picture of a bounded size or raise an AutomationError. A picture that decodes
// comes back pixel for pixel through the PNG encoder. The same bytes go through the file
// rules the Windows loader applies before its decoder, which must hold to the same bounds
// and take every picture decoded here; the size its header declares, read from the first
// bytes alone, is that picture's. Every error message stays on one line. In the libFuzzer
// build, the bytes held at once while one file is handled stay within what the file
// justifies: -malloc_limit_mb sees only the largest single allocation, not many moderate
// ones (such as a PNG's text chunks, each inflated in turn).
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "automation/automation_error.h"
#include "formats/picture_codecs.h"
#include "formats/picture_file.h"
#include "platform/posix/picture_files.h"

#ifdef BT_LIBFUZZER
#include <sanitizer/allocator_interface.h>

#include <atomic>
#endif

namespace {

#ifdef BT_LIBFUZZER
// Live bytes of the whole process, counted by the allocator's hooks. The budget applies to
// what one input adds to the live bytes at its start (the fuzzer's own corpus and state).
// Signed: blocks allocated before the hooks came are taken off when they are freed.
std::atomic<int64_t> liveBytes{0};
std::atomic<int64_t> baseBytes{0};
std::atomic<int64_t> budgetBytes{INT64_MAX};

void OnMalloc(const volatile void*, size_t size) {
  const int64_t added = liveBytes.fetch_add(static_cast<int64_t>(size), std::memory_order_relaxed) +
                        static_cast<int64_t>(size) - baseBytes.load(std::memory_order_relaxed);
  const int64_t budget = budgetBytes.load(std::memory_order_relaxed);
  if (added <= budget) return;
  // No allocation here: the hook runs inside malloc.
  char line[160];
  const int n = std::snprintf(line, sizeof line,
                              "fuzz_picture: %lld bytes live for one file, over its budget of "
                              "%lld bytes\n",
                              static_cast<long long>(added), static_cast<long long>(budget));
  if (n > 0) (void)!write(2, line, static_cast<size_t>(n));
  std::abort();
}

void OnFree(const volatile void* p) {
  liveBytes.fetch_sub(
      static_cast<int64_t>(__sanitizer_get_allocated_size(const_cast<const void*>(p))),
      std::memory_order_relaxed);
}

// The most any file may hold at once, and what a file the rules refuse gets: a decoder may
// reserve what the header declares before it finds the damage.
constexpr int64_t kRefusedFileBudget = int64_t{600} * 1024 * 1024;

// What a file the rules accept may hold at once: a fixed allowance for the decoders' tables
// and this target's own state, four copies of the file (this target's and the reader's),
// ten bytes a pixel (the picture, and a GIF's canvas and frame), and for
// a JPEG the decoder's capped working memory.
int64_t Budget(const bt::PictureLayout& layout, size_t size) {
  if (layout.width == 0) return kRefusedFileBudget;
  return static_cast<int64_t>(
      uint64_t{64} * 1024 * 1024 + 4 * uint64_t{size} + 10 * layout.width * layout.height +
      (layout.format == bt::PictureFormat::kJpeg ? bt::kMaxJpegDecoderBytes : 0));
}

// Counts from the live bytes at its start, within a budget that Set may change, until it ends.
class AllocationBudget {
 public:
  AllocationBudget() {
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
    if (!installed) std::abort();
    baseBytes = liveBytes.load();
    budgetBytes = kRefusedFileBudget;
  }
  ~AllocationBudget() { budgetBytes = INT64_MAX; }
  AllocationBudget(const AllocationBudget&) = delete;
  AllocationBudget& operator=(const AllocationBudget&) = delete;
  void Set(int64_t bytes) { budgetBytes = bytes; }
};
#endif

void Write(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  file.close();
  if (!file) std::abort();
}

// An error is one line of text, whatever bytes the file held.
void CheckMessage(const bt::AutomationError& e) {
  for (char c : e.Description()) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
  }
}

// The layout, or one of no pixels when the rules refuse the bytes.
bt::PictureLayout CheckLayout(const uint8_t* data, size_t size) {
  try {
    const bt::PictureLayout layout =
        bt::ReadPictureLayout("p", std::vector<uint8_t>(data, data + size));
    if (layout.end > size || layout.width * layout.height > bt::kMaxPicturePixels ||
        layout.frameLeft + layout.frameWidth > layout.width ||
        layout.frameTop + layout.frameHeight > layout.height) {
      std::abort();
    }
    // What the Windows loader hands its decoder must still be the same picture.
    if (layout.format == bt::PictureFormat::kPng) {
      std::vector<uint8_t> kept(data, data + size);
      bt::KeepPngPixelChunks(kept, layout.end);
      const bt::PictureLayout pixels = bt::ReadPictureLayout("p", kept);
      if (pixels.width != layout.width || pixels.height != layout.height) std::abort();
    }
    const std::optional<uint64_t> bound = bt::PicturePixelsAtMost(
        [&](size_t head) { return std::vector<uint8_t>(data, data + std::min(head, size)); });
    if (bound != layout.width * layout.height) std::abort();
    return layout;
  } catch (const bt::AutomationError& e) {
    CheckMessage(e);
    return {};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#ifdef BT_LIBFUZZER
  AllocationBudget budget;
#endif
  const bt::PictureLayout layout = CheckLayout(data, size);
#ifdef BT_LIBFUZZER
  budget.Set(Budget(layout, size));
#endif
  static const std::string path = "/tmp/bt-fuzz-picture-" + std::to_string(getpid());
  Write(path, data, size);
  static bt::FilePictureLoader loader;
  bt::Picture p;
  try {
    p = loader.Load(path);
  } catch (const bt::AutomationError& e) {
    CheckMessage(e);
    return 0;
  }
  if (p.width < 1 || p.height < 1 ||
      static_cast<uint64_t>(p.width) * static_cast<uint64_t>(p.height) > bt::kMaxPicturePixels ||
      p.pixels.size() != static_cast<size_t>(p.width) * static_cast<size_t>(p.height)) {
    std::abort();
  }
  // What decodes here must pass the Windows loader's rules too, at the same size.
  if (layout.width != static_cast<uint64_t>(p.width) ||
      layout.height != static_cast<uint64_t>(p.height)) {
    std::abort();
  }
  // Small pictures only: the round trip of a big one would cost the fuzzer its speed.
  if (p.pixels.size() <= 4096) {
    const std::vector<uint8_t> png = bt::EncodePng(p);
    Write(path, png.data(), png.size());
    if (loader.Load(path) != p) std::abort();
  }
  return 0;
}
