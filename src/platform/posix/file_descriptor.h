#pragma once
// FileDescriptor: the owner of an open file descriptor, closed when it goes; and ReadUpTo,
// which reads until a buffer is full or the file ends.
//
//   FileDescriptor fd(::open(path, O_RDONLY | O_CLOEXEC));
//   if (fd.Get() < 0) ...;                      // errno says why
//   const ssize_t got = ReadUpTo(fd.Get(), bytes.data(), bytes.size());
//   if (got < 0) ...;                           // errno says why

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace bt {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return fd_; }

  // Closes it now, for a caller who must know whether the close failed (the last error a
  // write can give); -1 with errno set when it did.
  int Close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

// The bytes read into data[0 .. size - 1], fewer only at the end of the file; -1 with errno
// set when a read fails. An interrupted read is retried.
inline ssize_t ReadUpTo(int fd, void* data, size_t size) {
  size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, static_cast<char*>(data) + got, size - got);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    got += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

}  // namespace bt
