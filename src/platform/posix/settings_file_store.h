#pragma once
// SettingsFileStore: the per-user settings store on Linux, one settings file in which the
// host keeps the settings of application "pelmora" (sections and keys as in the Windows
// registry, see theme/ini_settings.h).
//
//   SettingsFileStore store;                        // $XDG_CONFIG_HOME/pelmora/settings.ini
//   SettingsFileStore store("/tmp/theme.ini");      // --settings FILE
//   ThemeSettings theme = ReadThemeSettings(store);
//
// The file is read once, at the first Find, and never written. A missing file means that
// nothing is stored: every key reads as absent. The file must be a regular file of at most
// 1 MiB: anything else (a folder, a device, a FIFO, a larger file) or a file that cannot be
// read is error 75 "Path/File access error: settings file PATH: why", and a file that does
// not parse is error 5 naming the file and the line; either is raised by that Find and by
// every later one. Other applications have no file and read as absent.

#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include "theme/ini_settings.h"
#include "theme/settings_store.h"

namespace bt {

// The user's configuration folder by the XDG rule: $XDG_CONFIG_HOME when that variable holds
// an absolute path, else $HOME/.config; empty when neither is set.
std::filesystem::path UserConfigFolder();

class SettingsFileStore : public SettingsStore {
 public:
  // The file at DefaultPath().
  SettingsFileStore();
  explicit SettingsFileStore(std::filesystem::path path);

  // UserConfigFolder()/pelmora/settings.ini; empty without a configuration folder, which is
  // a store with nothing in it.
  static std::filesystem::path DefaultPath();

  const std::filesystem::path& Path() const { return path_; }

  std::optional<std::string> Find(const std::string& app, const std::string& section,
                                  const std::string& key) override;

 private:
  void Load();

  std::filesystem::path path_;
  bool loaded_ = false;
  IniSettings settings_;
  std::exception_ptr failure_;
};

}  // namespace bt
