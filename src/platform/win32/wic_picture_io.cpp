#include "platform/win32/wic_picture_io.h"

#include <wincodec.h>

#include <new>

#include "automation/automation_error.h"
#include "platform/win32/com_owner.h"
#include "platform/win32/com_variant.h"
#include "platform/win32/utf16.h"

namespace bt {

namespace {


com_ptr<IWICImagingFactory> Factory() {
  com_ptr<IWICImagingFactory> factory;
  const HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IWICImagingFactory, factory.put_void());
  if (FAILED(hr)) throw ErrorFromHresult(hr);
  return factory;
}

void Check(HRESULT hr, const std::string& path) {
  if (FAILED(hr)) {
    throw AutomationError(kErrPathFileAccess, "Path/File access error: " + path + " (" +
                                                  ErrorFromHresult(hr).Description() + ")");
  }
}

// A temporary file that is removed unless it was moved into place.
struct TempFile {
  std::wstring name;
  bool kept = false;
  ~TempFile() {
    if (!kept) DeleteFileW(name.c_str());
  }
};

}  // namespace

namespace {

Picture Decode(const std::string& path) {
  const std::wstring wide = Utf8ToWide(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (path.empty() || attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    throw AutomationError(kErrFileNotFound, "File not found: " + path);
  }
  com_ptr<IWICImagingFactory> factory = Factory();
  com_ptr<IWICBitmapDecoder> decoder;
  com_ptr<IWICBitmapFrameDecode> frame;
  com_ptr<IWICBitmapSource> bgra;
  if (FAILED(factory->CreateDecoderFromFilename(wide.c_str(), nullptr, GENERIC_READ,
                                                WICDecodeMetadataCacheOnDemand, decoder.put())) ||
      FAILED(decoder->GetFrame(0, frame.put())) ||
      FAILED(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame.get(), bgra.put()))) {
    throw AutomationError(kErrInvalidPicture, "Invalid picture: " + path);
  }
  UINT width = 0, height = 0;
  // The size is known before any pixel is decoded: a huge one is refused without allocating.
  if (FAILED(bgra->GetSize(&width, &height)) || width == 0 || height == 0 ||
      uint64_t{width} * height > kMaxPicturePixels) {
    throw AutomationError(kErrInvalidPicture, "Invalid picture: " + path + ": " +
                                                  std::to_string(width) + " x " +
                                                  std::to_string(height) + " pixels");
  }
  Picture picture;
  picture.width = static_cast<int32_t>(width);
  picture.height = static_cast<int32_t>(height);
  picture.pixels.resize(static_cast<size_t>(width) * height);
  const UINT stride = width * 4;
  if (FAILED(bgra->CopyPixels(nullptr, stride, stride * height,
                              reinterpret_cast<BYTE*>(picture.pixels.data())))) {
    throw AutomationError(kErrInvalidPicture, "Invalid picture: " + path);
  }
  return picture;
}

}  // namespace

Picture WicPictureLoader::Load(const std::string& path) {
  try {
    return Decode(path);
  } catch (const std::bad_alloc&) {
    // A picture within the size limit can still be more than the process can hold.
    throw AutomationError(kErrOutOfMemory, "Out of memory: " + path);
  }
}

void SavePng(const std::string& path, const Picture& picture) {
  if (picture.width < 1 || picture.height < 1 ||
      picture.pixels.size() != static_cast<size_t>(picture.width) * picture.height) {
    throw AutomationError(kErrInvalidCall, "SavePng: an empty picture");
  }
  const std::wstring target = Utf8ToWide(path);
  TempFile temp{target + L".tmp"};
  {
    com_ptr<IWICImagingFactory> factory = Factory();
    com_ptr<IWICStream> stream;
    com_ptr<IWICBitmapEncoder> encoder;
    com_ptr<IWICBitmapFrameEncode> frame;
    Check(factory->CreateStream(stream.put()), path);
    Check(stream->InitializeFromFilename(temp.name.c_str(), GENERIC_WRITE), path);
    Check(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.put()), path);
    Check(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache), path);
    Check(encoder->CreateNewFrame(frame.put(), nullptr), path);
    Check(frame->Initialize(nullptr), path);
    Check(frame->SetSize(static_cast<UINT>(picture.width), static_cast<UINT>(picture.height)),
          path);
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
    Check(frame->SetPixelFormat(&format), path);
    if (!IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA)) {
      throw AutomationError(kErrPathFileAccess,
                            "Path/File access error: " + path + " (no 32-bit PNG encoder)");
    }
    const UINT stride = static_cast<UINT>(picture.width) * 4;
    auto* bytes = reinterpret_cast<BYTE*>(const_cast<uint32_t*>(picture.pixels.data()));
    Check(frame->WritePixels(static_cast<UINT>(picture.height), stride, stride * picture.height,
                             bytes),
          path);
    Check(frame->Commit(), path);
    Check(encoder->Commit(), path);
  }  // the stream closes the temporary file here
  if (!MoveFileExW(temp.name.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    Check(HRESULT_FROM_WIN32(GetLastError()), path);
  }
  temp.kept = true;
}

}  // namespace bt
