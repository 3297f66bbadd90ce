#include "formats/picture_codecs.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "automation/automation_error.h"
#include "automation/quoted.h"
#include "formats/bmp_decoder.h"
#include "formats/picture_file.h"

namespace bt {
namespace {

using Bytes = std::vector<uint8_t>;

// Room for a width x height picture whose rows are added as they are decoded, so a file
// that declares a big picture and ends early never touches the memory it did not fill.
void ReservePixels(Picture& picture, uint32_t width, uint32_t height) {
  picture.width = static_cast<int32_t>(width);
  picture.height = static_cast<int32_t>(height);
  picture.pixels.reserve(static_cast<size_t>(width) * height);
}

uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// --- PNG ---
//
// libpng reports errors by longjmp, so each step that can fail runs in a function that holds
// no object with a destructor; the owners live in the caller.

struct PngSource {
  const uint8_t* data;
  size_t size;
  size_t at;
  char error[200];
  char warning[200];
};

void CopyMessage(char (&to)[200], const char* message) {
  std::snprintf(to, sizeof to, "%s", message ? message : "");
}

void PngError(png_structp png, png_const_charp message) {
  CopyMessage(static_cast<PngSource*>(png_get_error_ptr(png))->error, message);
  png_longjmp(png, 1);
}

void PngWarning(png_structp png, png_const_charp message) {
  auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
  if (!source->warning[0]) CopyMessage(source->warning, message);
}

void PngRead(png_structp png, png_bytep out, size_t n) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (n > source->size - source->at) png_error(png, "the file ends before the picture does");
  std::memcpy(out, source->data + source->at, n);
  source->at += n;
}

struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
};

bool PngReadHeader(png_structp png, png_infop info) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  return true;
}

// 8-bit RGBA out, whatever the file holds; false on an error.
bool PngSetUpRgba(png_structp png, png_infop info, int* passes) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  *passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  return true;
}

// The rows go straight into the picture's pixels as RGBA bytes. Rows of a single-pass
// picture are added one at a time; an interlaced one needs them all from the first pass.
bool PngReadPixels(png_structp png, int passes, Picture* picture) {
  if (setjmp(png_jmpbuf(png))) return false;
  const auto width = static_cast<size_t>(picture->width);
  const auto height = static_cast<size_t>(picture->height);
  if (passes > 1) picture->pixels.resize(width * height);
  for (int pass = 0; pass < passes; ++pass) {
    for (size_t y = 0; y < height; ++y) {
      if (passes == 1) picture->pixels.resize((y + 1) * width);
      png_read_row(png, reinterpret_cast<png_bytep>(picture->pixels.data() + y * width), nullptr);
    }
  }
  png_read_end(png, nullptr);
  return true;
}

Picture DecodePng(const Bytes& bytes, const std::string& path) {
  PngSource source{bytes.data(), bytes.size(), 0, {}, {}};
  PngReader r;
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, PngError, PngWarning);
  if (r.png) r.info = png_create_info_struct(r.png);
  if (!r.info) throw std::bad_alloc();
  png_set_read_fn(r.png, &source, PngRead);
  png_set_user_limits(r.png, kMaxPngSide, kMaxPngSide);
  // Only PLTE and tRNS make pixels beside the image data; every other chunk (text, profiles,
  // gamma, which the pixels here ignore) is skipped, its checksum still checked, and never
  // held or unpacked: a file costs its pixels.
  png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  // A damaged chunk of any kind means a damaged file.
  png_set_crc_action(r.png, PNG_CRC_DEFAULT, PNG_CRC_ERROR_QUIT);

  const auto fail = [&] {
    std::string why = std::string("PNG: ") + source.error;
    if (source.warning[0] && std::strcmp(source.warning, source.error) != 0)
      why += std::string(" (after: ") + source.warning + ")";
    ThrowInvalidPicture(path, why);
  };
  if (!PngReadHeader(r.png, r.info)) fail();
  const png_uint_32 width = png_get_image_width(r.png, r.info);
  const png_uint_32 height = png_get_image_height(r.png, r.info);
  CheckPictureSize(path, width, height);
  int passes = 1;
  if (!PngSetUpRgba(r.png, r.info, &passes)) fail();
  if (png_get_rowbytes(r.png, r.info) != size_t{width} * 4)
    ThrowInvalidPicture(path, "PNG: bad layout");

  Picture picture;
  ReservePixels(picture, width, height);
  if (!PngReadPixels(r.png, passes, &picture)) fail();
  for (uint32_t& p : picture.pixels) {
    const auto* c = reinterpret_cast<const uint8_t*>(&p);
    p = Argb(c[3], c[0], c[1], c[2]);
  }
  return picture;
}

// --- JPEG ---

struct JpegDecoder {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  std::jmp_buf jump{};
  char message[JMSG_LENGTH_MAX] = {};
  ~JpegDecoder() { jpeg_destroy_decompress(&info); }
};

JpegDecoder& DecoderOf(j_common_ptr c) {
  return *static_cast<JpegDecoder*>(c->client_data);
}

void JpegErrorExit(j_common_ptr c) {
  JpegDecoder& d = DecoderOf(c);
  (*c->err->format_message)(c, d.message);
  std::longjmp(d.jump, 1);
}

// Level -1 is a warning: corrupt data or a premature end, which the library would paper
// over with invented pixels. Other levels are trace messages.
void JpegMessage(j_common_ptr c, int level) {
  if (level < 0) JpegErrorExit(c);
}

bool JpegReadHeader(JpegDecoder* d, const Bytes* bytes) {
  if (setjmp(d->jump)) return false;
  jpeg_create_decompress(&d->info);
  d->info.client_data = d;
  // The file's bytes are held all along (0 would mean no limit).
  d->info.mem->max_memory_to_use = static_cast<long>(
      kMaxJpegDecoderBytes - std::min<uint64_t>(bytes->size(), kMaxJpegDecoderBytes - 1));
  jpeg_mem_src(&d->info, bytes->data(), static_cast<unsigned long>(bytes->size()));
  jpeg_read_header(&d->info, TRUE);
  const bool cmyk = d->info.jpeg_color_space == JCS_CMYK || d->info.jpeg_color_space == JCS_YCCK;
  d->info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  return true;
}

bool JpegReadPixels(JpegDecoder* d, Picture* picture) {
  if (setjmp(d->jump)) return false;
  j_decompress_ptr info = &d->info;
  jpeg_start_decompress(info);
  const JDIMENSION width = info->output_width;
  const int channels = info->output_components;
  if (width != static_cast<JDIMENSION>(picture->width) ||
      info->output_height != static_cast<JDIMENSION>(picture->height) ||
      (channels != 3 && channels != 4)) {
    std::snprintf(d->message, sizeof d->message, "unexpected output layout");
    return false;
  }
  JSAMPARRAY row = (*info->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE,
                                              width * static_cast<JDIMENSION>(channels), 1);
  while (info->output_scanline < info->output_height) {
    const size_t y = info->output_scanline;
    if (jpeg_read_scanlines(info, row, 1) != 1) {
      std::snprintf(d->message, sizeof d->message, "the decoder stopped early");
      return false;
    }
    picture->pixels.resize((y + 1) * width);
    uint32_t* out = picture->pixels.data() + y * width;
    const JSAMPLE* in = row[0];
    for (JDIMENSION x = 0; x < width; ++x, in += channels) {
      if (channels == 3) {
        out[x] = Argb(0xFF, in[0], in[1], in[2]);
      } else {
        // Each byte is how much light its ink lets through: four-component JPEGs hold their
        // inks inverted, as Adobe's writers store them. A file without Adobe's marker is read
        // so too, as djpeg and other readers read it.
        const uint32_t k = in[3];
        out[x] = Argb(0xFF, in[0] * k / 255, in[1] * k / 255, in[2] * k / 255);
      }
    }
  }
  jpeg_finish_decompress(info);
  return true;
}

Picture DecodeJpeg(const Bytes& bytes, const std::string& path) {
  auto d = std::make_unique<JpegDecoder>();
  d->info.err = jpeg_std_error(&d->errors);
  d->errors.error_exit = JpegErrorExit;
  d->errors.emit_message = JpegMessage;
  // jpeg_create_decompress clears the struct but for err and client_data.
  d->info.client_data = d.get();
  const auto fail = [&] { ThrowInvalidPicture(path, std::string("JPEG: ") + d->message); };
  if (!JpegReadHeader(d.get(), &bytes)) fail();
  CheckPictureSize(path, d->info.image_width, d->info.image_height);
  Picture picture;
  ReservePixels(picture, d->info.image_width, d->info.image_height);
  if (!JpegReadPixels(d.get(), &picture)) fail();
  return picture;
}

// --- GIF ---

struct GifSource {
  const uint8_t* data;
  size_t size;
  size_t at;
};

int GifRead(GifFileType* gif, GifByteType* out, int n) {
  auto* source = static_cast<GifSource*>(gif->UserData);
  const size_t take = std::min(static_cast<size_t>(std::max(n, 0)), source->size - source->at);
  std::memcpy(out, source->data + source->at, take);
  source->at += take;
  return static_cast<int>(take);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

// giflib makes up pixels for codes no encoder writes, and handles LZW code sizes under 2
// worst: the rules have refused those.
Picture DecodeGif(const Bytes& bytes, const std::string& path) {
  GifSource source{bytes.data(), bytes.size(), 0};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&source, GifRead, &error));
  const auto fail = [&](int code) {
    const char* text = GifErrorString(code);
    ThrowInvalidPicture(path, std::string("GIF: ") + (text ? text : "cannot be decoded"));
  };
  if (!gif) fail(error);

  int transparent = -1;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &type) != GIF_OK) fail(gif->Error);
    if (type == TERMINATE_RECORD_TYPE) ThrowInvalidPicture(path, "GIF: the file holds no picture");
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif.get(), &code, &block) != GIF_OK) fail(gif->Error);
      // The graphic control extension before the frame names its transparent colour.
      if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
        transparent = (block[1] & 1) ? block[4] : -1;
      while (block) {
        if (DGifGetExtensionNext(gif.get(), &block) != GIF_OK) fail(gif->Error);
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) fail(D_GIF_ERR_WRONG_RECORD);
    break;
  }
  // The descriptor, its colour table and the LZW code size are read here; no pixel yet.
  if (DGifGetImageDesc(gif.get()) != GIF_OK) fail(gif->Error);
  const GifImageDesc& frame = gif->Image;
  const auto frameWidth = static_cast<uint32_t>(std::max(frame.Width, 0));
  const auto frameHeight = static_cast<uint32_t>(std::max(frame.Height, 0));
  if (frameWidth == 0 || frameHeight == 0) {
    ThrowInvalidPicture(path, "GIF: the first frame has no pixels (" + std::to_string(frameWidth) +
                                  " x " + std::to_string(frameHeight) + ")");
  }
  // The picture is the logical screen, grown to hold a frame that reaches past it.
  const uint64_t left = static_cast<uint64_t>(std::max(frame.Left, 0));
  const uint64_t top = static_cast<uint64_t>(std::max(frame.Top, 0));
  const uint64_t width =
      std::max<uint64_t>(static_cast<uint64_t>(std::max(gif->SWidth, 0)), left + frameWidth);
  const uint64_t height =
      std::max<uint64_t>(static_cast<uint64_t>(std::max(gif->SHeight, 0)), top + frameHeight);
  CheckPictureSize(path, width, height);
  const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  if (!colours || !colours->Colors)
    ThrowInvalidPicture(path, "GIF: the picture has no colour table");

  // Indices of the frame, left uninitialised: a frame that ends early touches only the rows
  // it has, and is refused then.
  std::unique_ptr<GifPixelType[]> indices(
      new GifPixelType[static_cast<size_t>(frameWidth) * frameHeight]);
  const auto readRow = [&](uint32_t y) {
    if (DGifGetLine(gif.get(), indices.get() + static_cast<size_t>(y) * frameWidth,
                    static_cast<int>(frameWidth)) != GIF_OK) {
      fail(gif->Error);
    }
  };
  if (frame.Interlace) {
    static constexpr uint32_t kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (uint32_t y = kStart[pass]; y < frameHeight; y += kStep[pass]) readRow(y);
  } else {
    for (uint32_t y = 0; y < frameHeight; ++y) readRow(y);
  }

  Picture picture;
  picture.width = static_cast<int32_t>(width);
  picture.height = static_cast<int32_t>(height);
  picture.pixels.assign(static_cast<size_t>(width * height), 0);
  for (uint32_t y = 0; y < frameHeight; ++y) {
    const GifPixelType* in = indices.get() + static_cast<size_t>(y) * frameWidth;
    uint32_t* out = picture.pixels.data() + (top + y) * width + left;
    for (uint32_t x = 0; x < frameWidth; ++x) {
      const int i = in[x];
      if (i == transparent) continue;
      // An index past the table shows black, as other viewers do.
      if (i >= colours->ColorCount) {
        out[x] = 0xFF000000u;
        continue;
      }
      const GifColorType& c = colours->Colors[i];
      out[x] = Argb(0xFF, c.Red, c.Green, c.Blue);
    }
  }
  return picture;
}

}  // namespace

Picture DecodePicture(const std::string& path, const std::vector<uint8_t>& bytes) {
  // The rules first, as on every platform: what the libraries would let through (an
  // arithmetic-coded JPEG's invented pixels) is refused alike everywhere.
  switch (ReadPictureLayout(path, bytes).format) {
    case PictureFormat::kPng:
      return DecodePng(bytes, path);
    case PictureFormat::kJpeg:
      return DecodeJpeg(bytes, path);
    case PictureFormat::kGif:
      return DecodeGif(bytes, path);
    case PictureFormat::kBmp:
      return DecodeBmp(path, bytes);
  }
  ThrowInvalidPicture(path, "not a BMP, GIF, JPEG or PNG picture");
}

namespace {

// --- Writing PNG ---

struct PngSink {
  Bytes* out;
  bool outOfMemory;
  char error[200];
};

void PngSinkError(png_structp png, png_const_charp message) {
  CopyMessage(static_cast<PngSink*>(png_get_error_ptr(png))->error, message);
  png_longjmp(png, 1);
}

void PngSinkWarning(png_structp, png_const_charp) {}

void PngWrite(png_structp png, png_bytep data, size_t n) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  try {
    sink->out->insert(sink->out->end(), data, data + n);
  } catch (const std::bad_alloc&) {
    sink->outOfMemory = true;
  }
  if (sink->outOfMemory) png_error(png, "out of memory");
}

void PngFlush(png_structp) {}

struct PngWriter {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngWriter() { png_destroy_write_struct(&png, &info); }
};

// Whether at least four in five pixels repeat the pixel above them, counted on every eighth
// row: a picture of large flat areas.
bool MostlyRepeatsTheRowAbove(const Picture& picture) {
  const auto width = static_cast<size_t>(picture.width);
  size_t same = 0, seen = 0;
  for (size_t y = 1; y < static_cast<size_t>(picture.height); y += 8) {
    const uint32_t* row = picture.pixels.data() + y * width;
    const uint32_t* above = row - width;
    for (size_t x = 0; x < width; ++x) same += row[x] == above[x] ? 1 : 0;
    seen += width;
  }
  return seen > 0 && same * 5 >= seen * 4;
}

// zlib's level and the filters libpng's heuristic chooses each row's from. libpng's own
// default, level 6 with all five filters, takes four times kBalanced's time on noisy brushes
// for files 5% smaller; on a noisy brush Average or Up is nearly always the filter chosen.
// A flat picture is the exception: level 4 cuts its long matches short (at 16 bytes), for
// files 26% to 39% larger, where level 6 with Up alone is as small as the defaults and
// faster than they are.
struct PngSettings {
  int level;
  int filters;
};

PngSettings SettingsFor(PngCompression compression, const Picture& picture) {
  switch (compression) {
    case PngCompression::kFast:
      return {1, PNG_FILTER_UP};
    case PngCompression::kBalanced:
      if (MostlyRepeatsTheRowAbove(picture)) return {6, PNG_FILTER_UP};
      return {4, PNG_FILTER_AVG | PNG_FILTER_UP};
    case PngCompression::kBest:
      break;
  }
  return {9, PNG_ALL_FILTERS};
}

// Each row is turned from 0xAARRGGBB into RGBA bytes in the caller's row buffer just
// before libpng takes it, so the picture is never held twice.
bool PngWriteRows(png_structp png, png_infop info, const Picture* picture,
                  PngCompression compression, Bytes* row) {
  if (setjmp(png_jmpbuf(png))) return false;
  const PngSettings settings = SettingsFor(compression, *picture);
  png_set_compression_level(png, settings.level);
  // libpng would take Z_FILTERED for filtered rows: 4% to 9% larger files here, no faster.
  png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, settings.filters);
  // IDAT chunks of 64 KiB rather than 8: a little fewer bytes, no difference in time.
  png_set_compression_buffer_size(png, size_t{64} * 1024);
  const auto width = static_cast<size_t>(picture->width);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width),
               static_cast<png_uint_32>(picture->height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (size_t y = 0; y < static_cast<size_t>(picture->height); ++y) {
    const uint32_t* in = picture->pixels.data() + y * width;
    uint8_t* out = row->data();
    for (size_t x = 0; x < width; ++x, out += 4) {
      const uint32_t p = in[x];
      out[0] = static_cast<uint8_t>(p >> 16);
      out[1] = static_cast<uint8_t>(p >> 8);
      out[2] = static_cast<uint8_t>(p);
      out[3] = static_cast<uint8_t>(p >> 24);
    }
    png_write_row(png, row->data());
  }
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

std::vector<uint8_t> EncodePng(const Picture& picture, PngCompression compression) {
  CheckPictureToEncode(picture);
  Bytes row(static_cast<size_t>(picture.width) * 4);
  Bytes out;
  PngSink sink{&out, false, {}};
  PngWriter w;
  w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, PngSinkError, PngSinkWarning);
  if (w.png) w.info = png_create_info_struct(w.png);
  if (!w.info) throw std::bad_alloc();
  png_set_write_fn(w.png, &sink, PngWrite, PngFlush);
  // libpng writes no side over 1000000 unless told: what the reader takes is written.
  png_set_user_limits(w.png, kMaxPngSide, kMaxPngSide);
  if (!PngWriteRows(w.png, w.info, &picture, compression, &row)) {
    if (sink.outOfMemory) throw std::bad_alloc();
    throw AutomationError::WithDetail(kErrInvalidCall, std::string("PNG: ") + sink.error);
  }
  return out;
}

}  // namespace bt
