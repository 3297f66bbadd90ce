#include "platform/sdl/safe_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "automation/automation_error.h"

namespace bt {
namespace {


// A new file beside the target, removed again unless Committed.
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

[[noreturn]] void ThrowSave(const std::string& path, int err) {
  const int32_t number = (err == ENOENT || err == ENOTDIR) ? kErrPathNotFound : kErrPathFileAccess;
  const std::string title =
      number == kErrPathNotFound ? "Path not found" : "Path/File access error";
  throw AutomationError(number, title + ": " + path + ": " + std::strerror(err));
}

}  // namespace

void ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes) {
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
      ThrowSave(path, errno);
    }
  }
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = n < 0 ? errno : EIO;
      ::close(fd);
      ThrowSave(path, err);
    }
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    ThrowSave(path, err);
  }
  if (::close(fd) != 0) ThrowSave(path, errno);
  if (std::rename(temp->Path().c_str(), path.c_str()) != 0) ThrowSave(path, errno);
  temp->Committed();
}

}  // namespace bt
