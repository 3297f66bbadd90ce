/*
 * Reads fetch a value as raw bytes with its type, and the text functions then turn those bytes
 * into UTF-16 units and cut them at terminators. Writes run the other way: the text writers add
 * the terminators and pass a byte view to WriteRegistryValue, which does the storing. No state is
 * kept between calls; a read or write opens its own key and unique_hkey closes it on every way
 * out, a throw included.
 */
#include "platform/win32/registry.h"

#include <algorithm>

#include "automation/automation_error.h"
#include "platform/win32/utf16.h"

namespace bt {

namespace {

// Whole units only: an odd last byte is dropped, so 7 bytes give 3 units.
std::wstring CodeUnits(const RegistryValue& value) {
  std::wstring units(value.bytes.size() / sizeof(wchar_t), L'\0');
  std::copy_n(value.bytes.data(), units.size() * sizeof(wchar_t),
              reinterpret_cast<uint8_t*>(units.data()));
  return units;
}

// For error messages only. A root other than the two named here leaves the path without a prefix.
std::string KeyName(HKEY root, const std::wstring& path) {
  const char* rootName = root == HKEY_CURRENT_USER    ? "HKEY_CURRENT_USER\\"
                         : root == HKEY_LOCAL_MACHINE ? "HKEY_LOCAL_MACHINE\\"
                                                      : "";
  return rootName + WideToUtf8(path);
}

// A view, not a copy: the string must outlive the span.
std::span<const uint8_t> BytesOf(const std::wstring& units) {
  return {reinterpret_cast<const uint8_t*>(units.data()), units.size() * sizeof(wchar_t)};
}

}  // namespace

std::optional<RegistryValue> ReadRegistryValue(HKEY root, const std::wstring& path,
                                               const wchar_t* name) {
  unique_hkey key;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE, key.put()) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  RegistryValue value;
  DWORD size = 0;
  // With no buffer this reports only the type and the size in bytes, which sizes the buffer for
  // the first pass of the loop.
  LONG rc = RegQueryValueExW(key.get(), name, nullptr, &value.type, nullptr, &size);
  // The value may grow between two queries; ask again until it fits.
  while (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) {
    value.bytes.resize(size);
    rc = RegQueryValueExW(key.get(), name, nullptr, &value.type, value.bytes.data(), &size);
    if (rc == ERROR_SUCCESS) {
      // The value may also have shrunk since its size was asked, so only the bytes really stored
      // are kept.
      value.bytes.resize(size);
      return value;
    }
  }
  return std::nullopt;
}

std::optional<std::wstring> RegistryText(const std::optional<RegistryValue>& value) {
  if (!value || (value->type != REG_SZ && value->type != REG_EXPAND_SZ)) return std::nullopt;
  std::wstring text = CodeUnits(*value);
  // Without a terminator find gives npos, the largest size_t, and min keeps the whole text.
  text.resize(std::min(text.size(), text.find(L'\0')));
  return text;
}

std::optional<std::vector<std::wstring>> RegistryStrings(
    const std::optional<RegistryValue>& value) {
  if (!value || value->type != REG_MULTI_SZ) return std::nullopt;
  const std::wstring units = CodeUnits(*value);
  std::vector<std::wstring> strings;
  // For the units a, 0, b, 0, 0 the passes start at 0, 2 and 4; at 4 the string is empty and the
  // list ends with a and b.
  for (size_t start = 0; start < units.size();) {
    const size_t end = std::min(units.size(), units.find(L'\0', start));
    if (end == start) break;
    strings.push_back(units.substr(start, end - start));
    // When the last string has no terminator, end is units.size() and this steps one past it,
    // which also ends the loop.
    start = end + 1;
  }
  return strings;
}

void WriteRegistryValue(HKEY root, const std::wstring& path, const wchar_t* name, DWORD type,
                        std::span<const uint8_t> bytes) {
  unique_hkey key;
  LONG rc = RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.put(),
                            nullptr);
  if (rc == ERROR_SUCCESS) {
    rc = RegSetValueExW(key.get(), name, 0, type, bytes.data(), static_cast<DWORD>(bytes.size()));
  }
  if (rc != ERROR_SUCCESS) {
    throw AutomationError::WithDetail(kErrAutomation, "cannot write " + KeyName(root, path) +
                                                          " (error " + std::to_string(rc) + ")");
  }
}

void WriteRegistryText(HKEY root, const std::wstring& path, const wchar_t* name,
                       const std::wstring& text) {
  // The joined temporary lives until the call returns, so the view of it stays valid.
  WriteRegistryValue(root, path, name, REG_SZ, BytesOf(text + L'\0'));
}

void WriteRegistryStrings(HKEY root, const std::wstring& path, const wchar_t* name,
                          const std::vector<std::wstring>& strings) {
  std::wstring units;
  for (const std::wstring& s : strings) units += s + L'\0';
  // An empty list is stored as this one terminator, which RegistryStrings reads back as an empty
  // list.
  units += L'\0';
  WriteRegistryValue(root, path, name, REG_MULTI_SZ, BytesOf(units));
}

void DeleteRegistryTree(HKEY root, const std::wstring& path) {
  RegDeleteTreeW(root, path.c_str());
}

}  // namespace bt
