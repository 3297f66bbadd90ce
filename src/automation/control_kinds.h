#pragma once
// Control kinds, told apart by the interface a control supports, and the contracts of the
// two in-house controls.
//
// The platform kinds carry the identifiers of the platform's own control library. The push
// button and the slider are our own controls; their interface identifiers are ours.

#include "automation/dispatch.h"
#include "automation/guid.h"

namespace bt::kinds {

inline const Guid kCheckBox = Guid::FromString("{33AD4EF9-6699-11CF-B70C-00AA0060D393}");
inline const Guid kFrame = Guid::FromString("{33AD4EE9-6699-11CF-B70C-00AA0060D393}");
inline const Guid kTextBox = Guid::FromString("{33AD4EE1-6699-11CF-B70C-00AA0060D393}");
inline const Guid kComboBox = Guid::FromString("{33AD4F09-6699-11CF-B70C-00AA0060D393}");
inline const Guid kLabel = Guid::FromString("{33AD4ED9-6699-11CF-B70C-00AA0060D393}");
inline const Guid kListBox = Guid::FromString("{33AD4F11-6699-11CF-B70C-00AA0060D393}");
// The list of a folder's files, themed as a list box.
inline const Guid kFileListBox = Guid::FromString("{33AD4F61-6699-11CF-B70C-00AA0060D393}");

// kv_button_controll.kv_button: push button with Caption, Picture, BackColor, Highlight,
// Shadow, Gradient (double), Borderless (boolean), Tag (text), Refresh and a Click event.
inline const Guid kKvButton = Guid::FromString("{6E3B1A52-4C1D-4F0B-9A57-2B8D0C4E7A11}");
// kvHprop.HProp: slider with an integer value, BackColor, ForeColor, Highlight, Shadow,
// Refresh, and Change and Scroll events.
inline const Guid kHProp = Guid::FromString("{6E3B1A53-4C1D-4F0B-9A57-2B8D0C4E7A11}");

// The slider's current value is read by this dispatch identifier, with no arguments.
inline constexpr DispId kHPropValueDispId = 0x68030005;

}  // namespace bt::kinds
