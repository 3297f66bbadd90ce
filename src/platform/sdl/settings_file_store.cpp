/*
 * Serves settings lookups for one application name from an INI file under the user's configuration
 * directory. The file is read on the first matching Find, not at construction, and its parsed
 * contents or its failure are kept for later calls. A file that does not exist counts as having no
 * settings, while one that cannot be read is an error.
 */
#include "platform/sdl/settings_file_store.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "automation/automation_error.h"
#include "automation/dispatch.h"

namespace bt {

namespace {

constexpr char kApp[] = "pelmora";

// An unset variable and an empty one both give an empty path.
std::filesystem::path FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return {};
  return std::filesystem::path(value);
}

[[noreturn]] void Unreadable(const std::filesystem::path& path, const std::string& why) {
  throw AutomationError(kErrPathFileAccess, "settings file " + path.string() + ": " + why);
}

}  // namespace

SettingsFileStore::SettingsFileStore() : SettingsFileStore(DefaultPath()) {}

SettingsFileStore::SettingsFileStore(std::filesystem::path path) : path_(std::move(path)) {}

// With XDG_CONFIG_HOME=/cfg this gives /cfg/pelmora/settings.ini; without it and with
// HOME=/home/u, /home/u/.config/pelmora/settings.ini. With neither the path is empty, which Load
// takes as no settings.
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
    // Set before Load so that a failed read is not repeated; the stored exception is thrown again
    // by later lookups instead.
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
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path_, ec);
  // Tested before ec, because status may set ec for a missing file too, and that case is no error.
  if (status.type() == std::filesystem::file_type::not_found) return;
  if (ec) Unreadable(path_, ec.message());
  if (std::filesystem::is_directory(status)) Unreadable(path_, "is a directory");

  std::ifstream in(path_, std::ios::binary);
  if (!in) Unreadable(path_, std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) Unreadable(path_, "read failed");
  settings_ = IniSettings::Parse(text.str(), path_.string());
}

}  // namespace bt
