#include "platform/sdl/picture_io.h"

#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <optional>

#include "automation/automation_error.h"

namespace bt {
namespace {

struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

struct RwDeleter {
  void operator()(SDL_RWops* rw) const { SDL_RWclose(rw); }
};
using RwPtr = std::unique_ptr<SDL_RWops, RwDeleter>;

// The decoders for PNG and JPEG are loaded on first use; IMG_Init does not nest, so it is
// done once for the life of the process (IMG_Quit would unload them under other users).
void InitImageLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); });
}

[[noreturn]] void ThrowInvalid(const std::string& path, const std::string& why) {
  throw AutomationError(kErrInvalidPicture, "Invalid picture: " + path + ": " + why);
}

std::string SdlReason(const char* fallback) {
  const char* e = IMG_GetError();
  return e && *e ? e : fallback;
}

// --- Declared sizes, read from the file's header before any decoder allocates for it ---

struct Size {
  uint64_t width;
  uint64_t height;
};

class HeaderReader {
 public:
  explicit HeaderReader(SDL_RWops* rw) : rw_(rw) {}
  // Reads n bytes at offset; false when the file is shorter.
  bool Read(int64_t offset, void* out, size_t n) {
    if (SDL_RWseek(rw_, offset, RW_SEEK_SET) != offset) return false;
    return SDL_RWread(rw_, out, 1, n) == n;
  }
  std::optional<uint32_t> U8(int64_t at) {
    uint8_t b;
    if (!Read(at, &b, 1)) return std::nullopt;
    return b;
  }
  std::optional<uint32_t> U16Le(int64_t at) {
    std::array<uint8_t, 2> b;
    if (!Read(at, b.data(), 2)) return std::nullopt;
    return b[0] | (uint32_t{b[1]} << 8);
  }
  std::optional<uint32_t> U16Be(int64_t at) {
    std::array<uint8_t, 2> b;
    if (!Read(at, b.data(), 2)) return std::nullopt;
    return (uint32_t{b[0]} << 8) | b[1];
  }
  std::optional<uint32_t> U32Le(int64_t at) {
    std::array<uint8_t, 4> b;
    if (!Read(at, b.data(), 4)) return std::nullopt;
    return b[0] | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
  }
  std::optional<uint32_t> U32Be(int64_t at) {
    std::array<uint8_t, 4> b;
    if (!Read(at, b.data(), 4)) return std::nullopt;
    return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
  }
  bool StartsWith(const char* magic, size_t n) {
    std::array<char, 16> b{};
    return n <= b.size() && Read(0, b.data(), n) && std::memcmp(b.data(), magic, n) == 0;
  }

 private:
  SDL_RWops* rw_;
};

// PNG: the IHDR chunk comes first, width and height big-endian at 16 and 20.
std::optional<Size> PngSize(HeaderReader& r) {
  if (!r.StartsWith("\x89PNG\r\n\x1a\n", 8)) return std::nullopt;
  const auto w = r.U32Be(16), h = r.U32Be(20);
  if (!w || !h) return std::nullopt;
  return Size{*w, *h};
}

// BMP: a 12-byte core header has 16-bit sizes, every later header signed 32-bit ones (a
// negative height means rows stored top-down).
std::optional<Size> BmpSize(HeaderReader& r) {
  if (!r.StartsWith("BM", 2)) return std::nullopt;
  const auto headerSize = r.U32Le(14);
  if (!headerSize) return std::nullopt;
  if (*headerSize == 12) {
    const auto w = r.U16Le(18), h = r.U16Le(20);
    if (!w || !h) return std::nullopt;
    return Size{*w, *h};
  }
  const auto w = r.U32Le(18), h = r.U32Le(22);
  if (!w || !h) return std::nullopt;
  const auto magnitude = [](uint32_t v) {
    const int64_t s = static_cast<int32_t>(v);
    return static_cast<uint64_t>(s < 0 ? -s : s);
  };
  return Size{magnitude(*w), magnitude(*h)};
}

// GIF: the decoder allocates for the first frame, whose image descriptor (position and
// size) follows the colour table and any extension blocks.
std::optional<Size> GifSize(HeaderReader& r) {
  if (!r.StartsWith("GIF87a", 6) && !r.StartsWith("GIF89a", 6)) return std::nullopt;
  const auto flags = r.U8(10);
  if (!flags) return std::nullopt;
  int64_t at = 13;
  if (*flags & 0x80) at += 3 * (int64_t{2} << (*flags & 7));
  for (int blocks = 0; blocks < 1000000; ++blocks) {
    const auto tag = r.U8(at);
    if (!tag) return std::nullopt;
    if (*tag == 0x2C) {
      // The decoder makes room for the frame at its offset, so the size that counts runs
      // from the origin to the frame's far edge.
      const auto left = r.U16Le(at + 1), top = r.U16Le(at + 3);
      const auto w = r.U16Le(at + 5), h = r.U16Le(at + 7);
      if (!left || !top || !w || !h) return std::nullopt;
      return Size{uint64_t{*left} + *w, uint64_t{*top} + *h};
    }
    if (*tag == 0x3B) return std::nullopt;  // the trailer: no frame at all
    if (*tag != 0x21) {
      // The decoder passes over stray bytes between blocks, and so must the check.
      ++at;
      continue;
    }
    at += 2;  // introducer and label
    for (;;) {
      const auto len = r.U8(at);
      if (!len) return std::nullopt;
      at += 1 + *len;
      if (*len == 0) break;
    }
  }
  return std::nullopt;
}

// JPEG: walk the marker segments up to the first start-of-frame, which holds height and
// width (big-endian) after the sample precision.
std::optional<Size> JpegSize(HeaderReader& r) {
  if (!r.StartsWith("\xFF\xD8", 2)) return std::nullopt;
  int64_t at = 2;
  for (int segments = 0; segments < 100000; ++segments) {
    auto ff = r.U8(at);
    if (!ff || *ff != 0xFF) return std::nullopt;
    auto marker = r.U8(at + 1);
    while (marker && *marker == 0xFF) marker = r.U8(++at + 1);  // fill bytes
    if (!marker) return std::nullopt;
    const uint32_t m = *marker;
    at += 2;
    if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) continue;  // no length
    if (m == 0xD9 || m == 0xDA) return std::nullopt;      // end, or scan before any frame
    const auto len = r.U16Be(at);
    if (!len || *len < 2) return std::nullopt;
    const bool frame = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
    if (frame) {
      const auto h = r.U16Be(at + 3), w = r.U16Be(at + 5);
      if (!w || !h) return std::nullopt;
      return Size{*w, *h};
    }
    at += *len;
  }
  return std::nullopt;
}

void CheckSize(const std::string& path, uint64_t width, uint64_t height) {
  if (width == 0 || height == 0) {
    ThrowInvalid(path, "the picture has no pixels (" + std::to_string(width) + " x " +
                           std::to_string(height) + ")");
  }
  if (width > kMaxPicturePixels || height > kMaxPicturePixels ||
      width * height > kMaxPicturePixels) {
    ThrowInvalid(path, "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
                           " pixels, more than the limit of " +
                           std::to_string(kMaxPicturePixels / (1024 * 1024)) + " megapixels");
  }
}

void CheckDeclaredSize(const std::string& path, SDL_RWops* rw) {
  HeaderReader r(rw);
  std::optional<Size> size = PngSize(r);
  if (!size) size = BmpSize(r);
  if (!size) size = GifSize(r);
  if (!size) size = JpegSize(r);
  if (size) CheckSize(path, size->width, size->height);
  SDL_RWseek(rw, 0, RW_SEEK_SET);
}

// --- Saving ---

// A new file beside the target, removed again unless Commit renamed it over the target.
class TempFile {
 public:
  explicit TempFile(std::string path) : path_(std::move(path)) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  const std::string& Path() const { return path_; }
  void Committed() { path_.clear(); }

 private:
  std::string path_;
};

[[noreturn]] void ThrowSave(const std::string& path, int err, const std::string& what) {
  const int32_t number = (err == ENOENT || err == ENOTDIR) ? kErrPathNotFound : kErrPathFileAccess;
  const std::string title =
      number == kErrPathNotFound ? "Path not found" : "Path/File access error";
  throw AutomationError(number, title + ": " + path + ": " + what);
}

}  // namespace

SdlPictureLoader::SdlPictureLoader() {
  InitImageLibrary();
}

namespace {

Picture Decode(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (path.empty() || status.type() == fs::file_type::not_found) {
    throw AutomationError(kErrFileNotFound, "File not found: " + path);
  }
  if (ec) {
    throw AutomationError(kErrPathFileAccess,
                          "Path/File access error: " + path + ": " + ec.message());
  }
  if (status.type() == fs::file_type::directory) ThrowInvalid(path, "it is a folder");
  // Only regular files: a pipe or a device could block or never end.
  if (status.type() != fs::file_type::regular) ThrowInvalid(path, "it is not a regular file");
  if (fs::file_size(path, ec) == 0 && !ec) ThrowInvalid(path, "the file is empty");

  RwPtr rw(SDL_RWFromFile(path.c_str(), "rb"));
  if (!rw) {
    const int err = errno;
    throw AutomationError(kErrPathFileAccess,
                          "Path/File access error: " + path + ": " + std::strerror(err));
  }
  // Only the four formats whose declared size is checked first; the library's other
  // decoders (XCF, PCX, TGA...) would be handed untrusted files for no use of ours.
  const char* type = IMG_isPNG(rw.get())   ? "PNG"
                     : IMG_isJPG(rw.get()) ? "JPG"
                     : IMG_isGIF(rw.get()) ? "GIF"
                     : IMG_isBMP(rw.get()) ? "BMP"
                                           : nullptr;
  if (!type) ThrowInvalid(path, "not a BMP, GIF, JPEG or PNG picture");
  CheckDeclaredSize(path, rw.get());

  SDL_ClearError();
  SurfacePtr decoded(IMG_LoadTyped_RW(rw.get(), 0, type));
  if (!decoded) ThrowInvalid(path, SdlReason("not a picture that can be decoded"));
  CheckSize(path, static_cast<uint64_t>(std::max(decoded->w, 0)),
            static_cast<uint64_t>(std::max(decoded->h, 0)));

  SurfacePtr argb(SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_ARGB8888, 0));
  if (!argb) ThrowInvalid(path, std::string("cannot convert its pixels: ") + SDL_GetError());

  Picture picture;
  picture.width = argb->w;
  picture.height = argb->h;
  picture.pixels.resize(static_cast<size_t>(argb->w) * static_cast<size_t>(argb->h));
  if (SDL_MUSTLOCK(argb.get())) SDL_LockSurface(argb.get());
  const auto* src = static_cast<const uint8_t*>(argb->pixels);
  const size_t rowBytes = static_cast<size_t>(argb->w) * sizeof(uint32_t);
  for (int32_t y = 0; y < argb->h; ++y) {
    std::memcpy(picture.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(argb->w),
                src + static_cast<size_t>(y) * static_cast<size_t>(argb->pitch), rowBytes);
  }
  if (SDL_MUSTLOCK(argb.get())) SDL_UnlockSurface(argb.get());
  return picture;
}

}  // namespace

Picture SdlPictureLoader::Load(const std::string& path) {
  try {
    return Decode(path);
  } catch (const std::bad_alloc&) {
    // A picture within the size limit can still be more than the process can hold.
    throw AutomationError(kErrOutOfMemory, "Out of memory: " + path);
  }
}

void EndPictureThread() {
  SDL_TLSCleanup();
}

void SavePng(const std::string& path, const Picture& picture) {
  InitImageLibrary();
  const uint64_t count = static_cast<uint64_t>(std::max(picture.width, 0)) *
                         static_cast<uint64_t>(std::max(picture.height, 0));
  if (picture.width < 1 || picture.height < 1 || picture.pixels.size() != count ||
      count > kMaxPicturePixels) {
    throw AutomationError(kErrInvalidCall, "Invalid procedure call or argument: " + path +
                                               ": a picture of " + std::to_string(picture.width) +
                                               " x " + std::to_string(picture.height) + " with " +
                                               std::to_string(picture.pixels.size()) + " pixels");
  }
  // The surface only borrows the pixels; the encoder reads them and writes nothing back.
  SurfacePtr surface(SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<uint32_t*>(picture.pixels.data()), picture.width, picture.height, 32,
      picture.width * 4, SDL_PIXELFORMAT_ARGB8888));
  if (!surface) ThrowSave(path, 0, SDL_GetError());

  const std::filesystem::path target(path);
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  const std::string stem = "." + target.filename().string() + "." + std::to_string(::getpid());

  int fd = -1;
  std::optional<TempFile> temp;
  for (int attempt = 0; fd < 0; ++attempt) {
    const std::string candidate =
        (folder / (stem + "." + std::to_string(attempt) + ".tmp")).string();
    fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      temp.emplace(candidate);
    } else if (errno != EEXIST || attempt >= 1000) {
      ThrowSave(path, errno, std::strerror(errno));
    }
  }
  std::FILE* file = ::fdopen(fd, "wb");
  if (!file) {
    const int err = errno;
    ::close(fd);
    ThrowSave(path, err, std::strerror(err));
  }
  RwPtr rw(SDL_RWFromFP(file, SDL_TRUE));
  if (!rw) {
    std::fclose(file);
    ThrowSave(path, 0, SDL_GetError());
  }
  SDL_ClearError();
  if (IMG_SavePNG_RW(surface.get(), rw.get(), 0) != 0)
    ThrowSave(path, 0, SdlReason("the PNG encoder failed"));
  if (std::fflush(file) != 0 || ::fsync(::fileno(file)) != 0) {
    ThrowSave(path, errno, std::strerror(errno));
  }
  if (SDL_RWclose(rw.release()) != 0) ThrowSave(path, 0, SDL_GetError());
  if (std::rename(temp->Path().c_str(), path.c_str()) != 0) {
    ThrowSave(path, errno, std::strerror(errno));
  }
  temp->Committed();
}

}  // namespace bt
