#include "platform/posix/safe_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>

#include "automation/automation_error.h"
#include "automation/quoted.h"
#include "platform/posix/errno_text.h"
#include "platform/posix/file_descriptor.h"

namespace bt {
namespace {

// As many as the system follows in a path.
constexpr int kMaxLinks = 40;

void (*gPauseForTests)() = nullptr;

[[noreturn]] void Fail(const std::string& path, int err) {
  const int32_t number = (err == ENOENT || err == ENOTDIR) ? kErrPathNotFound : kErrPathFileAccess;
  throw AutomationError::WithDetail(number, Quoted(path) + ": " + ErrnoText(err));
}

std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file that a write to path lands in: a symlink in the last part of the path is followed,
// even when it leads to no file yet, so that the link itself stays. exists tells whether that
// file exists, and st then describes it.
std::string WrittenFile(const std::string& path, struct stat& st, bool& exists) {
  std::string file = path;
  for (int hop = 0; hop <= kMaxLinks; ++hop) {
    if (::lstat(file.c_str(), &st) != 0) {
      if (errno != ENOENT) Fail(path, errno);
      exists = false;
      return file;
    }
    if (!S_ISLNK(st.st_mode)) {
      exists = true;
      return file;
    }
    std::array<char, PATH_MAX> link;
    const ssize_t n = ::readlink(file.c_str(), link.data(), link.size());
    if (n < 0) Fail(path, errno);
    if (static_cast<size_t>(n) >= link.size()) Fail(path, ENAMETOOLONG);
    const std::string target(link.data(), static_cast<size_t>(n));
    file = target.starts_with('/') ? target : Folder(file).append("/").append(target);
  }
  Fail(path, ELOOP);
}

// --- Removing the temporary file when a signal ends the program ----------------------------
//
// Each write in progress holds a slot with its temporary file's folder and name, written
// before the file is created. The handler unlinks the names of armed slots and raises the
// signal again with its default action, all of which is safe in a signal handler.
//
// The writing thread holds the signals back while it creates the file, but another thread
// can take one meanwhile: a slot is kCreating from just before the open until the writer
// knows whether the file is its own, and the handler waits for that (a few instructions, on
// another thread) rather than leave the file or unlink a name it does not own.

static_assert(std::atomic<int>::is_always_lock_free);

enum SlotState : int { kFree, kFilling, kCreating, kArmed };

constexpr size_t kTempNameSize = 16;  // ".bt12345678.tmp" and its end

struct TempSlot {
  std::atomic<int> state{kFree};
  int folderFd = -1;
  char name[kTempNameSize];
};

// Enough for every thread a program like ours runs; a write without a slot is unguarded.
std::array<TempSlot, 64> gSlots;

// Every signal whose default action ends the program and that another process (a closed
// terminal, Ctrl+C or Ctrl+\, kill) or a closed pipe on another thread sends while a write
// goes on.
constexpr std::array<int, 5> kSignals = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE};

extern "C" void RemoveTempFilesAndRaise(int signal) {
  for (TempSlot& slot : gSlots) {
    int state = slot.state.load();
    while (state == kCreating) state = slot.state.load();
    if (state == kArmed) ::unlinkat(slot.folderFd, slot.name, 0);
  }
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  ::sigaction(signal, &byDefault, nullptr);
  ::raise(signal);  // delivered as this handler returns
}

// The handler is installed while any write is in progress, for each signal that is at its
// default action: a program that handles or ignores a signal itself does not die of it, and
// the write then cleans up after itself as usual.
class SignalGuard {
 public:
  SignalGuard() {
    std::lock_guard lock(mutex_);
    if (writers_++ > 0) return;
    for (size_t i = 0; i < kSignals.size(); ++i) {
      struct sigaction current {};
      installed_[i] = false;
      if (::sigaction(kSignals[i], nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
          (current.sa_flags & SA_SIGINFO) != 0) {
        continue;
      }
      struct sigaction ours {};
      ours.sa_handler = RemoveTempFilesAndRaise;
      sigemptyset(&ours.sa_mask);
      for (int s : kSignals) sigaddset(&ours.sa_mask, s);
      installed_[i] = ::sigaction(kSignals[i], &ours, nullptr) == 0;
    }
  }
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;
  ~SignalGuard() {
    std::lock_guard lock(mutex_);
    if (--writers_ > 0) return;
    for (size_t i = 0; i < kSignals.size(); ++i) {
      if (!installed_[i]) continue;
      struct sigaction current {};
      // Put the default back unless someone has installed a handler of their own meanwhile.
      if (::sigaction(kSignals[i], nullptr, &current) == 0 &&
          current.sa_handler == RemoveTempFilesAndRaise) {
        struct sigaction byDefault {};
        byDefault.sa_handler = SIG_DFL;
        sigemptyset(&byDefault.sa_mask);
        ::sigaction(kSignals[i], &byDefault, nullptr);
      }
    }
  }

 private:
  static inline std::mutex mutex_;
  static inline int writers_ = 0;
  static inline std::array<bool, kSignals.size()> installed_{};
};

// Those signals held back on the writing thread for a moment: its own handler never runs
// while its slot is kCreating (it would wait for itself), nor between a rename or unlink and
// the slot's release.
class HeldSignals {
 public:
  HeldSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kSignals) sigaddset(&set, s);
    ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
  }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;
  ~HeldSignals() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

 private:
  sigset_t previous_;
};

// The temporary file, in the folder held open as folderFd: its name is armed for the signal
// handler before the file exists, and the file is removed again unless it was renamed into
// place.
class TempFile {
 public:
  // A new file of a unique short name; mode as for open().
  TempFile(int folderFd, mode_t mode, const std::string& target)
      : folderFd_(folderFd), fd_(Create(mode, target)) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    HeldSignals held;
    if (name_[0] != '\0') ::unlinkat(folderFd_, name_, 0);
    Disarm();
  }

  int Fd() const { return fd_.Get(); }

  // Closes the file, reporting a failure of the close itself.
  int Close() { return fd_.Close(); }

  // Renames the file over name in its folder, after which there is nothing to remove;
  // returns errno when it fails.
  int RenameTo(const std::string& name) {
    HeldSignals held;
    if (::renameat(folderFd_, name_, folderFd_, name.c_str()) != 0) return errno;
    name_[0] = '\0';
    Disarm();
    return 0;
  }

 private:
  int Create(mode_t mode, const std::string& target) {
    static std::atomic<uint32_t> counter{0};
    for (int attempt = 0;; ++attempt) {
      timespec now{};
      ::clock_gettime(CLOCK_REALTIME, &now);
      const uint64_t mix = (static_cast<uint64_t>(::getpid()) << 32) ^
                           (static_cast<uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15ull) ^
                           (counter.fetch_add(1) * 0xC2B2AE3D27D4EB4Full);
      char candidate[kTempNameSize];
      std::snprintf(candidate, sizeof candidate, ".bt%08x.tmp",
                    static_cast<uint32_t>(mix ^ (mix >> 32)));
      int err = 0;
      {
        HeldSignals held;
        Reserve(candidate);
        const int fd =
            ::openat(folderFd_, candidate, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0) {
          std::memcpy(name_, candidate, sizeof name_);
          if (slot_ != nullptr) slot_->state.store(kArmed);
          return fd;
        }
        err = errno;
        Disarm();
      }
      if (err != EEXIST || attempt >= 100) Fail(target, err);
    }
  }
  // Takes a free slot for the name about to be created, if there is one.
  void Reserve(const char* name) {
    for (TempSlot& s : gSlots) {
      int expected = kFree;
      if (s.state.compare_exchange_strong(expected, kFilling)) {
        s.folderFd = folderFd_;
        std::memcpy(s.name, name, sizeof s.name);
        s.state.store(kCreating);
        slot_ = &s;
        return;
      }
    }
  }
  void Disarm() {
    if (slot_ != nullptr) slot_->state.store(kFree);
    slot_ = nullptr;
  }

  const int folderFd_;
  char name_[kTempNameSize] = {};  // empty once renamed
  TempSlot* slot_ = nullptr;
  FileDescriptor fd_;
};

void WriteAll(int fd, const std::vector<uint8_t>& bytes, const std::string& target) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(target, errno);
    if (n == 0) Fail(target, EIO);
    done += static_cast<size_t>(n);
  }
}

}  // namespace

void SetReplaceFilePauseForTests(void (*pause)()) {
  gPauseForTests = pause;
}

void ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes,
                 const std::function<void()>& checkTarget) {
  if (path.empty()) throw AutomationError::WithDetail(kErrPathNotFound, "\"\": no file name");
  if (checkTarget) checkTarget();
  struct stat st {};
  bool exists = false;
  const std::string file = WrittenFile(path, st, exists);
  if (exists && !S_ISREG(st.st_mode)) {
    std::string detail = Quoted(path);
    if (file != path) detail += " (which leads to " + Quoted(file) + ")";
    throw AutomationError::WithDetail(kErrPathFileAccess, detail + ": not a regular file");
  }
  // A file its owner made read-only stays as it is, as it would for a write in place.
  if (exists && ::access(file.c_str(), W_OK) != 0) Fail(path, errno);
  // The folder is held from here on, so that the temporary file and the rename stay in it
  // whatever happens to the names on the way there.
  const FileDescriptor folder(::open(Folder(file).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (folder.Get() < 0) Fail(path, errno);

  SignalGuard guard;
  TempFile temp(folder.Get(), exists ? 0600 : 0666, path);
  // A new file gets the usual mode; a replacement starts private and takes the old file's
  // owner and mode before any byte is written.
  if (exists) {
    // Only a privileged caller may give a file away; anyone else's new file is their own.
    if (::fchown(temp.Fd(), st.st_uid, st.st_gid) != 0 && errno != EPERM) Fail(path, errno);
    if (::fchmod(temp.Fd(), st.st_mode & 07777) != 0) Fail(path, errno);
  }
  WriteAll(temp.Fd(), bytes, path);
  if (gPauseForTests != nullptr) gPauseForTests();
  if (::fsync(temp.Fd()) != 0) Fail(path, errno);
  if (temp.Close() != 0) Fail(path, errno);
  // A link made or moved meanwhile would take the write somewhere else next time, and
  // means that somebody else is changing this name: refused.
  struct stat now {};
  bool existsNow = false;
  if (const std::string fileNow = WrittenFile(path, now, existsNow); fileNow != file) {
    throw AutomationError::WithDetail(kErrPathFileAccess, Quoted(path) + " now leads to " +
                                                              Quoted(fileNow) + ", not to " +
                                                              Quoted(file) + "; not written");
  }
  if (checkTarget) checkTarget();
  if (const int err = temp.RenameTo(file.substr(file.rfind('/') + 1)); err != 0) {
    Fail(path, err);
  }
  // The rename itself reaches the disk with the folder; a folder that cannot be synced
  // still holds the complete file.
  const FileDescriptor synced(::openat(folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (synced.Get() >= 0) ::fsync(synced.Get());
}

}  // namespace bt
