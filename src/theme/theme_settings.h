#pragma once
// ThemeSettings: the host's colours and border choices, read from the settings store under
// application "pelmora", section "Startup".
//
// Colours are ColorRef numbers (red + green * 256 + blue * 65536) and reach the controls
// exactly as stored: no bits are masked and no range is checked, so -1 or 0x7F000000 pass
// through. The two border fields are flags whose meaning the rules decide.
//
//   ThemeSettings theme = ReadThemeSettings(store);  // throws on a value that is no number
//
// Every stored text converts by ToInt32's rules: a fraction rounds half to even ("2.5" is 2,
// "3.5" is 4), text that is no number (empty text too) is error 13, a number outside the
// 32-bit range is error 6. An absent key gives its default. A conversion error keeps its
// number and names the key and the value: `Type mismatch: setting Startup\Shine_Color is
// "abc"`.

#include <array>
#include <cstdint>

#include "theme/settings_store.h"

namespace bt {

// The window's background, and that of check boxes and frames. Never read from the store,
// although it equals Scroll_Fill_Color's default (143, 149, 158).
inline constexpr int32_t BackdropColor = 10392975;

inline constexpr char kThemeApp[] = "pelmora";
inline constexpr char kThemeSection[] = "Startup";

// Field names are the keys' own; the initialisers are the defaults.
struct ThemeSettings {
  int32_t Shine_Color = 14737632;            // 224, 224, 224
  int32_t Shadow_Color = 2105376;            // 32, 32, 32
  int32_t Button_Fill_Color = 12632256;      // 192, 192, 192
  int32_t Scroll_Fill_Color = 10392975;      // 143, 149, 158
  int32_t Scroll_Bar_Color = 16777215;       // 255, 255, 255
  int32_t Textbox_Fill_Color = 6706517;      // 85, 85, 102
  int32_t Textbox_Text_Color = 8974079;      // 255, 238, 136
  int32_t Special_Tool_Color = 12697289;     // 201, 190, 193
  int32_t Special_Setting_Color = 12961206;  // 182, 197, 197
  int32_t Special_Action_Color = 11911101;   // 189, 191, 181
  int32_t Borderless_Buttons = 0;
  int32_t Borderless_Scrollers = 0;

  bool operator==(const ThemeSettings&) const = default;
};

// One key of the theme: its name, its field and the default as the text the store hands
// back for an absent key.
struct ThemeKey {
  const char* name;
  int32_t ThemeSettings::*field;
  const char* defaultText;
};

// The keys in the order they are read.
extern const std::array<ThemeKey, 12> kThemeKeys;

ThemeSettings ReadThemeSettings(SettingsStore& store);

}  // namespace bt
