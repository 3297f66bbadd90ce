/*
 * Fills a ThemeSettings by walking one table that ties each key name to a member pointer and a
 * default text, so stored and default values take the same path through lookup and integer
 * conversion. The first value that fails to convert ends the read with an exception, and the
 * partly filled theme is lost with it. A further setting needs a field, a table row and a larger
 * array size in both declarations.
 */
#include "theme/theme_settings.h"

#include <string>

#include "automation/automation_error.h"
#include "automation/conversions.h"
#include "automation/quoted.h"

namespace bt {

// The border defaults are a 16-bit 0, which reads back as the text "0" like any other.
const std::array<ThemeKey, 12> kThemeKeys = {{
    {"Shine_Color", &ThemeSettings::Shine_Color, "14737632"},
    {"Shadow_Color", &ThemeSettings::Shadow_Color, "2105376"},
    {"Button_Fill_Color", &ThemeSettings::Button_Fill_Color, "12632256"},
    {"Scroll_Fill_Color", &ThemeSettings::Scroll_Fill_Color, "10392975"},
    {"Scroll_Bar_Color", &ThemeSettings::Scroll_Bar_Color, "16777215"},
    {"Textbox_Fill_Color", &ThemeSettings::Textbox_Fill_Color, "6706517"},
    {"Textbox_Text_Color", &ThemeSettings::Textbox_Text_Color, "8974079"},
    {"Special_Tool_Color", &ThemeSettings::Special_Tool_Color, "12697289"},
    {"Special_Setting_Color", &ThemeSettings::Special_Setting_Color, "12961206"},
    {"Special_Action_Color", &ThemeSettings::Special_Action_Color, "11911101"},
    {"Borderless_Buttons", &ThemeSettings::Borderless_Buttons, "0"},
    {"Borderless_Scrollers", &ThemeSettings::Borderless_Scrollers, "0"},
}};

ThemeSettings ReadThemeSettings(SettingsStore& store) {
  ThemeSettings theme;
  for (const ThemeKey& key : kThemeKeys) {
    const std::string text = GetSetting(store, kThemeApp, kThemeSection, key.name, key.defaultText);
    try {
      // The row's member pointer selects the field to write: with Shine_Color absent, the text
      // "14737632" lands in theme.Shine_Color as an integer.
      theme.*key.field = ToInt32(Variant::Text(text));
    } catch (const AutomationError& e) {
      // The bare "Type mismatch" would leave the user guessing which of twelve values is bad.
      throw AutomationError(e.Number(), StandardDescription(e.Number()) + ": setting " +
                                            kThemeSection + "\\" + key.name + " is " +
                                            Quoted(text));
    }
  }
  return theme;
}

}  // namespace bt
