#include "platform/win32/wic_picture_io.h"

#include <wincodec.h>

#include <algorithm>
#include <new>
#include <optional>

#include "automation/automation_error.h"
#include "automation/quoted.h"
#include "formats/picture_file.h"
#include "platform/win32/com_owner.h"
#include "platform/win32/com_variant.h"
#include "platform/win32/safe_file.h"
#include "platform/win32/utf16.h"

namespace bt {
namespace {

using Bytes = std::vector<uint8_t>;

// About this many bytes of 32-bit pixels are copied out of the decoder at a time.
constexpr UINT kCopyBandBytes = 1u << 20;

com_ptr<IWICImagingFactory> Factory() {
  com_ptr<IWICImagingFactory> factory;
  const HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IWICImagingFactory, factory.put_void());
  if (FAILED(hr)) throw ErrorFromHresult(hr);
  return factory;
}

// The Win32 code is wrapped as an HRESULT so that one translation serves both kinds of error.
std::string SystemReason(DWORD error) {
  return ErrorFromHresult(HRESULT_FROM_WIN32(error)).Description();
}

// Codes that mean the name leads nowhere become "file not found"; the rest, a sharing violation
// for example, become an access error with the system's reason.
[[noreturn]] void ThrowNotFoundOrAccess(const std::string& path, DWORD error) {
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
      error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH) {
    throw AutomationError::WithDetail(kErrFileNotFound, Quoted(path));
  }
  throw AutomationError::WithDetail(kErrPathFileAccess, Quoted(path) + ": " + SystemReason(error));
}

// A part of a file of any size: `size` bytes from `offset`, fewer at its end.
struct FilePart {
  uint64_t offset;
  size_t size;
};

// The whole file, refused when larger than kMaxPictureFileBytes; or a part of it.
Bytes ReadRegularFile(const std::string& path, std::optional<FilePart> part) {
  if (path.empty()) throw AutomationError::WithDetail(kErrFileNotFound, Quoted(path));
  const std::wstring wide = Utf8ToWide(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) ThrowNotFoundOrAccess(path, GetLastError());
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) ThrowInvalidPicture(path, "it is a folder");
  unique_hfile file(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) ThrowNotFoundOrAccess(path, GetLastError());
  // A device (NUL, CON, a port) or a pipe could block or never end.
  if (GetFileType(file.get()) != FILE_TYPE_DISK)
    ThrowInvalidPicture(path, "it is not a regular file");
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size)) ThrowNotFoundOrAccess(path, GetLastError());
  if (size.QuadPart == 0) ThrowInvalidPicture(path, "the file is empty");
  const uint64_t fileSize = static_cast<uint64_t>(size.QuadPart);
  if (!part && fileSize > kMaxPictureFileBytes) {
    ThrowInvalidPicture(path, "the file is " + std::to_string(fileSize) +
                                  " bytes, more than the limit of " +
                                  std::to_string(kMaxPictureFileBytes >> 20) + " MiB");
  }
  const uint64_t offset = part ? std::min(part->offset, fileSize) : 0;
  const auto count =
      static_cast<size_t>(part ? std::min<uint64_t>(fileSize - offset, part->size) : fileSize);
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  if (offset != 0 && !SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN))
    ThrowNotFoundOrAccess(path, GetLastError());
  // Room for what the decoder may be given beside the file (below: a GIF's trailer, a JPEG's
  // Adobe marker) without a second copy of it.
  Bytes bytes;
  bytes.reserve(count + kAdobeMarkerBytes);
  bytes.resize(count);
  size_t got = 0;
  while (got < bytes.size()) {
    DWORD n = 0;
    if (!ReadFile(file.get(), bytes.data() + got, static_cast<DWORD>(bytes.size() - got), &n,
                  nullptr)) {
      ThrowNotFoundOrAccess(path, GetLastError());
    }
    if (n == 0) break;
    got += n;
  }
  if (got == 0 && count != 0) ThrowInvalidPicture(path, "the file is empty");
  bytes.resize(got);
  return bytes;
}

}  // namespace

Bytes ReadPictureFile(const std::string& path) {
  return ReadRegularFile(path, std::nullopt);
}

Bytes ReadPictureFilePart(const std::string& path, uint64_t offset, size_t size) {
  return ReadRegularFile(path, FilePart{offset, size});
}

namespace {

Picture Decode(const std::string& path) {
  Bytes bytes = ReadPictureFile(path);
  const PictureLayout layout = ReadPictureLayout(path, bytes);
  // WIC's JPEG decoder holds the whole frame decoded, progressive or not.
  CheckWholeFrameJpegDecoder(path, layout, bytes.size());
  // The decoder sees the picture and nothing after it: a GIF's later frames, which some
  // decoders allocate for up front, are cut off behind a trailer, and a PNG keeps only the
  // chunks of its pixels (a compressed text chunk can unpack to hundreds of megabytes),
  // moved together in place. WIC reads a CMYK JPEG's inks inverted only when Adobe's marker
  // says so, and every such JPEG is read so.
  if (layout.format == PictureFormat::kPng) {
    KeepPngPixelChunks(bytes, layout.end);
  } else {
    bytes.resize(layout.end);
    if (layout.format == PictureFormat::kGif) bytes.push_back(0x3B);
    AddAdobeMarker(bytes, layout);
  }

  const auto refuse = [&](HRESULT hr) {
    ThrowInvalidPicture(path,
                        "the decoder refused it (" + ErrorFromHresult(hr).Description() + ")");
  };
  com_ptr<IWICImagingFactory> factory = Factory();
  com_ptr<IWICStream> stream;
  com_ptr<IWICBitmapDecoder> decoder;
  com_ptr<IWICBitmapFrameDecode> frame;
  HRESULT hr = factory->CreateStream(stream.put());
  if (FAILED(hr)) throw ErrorFromHresult(hr);
  hr = stream->InitializeFromMemory(bytes.data(), static_cast<DWORD>(bytes.size()));
  if (FAILED(hr)) throw ErrorFromHresult(hr);
  if (FAILED(hr = factory->CreateDecoderFromStream(
                 stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.put())) ||
      FAILED(hr = decoder->GetFrame(0, frame.put()))) {
    refuse(hr);
  }
  UINT width = 0, height = 0;
  if (FAILED(hr = frame->GetSize(&width, &height))) refuse(hr);
  CheckPictureSize(path, width, height);
  if (width != layout.frameWidth || height != layout.frameHeight) {
    ThrowInvalidPicture(path, "the decoder reads it as " + std::to_string(width) + " x " +
                                  std::to_string(height) + " pixels, not " +
                                  std::to_string(layout.frameWidth) + " x " +
                                  std::to_string(layout.frameHeight));
  }
  com_ptr<IWICBitmapSource> bgra;
  if (FAILED(hr = WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame.get(), bgra.put())))
    refuse(hr);

  // Band by band: for the rows asked at once the converter holds a copy in the decoder's own
  // format, which for the whole frame would be as big again as the decoded picture.
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
  const UINT stride = width * 4;
  const UINT band = std::max(1u, kCopyBandBytes / stride);
  for (UINT top = 0; top < height; top += band) {
    const UINT rows = std::min(band, height - top);
    const WICRect rect{0, static_cast<INT>(top), static_cast<INT>(width), static_cast<INT>(rows)};
    if (FAILED(
            hr = bgra->CopyPixels(&rect, stride, stride * rows,
                                  reinterpret_cast<BYTE*>(pixels.data() + size_t{top} * width)))) {
      refuse(hr);
    }
  }
  Picture picture;
  picture.width = static_cast<int32_t>(layout.width);
  picture.height = static_cast<int32_t>(layout.height);
  if (layout.width == width && layout.height == height) {
    picture.pixels = std::move(pixels);
    return picture;
  }
  // A GIF frame on a larger screen: clear around it.
  picture.pixels.assign(static_cast<size_t>(layout.width * layout.height), 0);
  for (size_t y = 0; y < height; ++y) {
    std::copy_n(pixels.data() + y * width, width,
                picture.pixels.data() + (layout.frameTop + y) * layout.width + layout.frameLeft);
  }
  return picture;
}

void Check(HRESULT hr) {
  if (FAILED(hr)) throw ErrorFromHresult(hr);
}

// WIC's PNG encoder has no zlib level: the compression chooses its row filter, Up for every
// row, the encoder's own choice, or the filter that suits each row.
WICPngFilterOption FilterFor(PngCompression compression) {
  switch (compression) {
    case PngCompression::kFast:
      return WICPngFilterUp;
    case PngCompression::kBalanced:
      return WICPngFilterUnspecified;
    case PngCompression::kBest:
      break;
  }
  return WICPngFilterAdaptive;
}

}  // namespace

Picture LoadPicture(const std::string& path) {
  return DecodeOrOutOfMemory(path, [&] { return Decode(path); });
}

std::vector<uint8_t> EncodePng(const Picture& picture, PngCompression compression) {
  CheckPictureToEncode(picture);
  com_ptr<IWICImagingFactory> factory = Factory();
  com_ptr<IStream> memory;
  com_ptr<IWICBitmapEncoder> encoder;
  com_ptr<IWICBitmapFrameEncode> frame;
  Check(CreateStreamOnHGlobal(nullptr, TRUE, memory.put()));
  Check(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.put()));
  Check(encoder->Initialize(memory.get(), WICBitmapEncoderNoCache));
  com_ptr<IPropertyBag2> options;
  Check(encoder->CreateNewFrame(frame.put(), options.put()));
  PROPBAG2 filterOption{};
  filterOption.pstrName = const_cast<LPOLESTR>(L"FilterOption");
  VARIANT filter;
  VariantInit(&filter);
  filter.vt = VT_UI1;
  filter.bVal = static_cast<BYTE>(FilterFor(compression));
  Check(options->Write(1, &filterOption, &filter));
  Check(frame->Initialize(options.get()));
  Check(frame->SetSize(static_cast<UINT>(picture.width), static_cast<UINT>(picture.height)));
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  Check(frame->SetPixelFormat(&format));
  if (!IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA)) {
    throw AutomationError::WithDetail(kErrInvalidCall, "no 32-bit PNG encoder");
  }
  const UINT stride = static_cast<UINT>(picture.width) * 4;
  auto* bytes = reinterpret_cast<BYTE*>(const_cast<uint32_t*>(picture.pixels.data()));
  Check(frame->WritePixels(static_cast<UINT>(picture.height), stride,
                           stride * static_cast<UINT>(picture.height), bytes));
  Check(frame->Commit());
  Check(encoder->Commit());

  STATSTG stat{};
  Check(memory->Stat(&stat, STATFLAG_NONAME));
  std::vector<uint8_t> out(static_cast<size_t>(stat.cbSize.QuadPart));
  Check(memory->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr));
  ULONG read = 0;
  Check(memory->Read(out.data(), static_cast<ULONG>(out.size()), &read));
  out.resize(read);
  return out;
}

void SavePng(const std::string& path, const Picture& picture, const WriteCheck& check,
             PngCompression compression) {
  std::vector<uint8_t> png;
  try {
    png = EncodePng(picture, compression);
  } catch (const AutomationError& e) {
    // WIC's encoder may write less than a PNG holds (Wine's no side over 1000000).
    throw AutomationError::WithDetail(
        kErrInvalidCall, Quoted(path) + ": WIC's PNG encoder cannot write this picture of " +
                             std::to_string(picture.width) + " x " +
                             std::to_string(picture.height) + " pixels (" + e.Description() + ")");
  }
  ReplaceFile(path, png, check);
}

BrushFileIo WicBrushFileIo() {
  return {ReadPictureFile, LoadPicture,
          [](const std::string& path, const Picture& picture, const WriteCheck& check) {
            SavePng(path, picture, check);
          },
          ReplaceFile};
}

}  // namespace bt
