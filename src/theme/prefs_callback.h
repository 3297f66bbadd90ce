#pragma once
// PrefsCallback: gives a window the host's look. Reads the theme from the settings store,
// sets the window's BackColor, then walks its Controls and applies the rules by kind (and,
// for the push buttons, by tag) in an ignore-errors mode.

#include "automation/variant.h"
#include "theme/settings_store.h"

namespace bt {

// window: a Variant holding an object reference to the window to theme.
void PrefsCallback(const Variant& window, SettingsStore& store);

}  // namespace bt
