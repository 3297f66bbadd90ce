#pragma once
// PNG output of a canvas (screenshots, golden images): 8-bit RGB, no interlace, one IDAT
// holding a zlib stream made of stored (uncompressed) deflate blocks, so the writer needs no
// compression library. CRC-32 and Adler-32 are computed here.
//
//   WritePng("shot.png", window.Frame());
//
// WritePng writes a temporary file beside the target and renames it over the target, so a
// reader never sees half a file; it throws AutomationError 75 ("Path/File access error: "
// and the path) when the file cannot be written or renamed, leaving no temporary behind.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/toolkit/canvas.h"

namespace bt {

std::vector<uint8_t> EncodePng(const Canvas& canvas);
void WritePng(const std::string& path, const Canvas& canvas);

// The checksums as PNG and zlib define them, exposed for tests.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0);
uint32_t Adler32(const uint8_t* data, size_t size, uint32_t adler = 1);

}  // namespace bt
