#include "platform/win32/registry_settings_store.h"

#include <windows.h>

#include <vector>

#include "platform/win32/com_owner.h"
#include "platform/win32/utf16.h"

namespace bt {

std::string SettingsKeyPath(const std::string& app, const std::string& section) {
  return "Software\\VB and VBA Program Settings\\" + app + "\\" + section;
}

std::optional<std::string> RegistrySettingsStore::Find(const std::string& app,
                                                       const std::string& section,
                                                       const std::string& key) {
  unique_hkey hkey;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, Utf8ToWide(SettingsKeyPath(app, section)).c_str(), 0,
                    KEY_QUERY_VALUE, hkey.put()) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  const std::wstring name = Utf8ToWide(key);
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExW(hkey.get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  if (type == REG_DWORD) {
    DWORD value = 0;
    size = sizeof value;
    if (RegQueryValueExW(hkey.get(), name.c_str(), nullptr, nullptr,
                         reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    return std::to_string(static_cast<int32_t>(value));
  }
  if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
  // The value may change between the two queries; ask again until it fits.
  std::vector<wchar_t> buffer;
  LONG rc = ERROR_MORE_DATA;
  while (rc == ERROR_MORE_DATA) {
    buffer.assign(size / sizeof(wchar_t) + 1, L'\0');
    const size_t bytes = buffer.size() * sizeof(wchar_t);
    size = static_cast<DWORD>(bytes);
    rc = RegQueryValueExW(hkey.get(), name.c_str(), nullptr, &type,
                          reinterpret_cast<BYTE*>(buffer.data()), &size);
  }
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
  // Stored strings need not end in a terminator, or may carry several.
  size_t length = size / sizeof(wchar_t);
  while (length > 0 && buffer[length - 1] == L'\0') --length;
  return WideToUtf8(std::wstring_view(buffer.data(), length));
}

}  // namespace bt
