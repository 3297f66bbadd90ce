/*
 * Runs RegistrySettingsStore against the real registry of the current user. The fixture writes
 * values under an application's key and notes the application's name, the tests look them up
 * through store_, and TearDown deletes what was written. One test asks the store directly, with a
 * table of lookups; the other lets a form read its theme through the same store, so the values
 * have to be written before the form is loaded.
 */
#include "platform/win32/registry_settings_store.h"

#include <gtest/gtest.h>

#include "host/startup.h"
#include "platform/win32/registry.h"
#include "platform/win32/utf16.h"
#include "platform/win32/wic_picture_io.h"
#include "support/fake_host.h"
#include "support/fake_text_renderer.h"
#include "theme/theme_settings.h"
#include "ui/form/form1.h"

namespace bt {
namespace {

// Values written as the host's settings are, under HKEY_CURRENT_USER; removed again at the end.
class RegistrySettings : public testing::Test {
 protected:
  // Also runs after a failed assertion, so a failing test leaves no values behind. A name is
  // listed once for each write, so later rounds for the same application meet a key that is
  // already gone.
  void TearDown() override {
    for (const std::string& app : apps_) {
      DeleteRegistryTree(HKEY_CURRENT_USER,
                         Utf8ToWide("Software\\VB and VBA Program Settings\\" + app));
    }
  }
  void Write(const std::string& app, const std::string& section, const std::string& key, DWORD type,
             const void* data, DWORD size) {
    // Noted before the write, so that an application whose write fails is still removed.
    apps_.push_back(app);
    WriteRegistryValue(HKEY_CURRENT_USER, Utf8ToWide(SettingsKeyPath(app, section)),
                       Utf8ToWide(key).c_str(), type, {static_cast<const uint8_t*>(data), size});
  }
  void WriteText(const std::string& app, const std::string& section, const std::string& key,
                 const std::wstring& text) {
    // The size is in bytes and counts the terminator: "255" takes (3 + 1) * 2 = 8 bytes, an empty
    // text 2.
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    Write(app, section, key, REG_SZ, text.c_str(), static_cast<DWORD>(bytes));
  }
  std::vector<std::string> apps_;
  RegistrySettingsStore store_;
};

TEST_F(RegistrySettings, ReadsTextAndTellsAbsentKeysSectionsAndApplications) {
  WriteText("bt_test_app", "Startup", "Shine_Color", L"255");
  WriteText("bt_test_app", "Startup", "Empty", L"");
  WriteText("bt_test_app", "Startup", "Text", L"Gr\u00f6\u00dfe 2.5");
  // A string stored without its terminator, and one with two.
  Write("bt_test_app", "Startup", "Unterminated", REG_SZ, L"12", 2 * sizeof(wchar_t));
  // The literal holds four characters, the written zero and the one the language adds, so all 8
  // bytes come from inside it.
  Write("bt_test_app", "Startup", "Doubled", REG_SZ, L"34\0", 4 * sizeof(wchar_t));
  // With all bits set, the number must come back signed, as -1 and not as 4294967295.
  const DWORD minusOne = 0xFFFFFFFF;
  Write("bt_test_app", "Startup", "Number", REG_DWORD, &minusOne, sizeof minusOne);
  const uint8_t bytes[] = {1, 2, 3};
  Write("bt_test_app", "Startup", "Binary", REG_BINARY, bytes, sizeof bytes);

  struct Case {
    const char* app;
    const char* section;
    const char* key;
    // No value means absent or not readable as text; an empty string is a value that was found.
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"bt_test_app", "Startup", "Shine_Color", "255"},
      {"BT_TEST_APP", "startup", "shine_color", "255"},  // the registry ignores letter case
      {"bt_test_app", "Startup", "Empty", ""},
      {"bt_test_app", "Startup", "Text",
       "Gr\xC3\xB6\xC3\x9F"
       "e 2.5"},
      {"bt_test_app", "Startup", "Unterminated", "12"},
      {"bt_test_app", "Startup", "Doubled", "34"},
      {"bt_test_app", "Startup", "Number", "-1"},
      {"bt_test_app", "Startup", "Binary", std::nullopt},
      {"bt_test_app", "Startup", "Missing", std::nullopt},
      {"bt_test_app", "Elsewhere", "Shine_Color", std::nullopt},
      {"bt_no_such_app", "Startup", "Shine_Color", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(store_.Find(c.app, c.section, c.key), c.expected)
        << c.app << "\\" << c.section << "\\" << c.key;
  }
}

class NoPictures : public PictureLoader {
 public:
  // Answers each request as a missing file, so the form loads without any picture from disk.
  Picture Load(const std::string&) override { throw AutomationError(kErrFileNotFound); }
};

TEST_F(RegistrySettings, TheWindowTakesTheHostsThemeAtLoad) {
  WriteText("pelmora", "Startup", "Borderless_Buttons", L"1");
  WriteText("pelmora", "Startup", "Button_Fill_Color", L"255");
  WriteText("pelmora", "Startup", "Shine_Color", L"65280.5");  // halves go to the even number

  auto host = std::make_shared<FakeHost>();
  host->SetBrush(6, 4);
  BrushStore store;
  store.Host = host;
  // The host is put into the store first, because FetchBrush is given nothing but the store.
  FetchBrush(store);
  FakeTextRenderer text;
  NoPictures pictures;
  auto form = std::make_shared<Form1>(store, text, pictures, store_);
  form->Load();
  EXPECT_TRUE(form->Button(1).Borderless());
  EXPECT_EQ(form->Button(1).BackColor(), 255);
  EXPECT_EQ(form->Button(3).Highlight(), 65280);
  // Keys the host did not write keep their defaults.
  EXPECT_EQ(form->Button(2).Shadow(), ThemeSettings{}.Shadow_Color);
}

}  // namespace
}  // namespace bt
