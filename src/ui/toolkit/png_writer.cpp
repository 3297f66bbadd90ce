/*
 * Encodes a canvas as an uncompressed truecolour PNG and writes it to disk. EncodePng emits the
 * signature and three chunks; PutChunk frames each with its length and CRC, and ZlibStored
 * supplies the pixel data with its own Adler-32 checksum. WritePng builds all the bytes in memory
 * first, then writes a temporary file and renames it.
 */
#include "ui/toolkit/png_writer.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "automation/automation_error.h"

namespace bt {

namespace {


// Entry n is the CRC remainder of the single byte n, worked out bit by bit from the low end, so
// that Crc32 can take a whole byte per step.
std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> t{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[n] = c;
  }
  return t;
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  // Most significant byte first, as PNG requires: 119 becomes 00 00 00 77 in hex.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const char type[5], const std::vector<uint8_t>& data) {
  PutU32(out, static_cast<uint32_t>(data.size()));
  // The CRC covers the type and the data but not the length, so its start is marked after the
  // length is written.
  const size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutU32(out, Crc32(out.data() + typeAt, out.size() - typeAt));
}

// The scanlines (filter byte 0, then R, G, B per pixel), as zlib stored blocks of at most
// 65535 bytes each.
std::vector<uint8_t> ZlibStored(const Canvas& canvas) {
  std::vector<uint8_t> raw;
  raw.reserve(static_cast<size_t>(canvas.Height()) * (1 + 3 * static_cast<size_t>(canvas.Width())));
  for (int32_t y = 0; y < canvas.Height(); ++y) {
    raw.push_back(0);
    for (int32_t x = 0; x < canvas.Width(); ++x) {
      const uint32_t p = canvas.At(x, y);
      raw.push_back(static_cast<uint8_t>(p >> 16));
      raw.push_back(static_cast<uint8_t>(p >> 8));
      raw.push_back(static_cast<uint8_t>(p));
    }
  }
  std::vector<uint8_t> z{0x78, 0x01};  // deflate, 32 KiB window, no dictionary, check bits
  size_t at = 0;
  // The body runs once even for an empty canvas, because the stream needs a final block. A 200 x
  // 200 canvas has 200 * 601 = 120200 bytes and gives blocks of 65535 and 54665.
  do {
    const size_t n = std::min<size_t>(65535, raw.size() - at);
    const bool last = at + n == raw.size();
    z.push_back(last ? 1 : 0);
    // Length and its complement go low byte first, unlike the PNG fields. 42602 bytes (A66A hex)
    // are written as 6A A6 95 59.
    z.push_back(static_cast<uint8_t>(n));
    z.push_back(static_cast<uint8_t>(n >> 8));
    z.push_back(static_cast<uint8_t>(~n));
    z.push_back(static_cast<uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + static_cast<ptrdiff_t>(at),
             raw.begin() + static_cast<ptrdiff_t>(at + n));
    at += n;
  } while (at < raw.size());
  // Taken over the raw scanlines, not over the block headers.
  PutU32(z, Adler32(raw.data(), raw.size()));
  return z;
}

}  // namespace

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc) {
  static const std::array<uint32_t, 256> table = MakeCrcTable();
  // This inversion undoes the one at the return, so passing an earlier result as crc continues
  // that checksum over more data.
  uint32_t c = crc ^ 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

uint32_t Adler32(const uint8_t* data, size_t size, uint32_t adler) {
  constexpr uint32_t kMod = 65521;
  uint32_t a = adler & 0xFFFF, b = adler >> 16;
  for (size_t i = 0; i < size; ++i) {
    // Reducing at each byte keeps both sums below 65521, so each fits its 16-bit half of the
    // result.
    a = (a + data[i]) % kMod;
    b = (b + a) % kMod;
  }
  return (b << 16) | a;
}

std::vector<uint8_t> EncodePng(const Canvas& canvas) {
  std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> ihdr;
  PutU32(ihdr, static_cast<uint32_t>(canvas.Width()));
  PutU32(ihdr, static_cast<uint32_t>(canvas.Height()));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8 bits, truecolour, deflate, filter 0, no interlace
  PutChunk(out, "IHDR", ihdr);
  PutChunk(out, "IDAT", ZlibStored(canvas));
  PutChunk(out, "IEND", {});
  return out;
}

void WritePng(const std::string& path, const Canvas& canvas) {
  const std::vector<uint8_t> bytes = EncodePng(canvas);
  // The temporary file sits beside the target, so a failed write leaves any existing file at path
  // untouched.
  const std::string temp = path + ".tmp";
  {
    std::ofstream f(temp, std::ios::binary | std::ios::trunc);
    if (f)
      f.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the last bytes and can itself fail, so the state is tested after it.
    if (f) f.close();
    if (!f) {
      std::remove(temp.c_str());
      throw AutomationError(kErrPathFileAccess, "Path/File access error: " + path);
    }
  }
  std::error_code ec;
  // The error_code form reports failure without throwing, so the caller gets the same
  // AutomationError as for a failed write.
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::remove(temp.c_str());
    throw AutomationError(kErrPathFileAccess, "Path/File access error: " + path);
  }
}

}  // namespace bt
