#include "theme/prefs_callback.h"

#include <string_view>

#include "automation/automation_error.h"
#include "automation/control_kinds.h"
#include "automation/conversions.h"
#include "automation/dispatch.h"
#include "theme/theme_settings.h"

namespace bt {

namespace {

// The ignore-errors mode of the walk over the controls. An action that raises is skipped
// as if it had completed; a test that raises counts as passed, so what it guards follows.
template <typename Action>
void Skip(Action&& action) {
  try {
    action();
  } catch (const AutomationError&) {
  }
}

template <typename Test>
bool Passes(Test&& test) {
  try {
    return test();
  } catch (const AutomationError&) {
    return true;
  }
}

// Applies the rules to one control at a time. Every test and every property access looks
// the control up again as Controls(i): a collection may hand out a fresh object on each
// look-up, and a control that fails one look-up must not poison the steps after it.
class ControlRules {
 public:
  ControlRules(Dispatch& window, const ThemeSettings& theme) : window_(window), theme_(theme) {}

  void Apply(int16_t i) const {
    if (Passes([&] {
          // Both kind tests are made, whatever the first one answers.
          const bool checkBox = Is(i, kinds::kCheckBox);
          const bool frame = Is(i, kinds::kFrame);
          return checkBox || frame;
        })) {
      Set(i, "BackColor", BackdropColor);
      return;
    }
    if (Passes([&] { return Is(i, kinds::kTextBox); }) ||
        // Reached only when the text-box test did not pass: the same two settings.
        Passes([&] { return Is(i, kinds::kComboBox); })) {
      Set(i, "BackColor", theme_.Textbox_Fill_Color);
      Set(i, "ForeColor", theme_.Textbox_Text_Color);
      return;
    }
    if (Passes([&] { return Is(i, kinds::kLabel); })) {
      // A label is windowless with a transparent background: its caption ("Softness") lies
      // on the window's backdrop (143, 149, 158) or on the host's wallpaper tiled over it.
      // The theme's own foreground for a fill of exactly that colour is the slider's bar
      // colour (Scroll_Fill_Color defaults to the backdrop, Scroll_Bar_Color to white), and
      // the caption sits beside that slider; taking the same colour keeps it readable on the
      // backdrop and, being the host's choice, in step with a themed wallpaper. A label left
      // at 0 would be black on a dark wallpaper.
      Set(i, "ForeColor", theme_.Scroll_Bar_Color);
    }
    if (Passes([&] { return Is(i, kinds::kKvButton); }) &&
        Passes([&] { return !TagIs(i, "Color"); })) {
      ButtonRule(i);
      return;
    }
    if (Passes([&] { return Is(i, kinds::kHProp); })) {
      SliderRule(i);
      return;
    }
    if (Passes([&] { return Is(i, kinds::kFileListBox); }) ||
        Passes([&] { return Is(i, kinds::kListBox); })) {
      Set(i, "ForeColor", theme_.Textbox_Text_Color);
      Set(i, "BackColor", theme_.Textbox_Fill_Color);
    }
  }

 private:
  DispatchPtr Control(int16_t i) const {
    return ToObject(Get(window_, "Controls", {Variant::Int16(i)}));
  }
  bool Is(int16_t i, const Guid& kind) const { return Control(i)->SupportsInterface(kind); }
  bool TagIs(int16_t i, std::string_view tag) const {
    return ToText(Get(*Control(i), "Tag")) == tag;  // exact, letter case included
  }
  void Set(int16_t i, std::string_view property, const Variant& value) const {
    Skip([&] { Put(*Control(i), property, value); });
  }
  void Set(int16_t i, std::string_view property, int32_t colour) const {
    Set(i, property, Variant::Int32(colour));
  }
  void Refresh(int16_t i) const {
    Skip([&] { Call(*Control(i), "Refresh"); });
  }

  // A tagged button first gets the plain look and then its own; all three tag tests are
  // made, each reading Tag anew.
  void ButtonRule(int16_t i) const {
    Set(i, "Highlight", theme_.Shine_Color);
    Set(i, "Shadow", theme_.Shadow_Color);
    Set(i, "BackColor", theme_.Button_Fill_Color);
    Set(i, "Gradient", Variant::Double(kPlainGradient));
    if (Passes([&] { return TagIs(i, "Setting"); })) {
      Set(i, "BackColor", theme_.Special_Setting_Color);
      Set(i, "Gradient", Variant::Double(kTaggedGradient));
    }
    if (Passes([&] { return TagIs(i, "Action"); })) {
      Set(i, "BackColor", theme_.Special_Action_Color);
      Set(i, "Gradient", Variant::Double(kTaggedGradient));
    }
    if (Passes([&] { return TagIs(i, "Tool"); })) {
      Set(i, "BackColor", theme_.Special_Tool_Color);
      Set(i, "Gradient", Variant::Double(kTaggedGradient));
    }
    // Only exactly 1 means borderless. A failure setting true goes on to Refresh; it does
    // not fall back to false.
    Set(i, "Borderless", Variant::Bool(theme_.Borderless_Buttons == 1));
    Refresh(i);
  }

  // With Borderless_Scrollers set (any value but 0, -1 included) the slider's bevel takes
  // its fill colour and so disappears.
  void SliderRule(int16_t i) const {
    Set(i, "BackColor", theme_.Scroll_Fill_Color);
    Set(i, "ForeColor", theme_.Scroll_Bar_Color);
    if (theme_.Borderless_Scrollers == 0) {
      Set(i, "Highlight", theme_.Shine_Color);
      Set(i, "Shadow", theme_.Shadow_Color);
    } else {
      Set(i, "Highlight", theme_.Scroll_Fill_Color);
      Set(i, "Shadow", theme_.Scroll_Fill_Color);
    }
    Refresh(i);
  }

  static constexpr double kPlainGradient = 1.2;
  static constexpr double kTaggedGradient = 1.3;

  Dispatch& window_;
  const ThemeSettings& theme_;
};

}  // namespace

void PrefsCallback(const Variant& window, SettingsStore& store) {
  // Errors here, in the reads and in the window's own background, reach the caller: nothing
  // is applied when the theme cannot be read.
  const ThemeSettings theme = ReadThemeSettings(store);
  Put(*ToObject(window), "BackColor", Variant::Int32(BackdropColor));

  // From here on no error leaves the routine.
  DispatchPtr form;
  Skip([&] { form = ToObject(window); });
  if (!form) return;

  // The count is read once. Without a readable count there is nothing to walk.
  int16_t last = -1;
  try {
    const Variant count = Get(*ToObject(Get(*form, "Controls")), "Count");
    last = ToInt16(Variant::Double(ToDouble(count) - 1));
  } catch (const AutomationError&) {
    return;
  }

  // The index travels as a 16-bit integer; the loop itself counts wider so that a last
  // index of 32767 cannot overflow the counter.
  const ControlRules rules(*form, theme);
  for (int32_t i = 0; i <= last; ++i) rules.Apply(static_cast<int16_t>(i));
}

}  // namespace bt
