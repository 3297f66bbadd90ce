#pragma once
// ReadWholeFile: one regular file read whole, within a size limit, without ever blocking.
//
//   WholeFile f = ReadWholeFile(path, kMaxPictureFileBytes);
//   if (f.outcome != WholeFile::Outcome::kRead) ...;   // say why, in the caller's words
//   Decode(f.bytes);
//
// The name is checked with stat, then opened without blocking (a FIFO that took the name in
// between opens at once) and checked again with fstat on the descriptor that was opened:
// only a regular file is read. Its size is checked against the limit before anything is
// allocated, and one byte more than the size is asked for, to notice a file that grew.
//
// ReadFilePart: bytes of a file of any size from an offset, opened and checked in the same way.
//
// ReadPictureFile and ReadPictureFilePart: the same for a picture or brush file, with the
// loaders' errors (AutomationError, the path through Quoted):
//   53  File not found: "PATH"
//   75  Path/File access error: "PATH": why   (a file that cannot be opened or read)
//   481 Invalid picture: "PATH": why          (a folder, a device or FIFO, an empty file, one
//                                               larger than kMaxPictureFileBytes)

#include <cstdint>
#include <string>
#include <vector>

namespace bt {

struct WholeFile {
  enum class Outcome { kRead, kNotFound, kFailed, kFolder, kNotRegular, kTooLarge, kChanged };
  Outcome outcome = Outcome::kRead;
  int error = 0;      // kFailed: the errno
  uint64_t size = 0;  // kTooLarge: the size found
  std::vector<uint8_t> bytes;
};

WholeFile ReadWholeFile(const std::string& path, uint64_t limit);

// The file's `size` bytes from `offset`, fewer (or none) at its end (outcome kRead or an error);
// size is the file's size.
WholeFile ReadFilePart(const std::string& path, uint64_t offset, uint64_t size);

std::vector<uint8_t> ReadPictureFile(const std::string& path);

// ReadFilePart with ReadPictureFile's errors.
std::vector<uint8_t> ReadPictureFilePart(const std::string& path, uint64_t offset, size_t size);

}  // namespace bt
