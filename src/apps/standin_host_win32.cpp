// StandinHost.exe: the host's stand-in as a COM local server, registered under the host's
// programmatic identifier, so that the plug-in runs and is tested without the host.
//
//   StandinHost.exe /regserver [/allusers] [/force] [options]   register
//   StandinHost.exe /unregserver [/allusers]                    remove the registration
//   StandinHost.exe /version                                    the version (also --version)
//   StandinHost.exe /?                                          the options (also /help)
//   StandinHost.exe [options] -Embedding                        how COM starts it
// Registration is per user (HKEY_CURRENT_USER\Software\Classes); with /allusers it goes to
// the machine's classes instead, which is where Wine's COM looks. It refuses to take the
// identifier over from another server unless /force is given.
//
// The registered command line is the program alone: Wine starts a local server only when
// that line fits 260 characters. The options given at registration are kept beside it, in
// CLSID\{...}\Options (REG_MULTI_SZ of "name=value"), and apply when COM starts the server;
// the command line wins over them and they win over the environment.
//
// Options (see standin_options.h for the parsing; environment variable on the right):
//   /brush FILE      the brush: a picture (PNG, BMP, GIF, JPEG), a GIMP     BT_STANDIN_BRUSH
//                    brush (.gbr) or a brush of a GIMP pipe (.gih, /cell)
//   /save FILE       written whenever the plug-in changes the brush, in    BT_STANDIN_SAVE
//                    the format its name gives (standin/brush_file.h)
//   /wallpaper FILE  the name Pel_WallpaperFilename answers                BT_STANDIN_WALLPAPER
//   /log FILE        every call, one per line, as it happens              BT_STANDIN_LOG
//   /idle SECONDS    end after this long without an object given out (600) BT_STANDIN_IDLE
//   /ping SECONDS    how often a window handed over is checked (30)       BT_STANDIN_PING
//   /cell N          which brush of a .gih /brush, from 0 (0)
//   /quiet           pel_messagebox texts go to the log only, not to a message box
// Without a brush the stand-in has none (width 0), and the plug-in says "No brush".
//
// The server ends when its last client lets go of its last object. A client that died
// never lets go, and Wine does not always tell: so while no object is out the idle time
// counts, and while the plug-in's window is held a cheap call on it (GetTypeInfoCount) every
// ping period shows whether the plug-in still runs.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/standin_options.h"
#include "apps/version_text.h"
#include "automation/automation_error.h"
#include "formats/brush_file.h"
#include "host/brush_store.h"
#include "platform/win32/com_client.h"
#include "platform/win32/com_local_server.h"
#include "platform/win32/com_owner.h"
#include "platform/win32/error_report.h"
#include "platform/win32/safe_file.h"
#include "platform/win32/utf16.h"
#include "platform/win32/wic_picture_io.h"
#include "standin/standin_host.h"

namespace {

// The stand-in's own class identifier.
constexpr GUID kStandinClsid = {
    0x4b1e9c3a, 0x7d2f, 0x4e61, {0x9a, 0x85, 0x3c, 0x0f, 0x6b, 0x2d, 0x1e, 0x47}};
constexpr UINT kTickMs = 250;

// --- the registry ------------------------------------------------------------------------

std::wstring ClsidText() {
  wchar_t text[40] = {};
  StringFromGUID2(kStandinClsid, text, 40);
  return text;
}

const std::wstring kClasses = L"Software\\Classes\\";
std::wstring ClassKey() {
  return kClasses + L"CLSID\\" + ClsidText();
}
std::wstring ProgIdClsidKey() {
  return kClasses + bt::Utf8ToWide(bt::kHostProgId) + L"\\CLSID";
}
std::wstring OptionsKey() {
  return ClassKey() + L"\\Options";
}

HKEY RootFor(bool allUsers) {
  return allUsers ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// A value's data as UTF-16 code units (terminators included), or nothing when the key or the
// value is absent or of another type.
std::optional<std::wstring> ReadValue(HKEY root, const std::wstring& path, DWORD type) {
  bt::unique_hkey key;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  DWORD found = 0, bytes = 0;
  if (RegQueryValueExW(key.get(), nullptr, nullptr, &found, nullptr, &bytes) != ERROR_SUCCESS ||
      found != type) {
    return std::nullopt;
  }
  std::wstring data(bytes / sizeof(wchar_t) + 1, L'\0');
  if (RegQueryValueExW(key.get(), nullptr, nullptr, &found, reinterpret_cast<BYTE*>(data.data()),
                       &bytes) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  data.resize(bytes / sizeof(wchar_t));
  return data;
}

std::string ReadText(HKEY root, const std::wstring& path) {
  std::optional<std::wstring> data = ReadValue(root, path, REG_SZ);
  if (!data) return {};
  return bt::WideToUtf8(data->substr(0, data->find(L'\0')));
}

// The options stored with the registration that COM would use: the user's before the
// machine's, as HKEY_CLASSES_ROOT merges them.
std::vector<std::string> StoredOptions() {
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    if (ReadText(root, ClassKey() + L"\\LocalServer32").empty()) continue;
    std::vector<std::string> given;
    if (std::optional<std::wstring> data = ReadValue(root, OptionsKey(), REG_MULTI_SZ)) {
      for (size_t start = 0; start < data->size();) {
        const size_t end = data->find(L'\0', start);
        const std::wstring entry = data->substr(start, end - start);
        if (entry.empty()) break;
        given.push_back(bt::WideToUtf8(entry));
        start = end == std::wstring::npos ? end : end + 1;
      }
    }
    return bt::StoredOptionArguments(given);
  }
  return {};
}

void StoreOptions(bool allUsers, const std::vector<std::string>& given) {
  std::wstring data;
  for (const std::string& entry : given) data += bt::Utf8ToWide(entry) + L'\0';
  data += L'\0';
  bt::unique_hkey key;
  LONG rc = RegCreateKeyExW(RootFor(allUsers), OptionsKey().c_str(), 0, nullptr, 0, KEY_WRITE,
                            nullptr, key.put(), nullptr);
  if (rc == ERROR_SUCCESS) {
    const size_t bytes = data.size() * sizeof(wchar_t);
    rc = RegSetValueExW(key.get(), nullptr, 0, REG_MULTI_SZ,
                        reinterpret_cast<const BYTE*>(data.data()), static_cast<DWORD>(bytes));
  }
  if (rc != ERROR_SUCCESS) {
    throw bt::AutomationError(bt::kErrAutomation, "cannot write " + bt::WideToUtf8(OptionsKey()) +
                                                      " (error " + std::to_string(rc) + ")");
  }
}

std::wstring ExePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

// Why the identifier must not be taken over, in either the user's or the machine's classes
// (a registration of the user's hides the machine's).
std::optional<std::string> Conflict() {
  const std::string ours = bt::WideToUtf8(ClsidText());
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    const std::string clsid = ReadText(root, ProgIdClsidKey());
    if (auto why = bt::RegistrationConflict(bt::kHostProgId, clsid, ours,
                                            ReadText(root, ClassKey() + L"\\LocalServer32"),
                                            bt::WideToUtf8(ExePath()))) {
      return why;
    }
  }
  return std::nullopt;
}

void Register(const bt::StandinOptions& options) {
  if (!options.force) {
    if (std::optional<std::string> why = Conflict()) {
      throw bt::AutomationError::WithDetail(bt::kErrPermissionDenied, *why);
    }
  }
  bt::RegisterLocalServer(bt::kHostProgId, kStandinClsid, "Brush transparency stand-in host",
                          L"\"" + ExePath() + L"\"", options.allUsers);
  StoreOptions(options.allUsers, options.given);
}

// Our class goes; the identifier only while it names our class, so that another server's
// registration survives.
void Unregister(bool allUsers) {
  const HKEY root = RootFor(allUsers);
  const std::string clsid = ReadText(root, ProgIdClsidKey());
  if (clsid.empty() || _wcsicmp(bt::Utf8ToWide(clsid).c_str(), ClsidText().c_str()) == 0) {
    bt::UnregisterLocalServer(bt::kHostProgId, kStandinClsid, allUsers);
  } else {
    RegDeleteTreeW(root, ClassKey().c_str());
  }
}

// --- /version and /? ----------------------------------------------------------------------

// To standard output when it leads somewhere (a pipe, a file), else to the console of the
// program that started us, else in a message box: a GUI program has no console of its own.
void ShowText(const std::string& text) {
  std::string lines;  // the console's line ends
  for (char c : text) {
    if (c == '\n') lines += '\r';
    lines += c;
  }
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  std::unique_ptr<void, decltype(&CloseHandle)> console(nullptr, &CloseHandle);
  if ((out == nullptr || out == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    out = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, 0, nullptr);
    if (out != INVALID_HANDLE_VALUE) console.reset(out);
  }
  DWORD written = 0;
  if (out != nullptr && out != INVALID_HANDLE_VALUE &&
      WriteFile(out, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr)) {
    return;
  }
  MessageBoxW(nullptr, bt::Utf8ToWide(text).c_str(), L"StandinHost", MB_OK | MB_ICONINFORMATION);
}

// --- serving -----------------------------------------------------------------------------

// The call log on disk: each new entry of the host's log, flushed as it is made.
class LogFile {
 public:
  explicit LogFile(const std::string& path) {
    if (!path.empty()) file_.reset(_wfopen(bt::Utf8ToWide(path).c_str(), L"wb"));
  }
  void Line(const std::string& text) {
    if (!file_) return;
    std::fprintf(file_.get(), "%s\n", text.c_str());
    std::fflush(file_.get());
  }
  void CatchUp(const std::vector<std::string>& log) {
    for (; written_ < log.size(); ++written_) Line(log[written_]);
  }

 private:
  struct Closer {
    // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): this deleter is the file's owner
    void operator()(FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<FILE, Closer> file_;
  size_t written_ = 0;
};

// How many objects are out, and since when none is. Shared with the sessions, which COM may
// still end while the apartment closes.
struct Outstanding {
  int count = 0;
  ULONGLONG noneSince = GetTickCount64();
};

// What one client holds: the shared host, with every call written to the log. When the last
// session ends, so does the server.
class Session : public bt::Dispatch {
 public:
  Session(std::shared_ptr<bt::StandinHost> host, std::shared_ptr<LogFile> log,
          std::shared_ptr<Outstanding> outstanding)
      : host_(std::move(host)), log_(std::move(log)), outstanding_(std::move(outstanding)) {
    ++outstanding_->count;
  }
  ~Session() override {
    if (--outstanding_->count == 0) outstanding_->noneSince = GetTickCount64();
    if (bt::ReleaseServerReference()) PostQuitMessage(0);
  }
  bt::DispId IdOfName(std::string_view name) override { return host_->IdOfName(name); }
  bt::Variant Invoke(bt::DispId id, bt::InvokeKind kind,
                     std::span<const bt::Variant> args) override {
    try {
      bt::Variant result = host_->Invoke(id, kind, args);
      log_->CatchUp(host_->CallLog());
      return result;
    } catch (const bt::AutomationError& e) {
      log_->CatchUp(host_->CallLog());
      log_->Line("error: " + e.Report());
      throw;
    }
  }
  bool SupportsInterface(const bt::Guid& iid) override { return host_->SupportsInterface(iid); }

 private:
  std::shared_ptr<bt::StandinHost> host_;
  std::shared_ptr<LogFile> log_;
  std::shared_ptr<Outstanding> outstanding_;
};

// Whether the process behind a window object still answers: the cheapest call IDispatch has,
// which touches nothing of the window. An object of our own process always answers.
bool Answers(bt::Dispatch& window) {
  auto* remote = dynamic_cast<bt::ComDispatch*>(&window);
  UINT count = 0;
  return !remote || SUCCEEDED(remote->Get()->GetTypeInfoCount(&count));
}

int Serve(const bt::StandinOptions& options) {
  bt::ComApartment apartment;
  auto log = std::make_shared<LogFile>(options.log);
  auto outstanding = std::make_shared<Outstanding>();
  auto host = std::make_shared<bt::StandinHost>();
  // The brush, and the file it came from for the saves; a save that cannot be made is
  // refused now, not at the first change.
  bt::BrushOrigin origin;
  if (!options.brush.empty()) {
    const bool pipe = bt::BrushFileTypeOf(options.brush) == bt::BrushFileType::kGih;
    bt::LoadedBrush loaded =
        bt::LoadBrush(options.brush,
                      pipe || options.cell != 0 ? std::optional(static_cast<uint32_t>(options.cell))
                                                : std::nullopt,
                      bt::WicBrushFileIo());
    host->SetBrush(loaded.picture);
    origin = std::move(loaded.origin);
  }
  if (!options.save.empty()) bt::CheckBrushSave(options.save, origin);
  host->SetWallpaper(options.wallpaper);
  host->onMessage = [&](const std::string& text) {
    log->CatchUp(host->CallLog());
    log->Line("message: " + text);
    if (!options.quiet) MessageBoxW(nullptr, bt::Utf8ToWide(text).c_str(), L"Pelmora", MB_OK);
  };
  if (!options.save.empty()) {
    host->onBrushChanged = [&](const bt::StandinHost& h) {
      if (h.HasPlanes()) {
        bt::SaveBrush(options.save, origin, h.BrushImage(), bt::WicBrushFileIo());
      }
    };
  }
  const ULONGLONG idleMs = static_cast<ULONGLONG>(options.idleSeconds) * 1000;
  const ULONGLONG pingMs = static_cast<ULONGLONG>(options.pingSeconds) * 1000;
  {
    bt::ClassRegistration registration(kStandinClsid, [&] {
      log->Line("CreateObject");
      return std::make_shared<Session>(host, log, outstanding);
    });
    const UINT_PTR timer = SetTimer(nullptr, 0, kTickMs, nullptr);
    ULONGLONG nextPing = 0;  // while a window is held; 0 before the first
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      if (msg.message != WM_TIMER || msg.hwnd != nullptr) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        continue;
      }
      const ULONGLONG now = GetTickCount64();
      if (outstanding->count == 0 && now - outstanding->noneSince >= idleMs) {
        log->Line("idle: ending");
        break;
      }
      if (!host->Window()) {
        nextPing = 0;
      } else if (nextPing == 0) {
        nextPing = now + pingMs;
      } else if (now >= nextPing) {
        if (!Answers(*host->Window())) {
          log->Line("window lost: ending");
          break;
        }
        nextPing = now + pingMs;
      }
    }
    KillTimer(nullptr, timer);
  }
  host->ReleaseWindow();
  log->Line("end");
  return 0;
}

bt::StandinOptions ParseCommandLine() {
  int argc = 0;
  std::unique_ptr<LPWSTR, decltype(&LocalFree)> argv(CommandLineToArgvW(GetCommandLineW(), &argc),
                                                     &LocalFree);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(bt::WideToUtf8(argv.get()[i]));
  const bt::Environment environment = [](std::string_view name) -> std::optional<std::string> {
    const char* value = std::getenv(std::string(name).c_str());
    if (!value) return std::nullopt;
    return std::string(value);
  };
  bt::StandinOptions options = bt::ParseStandinOptions(args, environment);
  if (!options.startedByCom) return options;
  std::vector<std::string> layered = StoredOptions();
  layered.insert(layered.end(), args.begin(), args.end());
  return bt::ParseStandinOptions(layered, environment);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  try {
    const bt::StandinOptions options = ParseCommandLine();
    switch (options.action) {
      case bt::StandinOptions::Action::kVersion:
        ShowText(bt::VersionText("StandinHost"));
        return 0;
      case bt::StandinOptions::Action::kHelp:
        ShowText(bt::StandinHelpText());
        return 0;
      case bt::StandinOptions::Action::kUnregister:
        Unregister(options.allUsers);
        return 0;
      case bt::StandinOptions::Action::kRegister:
        Register(options);
        return 0;
      case bt::StandinOptions::Action::kServe:
        break;
    }
    return Serve(options);
  } catch (const bt::AutomationError& e) {
    bt::ShowErrorReport(e.Report());
    return 1;
  }
}
