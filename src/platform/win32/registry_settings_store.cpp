/*
 * Finds a setting by building its key path, reading the raw value and turning a number or a text
 * into UTF-8.
 */
#include "platform/win32/registry_settings_store.h"

#include <cstring>

#include "platform/win32/registry.h"
#include "platform/win32/utf16.h"

namespace bt {

std::string SettingsKeyPath(const std::string& app, const std::string& section) {
  return "Software\\VB and VBA Program Settings\\" + app + "\\" + section;
}

std::optional<std::string> RegistrySettingsStore::Find(const std::string& app,
                                                       const std::string& section,
                                                       const std::string& key) {
  const std::optional<RegistryValue> value = ReadRegistryValue(
      HKEY_CURRENT_USER, Utf8ToWide(SettingsKeyPath(app, section)), Utf8ToWide(key).c_str());
  // A value's type says nothing certain about its length, so the size is checked before four bytes
  // are copied.
  if (value && value->type == REG_DWORD && value->bytes.size() == sizeof(DWORD)) {
    DWORD number = 0;
    std::memcpy(&number, value->bytes.data(), sizeof number);
    // The cast gives the sign: 0xFFFFFFFF becomes "-1".
    return std::to_string(static_cast<int32_t>(number));
  }
  // An absent value and the types not handled come out of this as nothing, too.
  const std::optional<std::wstring> text = RegistryText(value);
  if (!text) return std::nullopt;
  return WideToUtf8(*text);
}

}  // namespace bt
