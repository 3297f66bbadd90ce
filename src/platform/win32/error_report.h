#pragma once
// The platform's error report: a message box with the report's text ("Run-time error '13':
// Type mismatch"), also written to standard error. With BT_ERROR_REPORT=stderr in the
// environment, or ErrorBox::kNone, only the latter, so that unattended runs (tests under Wine,
// scripts) never wait on a box.

#include <string>

namespace bt {

enum class ErrorBox { kShow, kNone };

void ShowErrorReport(const std::string& text, ErrorBox box = ErrorBox::kShow);

// Whether this process's standard error leads to a file or a pipe, where a script reads it.
bool StandardErrorRedirected();

}  // namespace bt
