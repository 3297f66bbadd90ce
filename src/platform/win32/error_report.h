#pragma once
// The platform's error report: a message box with the report's text ("Run-time error '13':
// Type mismatch"), also written to standard error. With BT_ERROR_REPORT=stderr in the
// environment only the latter, so that unattended runs (tests under Wine) never wait on a box.

#include <string>

namespace bt {

void ShowErrorReport(const std::string& text);

}  // namespace bt
