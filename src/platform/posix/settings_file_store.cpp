#include "platform/posix/settings_file_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "automation/automation_error.h"
#include "automation/dispatch.h"
#include "automation/quoted.h"
#include "platform/posix/errno_text.h"
#include "platform/posix/file_descriptor.h"

namespace bt {

namespace {

constexpr char kApp[] = "pelmora";

std::filesystem::path FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return {};
  return std::filesystem::path(value);
}

// A settings file is a few hundred bytes; anything near this is not one.
constexpr off_t kMaxSettingsBytes = off_t{1} << 20;

[[noreturn]] void Unreadable(const std::filesystem::path& path, const std::string& why) {
  throw AutomationError::WithDetail(kErrPathFileAccess,
                                    "settings file " + Quoted(path.string()) + ": " + why);
}

}  // namespace

SettingsFileStore::SettingsFileStore() : SettingsFileStore(DefaultPath()) {}

SettingsFileStore::SettingsFileStore(std::filesystem::path path) : path_(std::move(path)) {}

std::filesystem::path SettingsFileStore::DefaultPath() {
  // The XDG rule: a relative XDG_CONFIG_HOME is ignored.
  std::filesystem::path base = FromEnvironment("XDG_CONFIG_HOME");
  if (base.empty() || base.is_relative()) {
    const std::filesystem::path home = FromEnvironment("HOME");
    if (home.empty()) return {};
    base = home / ".config";
  }
  return base / kApp / "settings.ini";
}

std::optional<std::string> SettingsFileStore::Find(const std::string& app,
                                                   const std::string& section,
                                                   const std::string& key) {
  if (!SameName(app, kApp)) return std::nullopt;
  if (!loaded_) {
    loaded_ = true;
    try {
      Load();
    } catch (const AutomationError&) {
      failure_ = std::current_exception();
    }
  }
  if (failure_) std::rethrow_exception(failure_);
  return settings_.Find(section, key);
}

void SettingsFileStore::Load() {
  if (path_.empty()) return;
  // Non-blocking, so that opening a FIFO returns at once; what was opened is then checked
  // before a byte is read.
  const FileDescriptor file(::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.Get() < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return;
    Unreadable(path_, ErrnoText(errno));
  }
  struct stat st {};
  if (::fstat(file.Get(), &st) != 0) Unreadable(path_, ErrnoText(errno));
  if (S_ISDIR(st.st_mode)) Unreadable(path_, "is a directory");
  if (!S_ISREG(st.st_mode)) Unreadable(path_, "not a regular file");
  if (st.st_size > kMaxSettingsBytes) {
    Unreadable(path_, "larger than 1 MiB (" + std::to_string(st.st_size) + " bytes)");
  }
  // One byte more than its size shows a file that grew meanwhile.
  std::string text(static_cast<size_t>(st.st_size) + 1, '\0');
  const ssize_t done = ReadUpTo(file.Get(), text.data(), text.size());
  if (done < 0) Unreadable(path_, ErrnoText(errno));
  if (static_cast<size_t>(done) == text.size()) Unreadable(path_, "changed while it was read");
  text.resize(static_cast<size_t>(done));
  settings_ = IniSettings::Parse(text, path_.string());
}

}  // namespace bt
