#include "platform/posix/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "automation/automation_error.h"
#include "automation/quoted.h"
#include "formats/picture_file.h"
#include "platform/posix/errno_text.h"
#include "platform/posix/file_descriptor.h"

namespace bt {
namespace {

using Outcome = WholeFile::Outcome;

Outcome KindOf(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return Outcome::kFolder;
  // A pipe or a device could block or never end.
  if (!S_ISREG(st.st_mode)) return Outcome::kNotRegular;
  return Outcome::kRead;
}

WholeFile Failed(int err) {
  WholeFile f;
  f.outcome = (err == ENOENT || err == ENOTDIR) ? Outcome::kNotFound : Outcome::kFailed;
  f.error = err;
  return f;
}

// The whole file, refused when larger than limit; or with part, its `limit` bytes from
// `offset`, fewer at its end.
WholeFile ReadRegularFile(const std::string& path, uint64_t limit, bool part, uint64_t offset = 0) {
  WholeFile f;
  struct stat st {};
  if (path.empty()) return Failed(ENOENT);
  if (::stat(path.c_str(), &st) != 0) return Failed(errno);
  if ((f.outcome = KindOf(st)) != Outcome::kRead) return f;
  const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.Get() < 0) return Failed(errno);
  if (::fstat(fd.Get(), &st) != 0) return Failed(errno);
  if ((f.outcome = KindOf(st)) != Outcome::kRead) return f;
  f.size = static_cast<uint64_t>(st.st_size);
  if (f.size > limit && !part) {
    f.outcome = Outcome::kTooLarge;
    return f;
  }
  if (part && offset >= f.size) return f;
  if (offset != 0 && ::lseek(fd.Get(), static_cast<off_t>(offset), SEEK_SET) < 0)
    return Failed(errno);
  f.bytes.resize(static_cast<size_t>(part ? std::min(f.size - offset, limit) : f.size + 1));
  const ssize_t got = ReadUpTo(fd.Get(), f.bytes.data(), f.bytes.size());
  if (got < 0) return Failed(errno);
  if (static_cast<uint64_t>(got) > f.size - offset) {
    f.outcome = Outcome::kChanged;
    f.bytes.clear();
    return f;
  }
  f.bytes.resize(static_cast<size_t>(got));
  return f;
}

// The bytes read, or the loaders' error for what went wrong.
std::vector<uint8_t> PictureFileBytes(const std::string& path, WholeFile f, bool part = false) {
  switch (f.outcome) {
    case Outcome::kRead:
      if (part ? f.size == 0 : f.bytes.empty()) ThrowInvalidPicture(path, "the file is empty");
      return std::move(f.bytes);
    case Outcome::kNotFound:
      throw AutomationError::WithDetail(kErrFileNotFound, Quoted(path));
    case Outcome::kFailed:
      throw AutomationError::WithDetail(kErrPathFileAccess,
                                        Quoted(path) + ": " + ErrnoText(f.error));
    case Outcome::kFolder:
      ThrowInvalidPicture(path, "it is a folder");
    case Outcome::kNotRegular:
      ThrowInvalidPicture(path, "it is not a regular file");
    case Outcome::kTooLarge:
      ThrowInvalidPicture(path, "the file is " + std::to_string(f.size) +
                                    " bytes, more than the limit of " +
                                    std::to_string(kMaxPictureFileBytes >> 20) + " MiB");
    case Outcome::kChanged:
      break;
  }
  throw AutomationError::WithDetail(kErrPathFileAccess,
                                    Quoted(path) + ": the file changed while it was read");
}

}  // namespace

WholeFile ReadWholeFile(const std::string& path, uint64_t limit) {
  return ReadRegularFile(path, limit, false);
}

WholeFile ReadFilePart(const std::string& path, uint64_t offset, uint64_t size) {
  return ReadRegularFile(path, size, true, offset);
}

std::vector<uint8_t> ReadPictureFile(const std::string& path) {
  return PictureFileBytes(path, ReadWholeFile(path, kMaxPictureFileBytes));
}

std::vector<uint8_t> ReadPictureFilePart(const std::string& path, uint64_t offset, size_t size) {
  return PictureFileBytes(path, ReadFilePart(path, offset, size), true);
}

}  // namespace bt
