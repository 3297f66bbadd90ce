#include "platform/win32/safe_file.h"

#include <windows.h>
// The system's own ReplaceFile is a macro that would rename ours.
#undef ReplaceFile

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "automation/automation_error.h"
#include "automation/quoted.h"
#include "platform/win32/com_owner.h"
#include "platform/win32/utf16.h"

namespace bt {
namespace {

void (*gPauseForTests)() = nullptr;

// The system's text for an error code, without its closing full stop and line break.
std::string Reason(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
  std::wstring reason = length > 0 ? std::wstring(text, length) : std::wstring();
  LocalFree(text);
  while (!reason.empty() && (reason.back() == L'\n' || reason.back() == L'\r' ||
                             reason.back() == L' ' || reason.back() == L'.')) {
    reason.pop_back();
  }
  if (reason.empty()) return "system error " + std::to_string(error);
  return WideToUtf8(reason);
}

[[noreturn]] void Fail(const std::string& path, DWORD error) {
  const int32_t number = error == ERROR_PATH_NOT_FOUND ? kErrPathNotFound : kErrPathFileAccess;
  throw AutomationError::WithDetail(number, Quoted(path) + ": " + Reason(error));
}

// What is at the target now.
struct Existing {
  bool exists = false;
  std::wstring file;     // the file a write lands in: links and junctions followed
  DWORD attributes = 0;  // the ones a replacement keeps
};

Existing Inspect(const std::string& path, const std::wstring& target) {
  Existing found;
  found.file = target;
  // No access asked for: this opens anything, a folder too, and follows links to their end.
  unique_hfile handle(CreateFileW(target.c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return found;
    Fail(path, error);
  }
  found.exists = true;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(handle.get()) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(handle.get(), &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    throw AutomationError::WithDetail(kErrPathFileAccess, Quoted(path) + ": not a regular file");
  }
  found.attributes = info.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                              FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  std::wstring final(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFinalPathNameByHandleW(handle.get(), final.data(), static_cast<DWORD>(final.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return found;  // the name as given then
    if (length < final.size()) {
      final.resize(length);
      found.file = final;
      return found;
    }
    final.resize(length + 1);
  }
}

// Everything up to the last separator ("C:\out\" of "C:\out\f.png"), or nothing.
std::wstring FolderPrefix(const std::wstring& file) {
  const size_t end = file.find_last_of(L"\\/:");
  return end == std::wstring::npos ? std::wstring() : file.substr(0, end + 1);
}

// A new file of a unique short name, removed again unless it was moved into place.
class TempFile {
 public:
  TempFile(const std::wstring& folder, DWORD attributes, const std::string& target) {
    static std::atomic<uint32_t> counter{0};
    for (int attempt = 0;; ++attempt) {
      const uint64_t mix = (uint64_t{GetCurrentProcessId()} << 32) ^
                           (GetTickCount64() * 0x9E3779B97F4A7C15ull) ^
                           (counter.fetch_add(1) * 0xC2B2AE3D27D4EB4Full);
      wchar_t name[32];
      std::swprintf(name, 32, L"~bt%08x.tmp", static_cast<unsigned>(mix ^ (mix >> 32)));
      name_ = folder + name;
      file_.reset(CreateFileW(name_.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | attributes, nullptr));
      if (file_) {
        // Deleted when its handle closes, even when the program is ended half way (Ctrl+C,
        // a closed console, a kill) until Write keeps it. Where the system cannot do this,
        // the destructor still removes the file on every other way out.
        deleteOnClose_ = SetDeleteOnClose(true);
        return;
      }
      const DWORD error = GetLastError();
      name_.clear();
      if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt >= 100) {
        Fail(target, error);
      }
    }
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    file_.reset();
    if (!name_.empty()) DeleteFileW(name_.c_str());
  }

  // Writes, flushes and closes; the error code of what failed, or 0.
  DWORD Write(const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      DWORD written = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
      if (!WriteFile(file_.get(), bytes.data() + done, chunk, &written, nullptr))
        return GetLastError();
      if (written == 0) return ERROR_WRITE_FAULT;
      done += written;
    }
    if (gPauseForTests != nullptr) gPauseForTests();
    if (!FlushFileBuffers(file_.get())) return GetLastError();
    if (deleteOnClose_ && !SetDeleteOnClose(false)) return GetLastError();
    deleteOnClose_ = false;
    // Closed here, not by the owner, because a failed close is a failed write.
    return CloseHandle(file_.release()) ? 0 : GetLastError();
  }

  DWORD MoveTo(const std::wstring& target) {
    if (!MoveFileExW(name_.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return GetLastError();
    }
    name_.clear();
    return 0;
  }

 private:
  bool SetDeleteOnClose(bool remove) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = remove ? TRUE : FALSE;
    return SetFileInformationByHandle(file_.get(), FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
  }

  std::wstring name_;
  unique_hfile file_;
  bool deleteOnClose_ = false;
};

}  // namespace

void SetReplaceFilePauseForTests(void (*pause)()) {
  gPauseForTests = pause;
}

void ReplaceFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  if (path.empty()) throw AutomationError::WithDetail(kErrPathNotFound, "\"\": no file name");
  const Existing existing = Inspect(path, Utf8ToWide(path));
  TempFile temp(FolderPrefix(existing.file), existing.attributes, path);
  if (const DWORD error = temp.Write(bytes); error != 0) Fail(path, error);
  if (const DWORD error = temp.MoveTo(existing.file); error != 0) Fail(path, error);
}

}  // namespace bt
