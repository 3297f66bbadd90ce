#include "theme/ini_settings.h"

#include <gtest/gtest.h>

#include "automation/automation_error.h"
#include "support/case_names.h"

namespace bt {
namespace {

using test::PrintTo;  // NOLINT(misc-unused-using-decls): GoogleTest finds it by argument lookup

TEST(IniSettingsTest, SectionsKeysCommentsAndBlanks) {
  const IniSettings ini = IniSettings::Parse(
      "\xEF\xBB\xBF; written by the host\r\n"
      "\r\n"
      "# another comment\n"
      "  [ Startup ]  \n"
      "Shine_Color=14737632\n"
      "  shadow_color  =  2105376  \n"
      "Empty=\n"
      "Blanks=   \n"
      "Formula=a=b\n"
      "Inline=5 ; not a comment\n"
      "Quoted=\"7\"\n"
      "Twice=1\n"
      "TWICE=2\n"
      "[Other]\n"
      "Shine_Color=1\n"
      "\tTabbed\t=\t3",
      "theme.ini");
  struct Case {
    const char* section;
    const char* key;
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {"Startup", "Shine_Color", "14737632"},
      {"STARTUP", "SHINE_COLOR", "14737632"},
      {"startup", "Shadow_Color", "2105376"},
      {"Startup", "Empty", ""},
      {"Startup", "Blanks", ""},
      {"Startup", "Formula", "a=b"},
      {"Startup", "Inline", "5 ; not a comment"},
      {"Startup", "Quoted", "\"7\""},
      {"Startup", "Twice", "2"},
      {"Other", "Shine_Color", "1"},
      {"Other", "Tabbed", "3"},
      {"Startup", "Tabbed", std::nullopt},
      {"Startup", "Absent", std::nullopt},
      {"Missing", "Shine_Color", std::nullopt},
      {"Startup", "; written by the host", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ini.Find(c.section, c.key), c.value) << c.section << "\\" << c.key;
  }
}

TEST(IniSettingsTest, EmptyTextHoldsNothing) {
  EXPECT_EQ(IniSettings::Parse("", "f").Find("Startup", "Shine_Color"), std::nullopt);
  EXPECT_EQ(IniSettings::Parse("\n; only a comment\n\n", "f").Find("Startup", "x"), std::nullopt);
}

struct MalformedCase {
  const char* name;
  const char* text;
  const char* description;
};

class IniMalformedTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(IniMalformedTest, NamesTheFileAndTheLine) {
  try {
    IniSettings::Parse(GetParam().text, "/home/u/.config/pelmora/settings.ini");
    FAIL() << "expected an error";
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.Number(), kErrInvalidCall);
    EXPECT_EQ(e.Description(), GetParam().description);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, IniMalformedTest,
    ::testing::Values(
        MalformedCase{"NoEqualsSign", "[Startup]\n; fine\nShine_Color 14737632\n",
                      "settings file \"/home/u/.config/pelmora/settings.ini\", line 3: expected "
                      "Key=Value"},
        MalformedCase{
            "UnclosedSection", "[Startup\nShine_Color=1\n",
            "settings file \"/home/u/.config/pelmora/settings.ini\", line 1: unterminated "
            "section header, expected [Section]"},
        MalformedCase{
            "CommentAfterSection", "\r\n[Startup] ; theme\r\n",
            "settings file \"/home/u/.config/pelmora/settings.ini\", line 2: unterminated "
            "section header, expected [Section]"},
        MalformedCase{"KeyBeforeSection", "\n\nShine_Color=1\n[Startup]\n",
                      "settings file \"/home/u/.config/pelmora/settings.ini\", line 3: Key=Value "
                      "before any [Section]"},
        MalformedCase{"EmptyKey", "[Startup]\n=5\n",
                      "settings file \"/home/u/.config/pelmora/settings.ini\", line 2: empty key "
                      "before '='"},
        MalformedCase{"EmptySectionName", "[ ]\n",
                      "settings file \"/home/u/.config/pelmora/settings.ini\", line 1: empty "
                      "section name"},
        MalformedCase{
            "BracketAtTheEnd", "[Startup]\nA=1\n[",
            "settings file \"/home/u/.config/pelmora/settings.ini\", line 3: unterminated "
            "section header, expected [Section]"}),
    test::CaseName());

}  // namespace
}  // namespace bt
