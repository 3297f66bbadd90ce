#include "platform/win32/registry.h"

#include <gtest/gtest.h>

namespace bt {
namespace {

// Values of each kind the program writes, read back; a list of strings that lost its last
// terminator, as another tool may leave it; and a removed key that reads as absent.
TEST(Registry, ValuesComeBackAsWrittenAndRemovedKeysReadAsAbsent) {
  const std::wstring key = L"Software\\bt_registry_test";
  const std::wstring below = key + L"\\Below";
  DeleteRegistryTree(HKEY_CURRENT_USER, key);
  WriteRegistryText(HKEY_CURRENT_USER, key, L"Text", L"Gr\u00f6\u00dfe");
  WriteRegistryStrings(HKEY_CURRENT_USER, below, nullptr, {L"log=a.txt", L"idle="});
  const wchar_t cut[] = {L'x', L'\0', L'y'};
  WriteRegistryValue(HKEY_CURRENT_USER, key, L"Cut", REG_MULTI_SZ,
                     {reinterpret_cast<const uint8_t*>(cut), sizeof cut});
  const auto read = [](const std::wstring& path, const wchar_t* name) {
    return ReadRegistryValue(HKEY_CURRENT_USER, path, name);
  };

  EXPECT_EQ(RegistryText(read(key, L"Text")), L"Gr\u00f6\u00dfe");
  EXPECT_EQ(RegistryStrings(read(below, nullptr)),
            (std::vector<std::wstring>{L"log=a.txt", L"idle="}));
  EXPECT_EQ(RegistryStrings(read(key, L"Cut")), (std::vector<std::wstring>{L"x", L"y"}));
  EXPECT_EQ(RegistryText(read(below, nullptr)), std::nullopt);   // not a single string
  EXPECT_EQ(RegistryStrings(read(key, L"Text")), std::nullopt);  // not a list
  EXPECT_FALSE(read(key, L"Missing"));

  DeleteRegistryTree(HKEY_CURRENT_USER, key);
  EXPECT_FALSE(read(below, nullptr));
  EXPECT_FALSE(read(key, L"Text"));
}

}  // namespace
}  // namespace bt
