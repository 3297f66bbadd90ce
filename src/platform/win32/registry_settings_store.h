#pragma once
// The host's settings in the registry, where it writes them:
// HKEY_CURRENT_USER\Software\VB and VBA Program Settings\<app>\<section>, one value per key.
//
//   RegistrySettingsStore store;
//   store.Find("pelmora", "Startup", "Shine_Color");   // "14737632", or nothing when absent
//
// Values are text (REG_SZ; REG_EXPAND_SZ as stored, unexpanded). A REG_DWORD is taken as the
// decimal text of its signed 32-bit value, so a number written by another tool reads as that
// number. Any other type (binary, multi-string, 64-bit) counts as absent, like a missing key,
// and the caller's default applies. Only reads; nothing is ever written.

#include "theme/settings_store.h"

namespace bt {

class RegistrySettingsStore : public SettingsStore {
 public:
  std::optional<std::string> Find(const std::string& app, const std::string& section,
                                  const std::string& key) override;
};

// The key under HKEY_CURRENT_USER that holds a section's values.
std::string SettingsKeyPath(const std::string& app, const std::string& section);

}  // namespace bt
