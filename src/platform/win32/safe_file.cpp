#include "platform/win32/safe_file.h"

#include <windows.h>

#include <algorithm>

#include "automation/automation_error.h"
#include "platform/win32/com_variant.h"
#include "platform/win32/utf16.h"

namespace bt {
namespace {


[[noreturn]] void ThrowLastError(const std::string& path) {
  throw AutomationError(kErrPathFileAccess,
                        "Path/File access error: " + path + " (" +
                            ErrorFromHresult(HRESULT_FROM_WIN32(GetLastError())).Description() +
                            ")");
}

// A temporary file that is removed unless it was moved into place.
struct TempFile {
  std::wstring name;
  bool kept = false;
  ~TempFile() {
    if (!kept) DeleteFileW(name.c_str());
  }
};

}  // namespace

void ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::wstring target = Utf8ToWide(path);
  TempFile temp{target + L".tmp"};
  HANDLE file = CreateFileW(temp.name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) ThrowLastError(path);
  size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
    ok = WriteFile(file, bytes.data() + done, chunk, &written, nullptr) && written > 0;
    done += written;
  }
  ok = ok && FlushFileBuffers(file);
  const DWORD error = GetLastError();
  CloseHandle(file);
  if (!ok) {
    SetLastError(error);
    ThrowLastError(path);
  }
  if (!MoveFileExW(temp.name.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    ThrowLastError(path);
  }
  temp.kept = true;
}

}  // namespace bt
