#include "platform/posix/settings_file_store.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "automation/automation_error.h"
#include "automation/dispatch.h"
#include "automation/quoted.h"
#include "platform/posix/errno_text.h"
#include "platform/posix/read_file.h"

namespace bt {

namespace {

constexpr char kApp[] = "pelmora";

std::filesystem::path FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return {};
  return std::filesystem::path(value);
}

// A settings file is a few hundred bytes; anything near this is not one.
constexpr uint64_t kMaxSettingsBytes = uint64_t{1} << 20;

[[noreturn]] void Unreadable(const std::filesystem::path& path, const std::string& why) {
  throw AutomationError::WithDetail(kErrPathFileAccess,
                                    "settings file " + Quoted(path.string()) + ": " + why);
}

}  // namespace

SettingsFileStore::SettingsFileStore() : SettingsFileStore(DefaultPath()) {}

SettingsFileStore::SettingsFileStore(std::filesystem::path path) : path_(std::move(path)) {}

std::filesystem::path UserConfigFolder() {
  // The XDG rule: a relative XDG_CONFIG_HOME is ignored.
  std::filesystem::path base = FromEnvironment("XDG_CONFIG_HOME");
  if (!base.empty() && base.is_absolute()) return base;
  const std::filesystem::path home = FromEnvironment("HOME");
  return home.empty() ? home : home / ".config";
}

std::filesystem::path SettingsFileStore::DefaultPath() {
  const std::filesystem::path base = UserConfigFolder();
  return base.empty() ? base : base / kApp / "settings.ini";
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
  WholeFile file = ReadWholeFile(path_.string(), kMaxSettingsBytes);
  switch (file.outcome) {
    case WholeFile::Outcome::kRead:
      break;
    case WholeFile::Outcome::kNotFound:
      return;
    case WholeFile::Outcome::kFailed:
      Unreadable(path_, ErrnoText(file.error));
    case WholeFile::Outcome::kFolder:
      Unreadable(path_, "is a directory");
    case WholeFile::Outcome::kNotRegular:
      Unreadable(path_, "not a regular file");
    case WholeFile::Outcome::kTooLarge:
      Unreadable(path_, "larger than 1 MiB (" + std::to_string(file.size) + " bytes)");
    case WholeFile::Outcome::kChanged:
      Unreadable(path_, "changed while it was read");
  }
  const std::string_view text(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size());
  settings_ = IniSettings::Parse(text, path_.string());
}

}  // namespace bt
