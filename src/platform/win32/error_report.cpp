#include "platform/win32/error_report.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/win32/utf16.h"

namespace bt {

void ShowErrorReport(const std::string& text, ErrorBox box) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
  const char* mode = std::getenv("BT_ERROR_REPORT");
  if (box == ErrorBox::kNone || (mode && std::strcmp(mode, "stderr") == 0)) return;
  MessageBoxW(nullptr, Utf8ToWide(text).c_str(), L"Brush transparency",
              MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

}  // namespace bt

namespace bt {

bool StandardErrorRedirected() {
  HANDLE error = GetStdHandle(STD_ERROR_HANDLE);  // not ours to close
  if (error == nullptr || error == INVALID_HANDLE_VALUE) return false;
  const DWORD type = GetFileType(error);
  return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
}

}  // namespace bt
