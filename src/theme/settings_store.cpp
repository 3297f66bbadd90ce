/*
 * Tries the store once and uses the caller's default only when nothing is stored, so stored empty
 * text comes back empty.
 */
#include "theme/settings_store.h"

namespace bt {

std::string GetSetting(SettingsStore& store, const std::string& app, const std::string& section,
                       const std::string& key, const std::string& defaultText) {
  if (std::optional<std::string> stored = store.Find(app, section, key)) return *std::move(stored);
  return defaultText;
}

}  // namespace bt
