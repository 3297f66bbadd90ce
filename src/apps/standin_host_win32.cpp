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
//   /quiet           pel_messagebox texts go to the log only, not to a message box, and
//                    the stand-in's own errors to standard error only (as whenever
//                    standard error leads to a file or a pipe)
//   /losebrush       the brush goes once the window has been handed over, as when the
//                    user closes it in the host: "Get current brush" then finds none
// Without a brush the stand-in has none (width 0), and the plug-in says "No brush".
//
// The server ends when its last client lets go of its last object. A client that died
// never lets go, and Wine does not always tell: so while no object is out the idle time
// counts, and while the plug-in's window is held a cheap call on it (GetTypeInfoCount) every
// ping period shows whether the plug-in still runs.

#include <windows.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "apps/standin_options.h"
#include "apps/version_text.h"
#include "automation/automation_error.h"
#include "automation/guid.h"
#include "formats/brush_file.h"
#include "host/brush_store.h"
#include "platform/win32/com_client.h"
#include "platform/win32/com_local_server.h"
#include "platform/win32/com_owner.h"
#include "platform/win32/error_report.h"
#include "platform/win32/registry.h"
#include "platform/win32/safe_file.h"
#include "platform/win32/utf16.h"
#include "platform/win32/wic_picture_io.h"
#include "standin/standin_host.h"

namespace {

// The stand-in's own class identifier.
const bt::Guid kStandinClsid = bt::Guid::FromString("{4B1E9C3A-7D2F-4E61-9A85-3C0F6B2D1E47}");
constexpr UINT kTickMs = 250;

// --- the registry ------------------------------------------------------------------------

const std::wstring kClasses = L"Software\\Classes\\";
std::wstring ClassKey() {
  return kClasses + L"CLSID\\" + bt::Utf8ToWide(kStandinClsid.ToString());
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

// A key's default text, or nothing when it is absent or not text.
std::string ReadText(HKEY root, const std::wstring& path) {
  const std::optional<std::wstring> text =
      bt::RegistryText(bt::ReadRegistryValue(root, path, nullptr));
  return text ? bt::WideToUtf8(*text) : std::string();
}

// The options stored with the registration that COM would use: the user's before the
// machine's, as HKEY_CLASSES_ROOT merges them.
std::vector<std::string> StoredOptions() {
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    if (ReadText(root, ClassKey() + L"\\LocalServer32").empty()) continue;
    std::vector<std::string> given;
    if (const auto entries =
            bt::RegistryStrings(bt::ReadRegistryValue(root, OptionsKey(), nullptr))) {
      for (const std::wstring& entry : *entries) given.push_back(bt::WideToUtf8(entry));
    }
    return bt::StoredOptionArguments(given);
  }
  return {};
}

void StoreOptions(bool allUsers, const std::vector<std::string>& given) {
  std::vector<std::wstring> entries;
  entries.reserve(given.size());
  for (const std::string& entry : given) entries.push_back(bt::Utf8ToWide(entry));
  bt::WriteRegistryStrings(RootFor(allUsers), OptionsKey(), nullptr, entries);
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
  const std::string ours = kStandinClsid.ToString();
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
  if (clsid.empty() || bt::Guid::Parse(clsid) == kStandinClsid) {
    bt::UnregisterLocalServer(bt::kHostProgId, kStandinClsid, allUsers);
  } else {
    bt::DeleteRegistryTree(root, ClassKey());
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
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);  // not ours to close
  bt::unique_hfile console;
  if (!bt::FileHandleTraits::IsSet(out) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    console.reset(CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr));
    out = console.get();
  }
  DWORD written = 0;
  if (bt::FileHandleTraits::IsSet(out) &&
      WriteFile(out, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr)) {
    return;
  }
  MessageBoxW(nullptr, bt::Utf8ToWide(text).c_str(), L"StandinHost", MB_OK | MB_ICONINFORMATION);
}

// --- serving -----------------------------------------------------------------------------

// The call log on disk: each new entry of the host's log, written through as it is made, so
// that a reader sees every line at once.
class LogFile {
 public:
  explicit LogFile(const std::string& path) {
    if (!path.empty()) {
      file_.reset(CreateFileW(bt::Utf8ToWide(path).c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    }
  }
  void Line(const std::string& text) {
    if (!file_) return;
    const std::string line = text + "\n";
    DWORD written = 0;
    WriteFile(file_.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  }
  void CatchUp(const std::vector<std::string>& log) {
    for (; written_ < log.size(); ++written_) Line(log[written_]);
  }

 private:
  bt::unique_hfile file_;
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
    const bool pipe = bt::BrushFileKindOf(options.brush) == bt::BrushFileKind::kGih;
    bt::LoadedBrush loaded =
        bt::LoadBrush(options.brush,
                      pipe || options.cell != 0 ? std::optional(static_cast<uint32_t>(options.cell))
                                                : std::nullopt,
                      bt::WicBrushFileIo());
    host->SetBrush(loaded.picture);
    origin = std::move(loaded.origin);
  }
  if (!options.save.empty()) bt::CheckBrushSave(options.save, origin, host->BrushImage());
  host->SetWallpaper(options.wallpaper);
  if (options.loseBrush) host->LoseBrushAfterHandOver();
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

std::vector<std::string> CommandLineArguments() {
  int argc = 0;
  std::unique_ptr<LPWSTR, decltype(&LocalFree)> argv(CommandLineToArgvW(GetCommandLineW(), &argc),
                                                     &LocalFree);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(bt::WideToUtf8(argv.get()[i]));
  return args;
}

// The options of the command line; started by COM, those stored with the registration under
// them, which args then holds too.
bt::StandinOptions ParseCommandLine(std::vector<std::string>& args) {
  const bt::Environment environment = [](std::string_view name) -> std::optional<std::string> {
    const char* value = std::getenv(std::string(name).c_str());
    if (!value) return std::nullopt;
    return std::string(value);
  };
  bt::StandinOptions options = bt::ParseStandinOptions(args, environment);
  if (!options.startedByCom) return options;
  std::vector<std::string> layered = StoredOptions();
  layered.insert(layered.end(), args.begin(), args.end());
  args = std::move(layered);
  return bt::ParseStandinOptions(args, environment);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  std::vector<std::string> args = CommandLineArguments();
  try {
    const bt::StandinOptions options = ParseCommandLine(args);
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
    // A script that reads our standard error, or asked for quiet, must not wait on a box.
    const bool box = !bt::QuietAsked(args) && !bt::StandardErrorRedirected();
    bt::ShowErrorReport(e.Report(), box ? bt::ErrorBox::kShow : bt::ErrorBox::kNone);
    return 1;
  }
}
