#pragma once
// The Linux platform's reports to the user: a line on standard error, and the same text in
// a message box when a display can be reached (and dialogs are wanted: scripts and tests
// running under a virtual display turn them off, since a modal box would wait for a click).
//
//   catch (const AutomationError& e) { ShowErrorReport(e); return 1; }
//     // stderr: "Run-time error '13': Type mismatch", plus an error box

#include <string>

#include "automation/automation_error.h"

namespace bt {

enum class Dialogs { kShow, kNone };

// "Run-time error 'N': description".
void ShowErrorReport(const AutomationError& error, Dialogs dialogs = Dialogs::kShow);
// A message for the user (the stand-in host's pel_messagebox): text on stderr, then a box.
void ShowMessage(const std::string& title, const std::string& text,
                 Dialogs dialogs = Dialogs::kShow);

}  // namespace bt
