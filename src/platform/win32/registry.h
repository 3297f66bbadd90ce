#pragma once
// The registry, value by value: the key's owner, reads that tell an absent value from a stored
// one, writes that make the keys on the way, and the removal of a key with all below it.
//
//   WriteRegistryText(HKEY_CURRENT_USER, L"Software\\Classes\\My.App", nullptr, L"My app");
//   RegistryText(ReadRegistryValue(HKEY_CURRENT_USER, L"Software\\Classes\\My.App", nullptr));
//                           // L"My app"; nothing had the key or the value been absent
//   DeleteRegistryTree(HKEY_CURRENT_USER, L"Software\\Classes\\My.App");
//
// A value name of nullptr is the key's default value. A failed write throws AutomationError
// naming the key; a read that fails gives nothing, as an absent value does.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/win32/com_owner.h"

namespace bt {

struct HkeyTraits {
  static HKEY Empty() { return nullptr; }
  static void Close(HKEY k) {
    if (k) RegCloseKey(k);
  }
  static bool IsSet(HKEY k) { return k != nullptr; }
};
using unique_hkey = unique_owner<HKEY, HkeyTraits>;

// A value as stored: its type (REG_SZ, REG_DWORD, ...) and its bytes.
struct RegistryValue {
  DWORD type = REG_NONE;
  std::vector<uint8_t> bytes;
};

std::optional<RegistryValue> ReadRegistryValue(HKEY root, const std::wstring& path,
                                               const wchar_t* name);

// A REG_SZ or REG_EXPAND_SZ value's text (unexpanded) up to its first terminator: a stored
// string need not end in one, or may carry several. Nothing for any other type, and nothing
// for no value.
std::optional<std::wstring> RegistryText(const std::optional<RegistryValue>& value);
// A REG_MULTI_SZ value's strings, up to the empty one that ends the list. Nothing for any
// other type, and nothing for no value.
std::optional<std::vector<std::wstring>> RegistryStrings(const std::optional<RegistryValue>& value);

void WriteRegistryValue(HKEY root, const std::wstring& path, const wchar_t* name, DWORD type,
                        std::span<const uint8_t> bytes);
// REG_SZ, with its terminator.
void WriteRegistryText(HKEY root, const std::wstring& path, const wchar_t* name,
                       const std::wstring& text);
// REG_MULTI_SZ: each string with its terminator, and the empty string that ends the list (so
// an empty string among them would end it early).
void WriteRegistryStrings(HKEY root, const std::wstring& path, const wchar_t* name,
                          const std::vector<std::wstring>& strings);

// The key and everything below it; a key that is not there is no failure.
void DeleteRegistryTree(HKEY root, const std::wstring& path);

}  // namespace bt
