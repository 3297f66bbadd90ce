#include "theme/theme_settings.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "automation/automation_error.h"
#include "support/case_names.h"

namespace bt {
namespace {

using test::PrintTo;  // NOLINT(misc-unused-using-decls): GoogleTest finds it by argument lookup

// Records every lookup, to see the order and the address of the reads.
class RecordingStore : public MemorySettingsStore {
 public:
  std::vector<std::string> reads;
  std::optional<std::string> Find(const std::string& app, const std::string& section,
                                  const std::string& key) override {
    reads.push_back(app + "/" + section + "/" + key);
    return MemorySettingsStore::Find(app, section, key);
  }
};

TEST(ThemeSettingsTest, EmptyStoreGivesEveryDefaultReadInOrder) {
  RecordingStore store;
  const ThemeSettings t = ReadThemeSettings(store);
  const int32_t got[] = {t.Shine_Color,          t.Shadow_Color,       t.Button_Fill_Color,
                         t.Scroll_Fill_Color,    t.Scroll_Bar_Color,   t.Textbox_Fill_Color,
                         t.Textbox_Text_Color,   t.Special_Tool_Color, t.Special_Setting_Color,
                         t.Special_Action_Color, t.Borderless_Buttons, t.Borderless_Scrollers};
  const int32_t want[] = {14737632, 2105376,  12632256, 10392975, 16777215, 6706517,
                          8974079,  12697289, 12961206, 11911101, 0,        0};
  EXPECT_TRUE(std::equal(std::begin(got), std::end(got), std::begin(want)));
  EXPECT_EQ(store.reads,
            (std::vector<std::string>{
                "pelmora/Startup/Shine_Color", "pelmora/Startup/Shadow_Color",
                "pelmora/Startup/Button_Fill_Color", "pelmora/Startup/Scroll_Fill_Color",
                "pelmora/Startup/Scroll_Bar_Color", "pelmora/Startup/Textbox_Fill_Color",
                "pelmora/Startup/Textbox_Text_Color", "pelmora/Startup/Special_Tool_Color",
                "pelmora/Startup/Special_Setting_Color", "pelmora/Startup/Special_Action_Color",
                "pelmora/Startup/Borderless_Buttons", "pelmora/Startup/Borderless_Scrollers"}));
  EXPECT_EQ(BackdropColor, 143 + 149 * 256 + 158 * 65536);
}

TEST(ThemeSettingsTest, OtherApplicationsAndSectionsAreNotRead) {
  MemorySettingsStore store;
  store.Set("other", "Startup", "Shine_Color", "1");
  store.Set("pelmora", "Colors", "Shine_Color", "2");
  EXPECT_EQ(ReadThemeSettings(store), ThemeSettings{});
}

struct ValueCase {
  const char* name;
  const char* key;
  const char* text;
  int32_t value;  // when no error
  int32_t error;  // 0 for none
};

class ThemeValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ThemeValueTest, StoredTextConvertsByTheNumericRules) {
  const ValueCase& c = GetParam();
  MemorySettingsStore store;
  store.Set("pelmora", "Startup", c.key, c.text);
  if (c.error == 0) {
    const ThemeSettings t = ReadThemeSettings(store);
    const auto key = std::find_if(kThemeKeys.begin(), kThemeKeys.end(),
                                  [&](const ThemeKey& k) { return std::string(k.name) == c.key; });
    ASSERT_NE(key, kThemeKeys.end());
    EXPECT_EQ(t.*key->field, c.value);
    // Nothing else moved from its default.
    ThemeSettings expected;
    expected.*key->field = c.value;
    EXPECT_EQ(t, expected);
    return;
  }
  try {
    ReadThemeSettings(store);
    FAIL() << "expected error " << c.error;
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.Number(), c.error);
    EXPECT_EQ(e.Description(), StandardDescription(c.error) + ": setting Startup\\" + c.key +
                                   " is \"" + c.text + "\"");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Values, ThemeValueTest,
    ::testing::Values(ValueCase{"One", "Borderless_Buttons", "1", 1, 0},
                      ValueCase{"MinusOne", "Borderless_Buttons", "-1", -1, 0},
                      ValueCase{"Two", "Borderless_Scrollers", "2", 2, 0},
                      ValueCase{"HalfDown", "Borderless_Buttons", "2.5", 2, 0},
                      ValueCase{"HalfUp", "Borderless_Buttons", "3.5", 4, 0},
                      ValueCase{"NegativeHalf", "Borderless_Scrollers", "-2.5", -2, 0},
                      ValueCase{"BlankPadded", "Borderless_Buttons", " 7 ", 7, 0},
                      // Border flags are 32-bit fields too.
                      ValueCase{"FlagPast16Bits", "Borderless_Scrollers", "100000", 100000, 0},
                      // Colours pass unmasked, negative or beyond 24 bits.
                      ValueCase{"NegativeColour", "Shine_Color", "-1", -1, 0},
                      ValueCase{"LargestColour", "Shadow_Color", "2147483647", 2147483647, 0},
                      ValueCase{"SmallestColour", "Shadow_Color", "-2147483648", INT32_MIN, 0},
                      ValueCase{"ColourPast24Bits", "Textbox_Text_Color", "16777216", 16777216, 0},
                      ValueCase{"Empty", "Shine_Color", "", 0, kErrTypeMismatch},
                      ValueCase{"Letters", "Shine_Color", "abc", 0, kErrTypeMismatch},
                      ValueCase{"TrueAsText", "Borderless_Buttons", "true", 0, kErrTypeMismatch},
                      ValueCase{"HexPrefix", "Special_Action_Color", "0x10", 0, kErrTypeMismatch},
                      ValueCase{"Unsigned32", "Scroll_Fill_Color", "4294967295", 0, kErrOverflow},
                      ValueCase{"PastLargest", "Scroll_Fill_Color", "2147483648", 0, kErrOverflow},
                      ValueCase{"HalfPastLargest", "Borderless_Scrollers", "2147483647.5", 0,
                                kErrOverflow}),
    test::CaseName());

TEST(ThemeSettingsTest, FirstBadValueInReadingOrderIsReported) {
  MemorySettingsStore store;
  store.Set("pelmora", "Startup", "Borderless_Scrollers", "x");
  store.Set("pelmora", "Startup", "Shadow_Color", "99999999999");
  try {
    ReadThemeSettings(store);
    FAIL();
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.Number(), kErrOverflow);
    EXPECT_EQ(e.Description(), "Overflow: setting Startup\\Shadow_Color is \"99999999999\"");
  }
}

TEST(GetSettingTest, StoredTextOrTheDefault) {
  MemorySettingsStore store;
  store.Set("pelmora", "Startup", "Empty", "");
  store.Set("pelmora", "Startup", "Some", " 12 ");
  EXPECT_EQ(GetSetting(store, "pelmora", "Startup", "Some", "0"), " 12 ");
  EXPECT_EQ(GetSetting(store, "pelmora", "Startup", "Empty", "5"), "");
  EXPECT_EQ(GetSetting(store, "pelmora", "Startup", "Absent", "5"), "5");
  EXPECT_EQ(GetSetting(store, "pelmora", "Other", "Some", "6"), "6");
  EXPECT_EQ(GetSetting(store, "other", "Startup", "Some", "7"), "7");
}

}  // namespace
}  // namespace bt
