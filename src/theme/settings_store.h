#pragma once
// SettingsStore: the per-user store in which the host keeps its theme, read by application,
// section and key, holding text. The plug-in only reads it.
//
// Backends: the registry on Windows, a settings file on Linux, and MemorySettingsStore for
// tests.

#include <map>
#include <optional>
#include <string>
#include <tuple>

namespace bt {

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // The stored text, or nothing when the key, its section or the application is absent.
  virtual std::optional<std::string> Find(const std::string& app, const std::string& section,
                                          const std::string& key) = 0;
};

// The stored text, or the default when absent.
std::string GetSetting(SettingsStore& store, const std::string& app, const std::string& section,
                       const std::string& key, const std::string& defaultText);

class MemorySettingsStore : public SettingsStore {
 public:
  void Set(const std::string& app, const std::string& section, const std::string& key,
           std::string value) {
    values_[{app, section, key}] = std::move(value);
  }
  std::optional<std::string> Find(const std::string& app, const std::string& section,
                                  const std::string& key) override {
    auto it = values_.find({app, section, key});
    if (it == values_.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::map<std::tuple<std::string, std::string, std::string>, std::string> values_;
};

}  // namespace bt
