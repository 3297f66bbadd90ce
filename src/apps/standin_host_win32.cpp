// StandinHost.exe: the host's stand-in as a COM local server, registered per user under the
// host's programmatic identifier, so that the plug-in runs and is tested without the host.
//
//   StandinHost.exe /regserver [options]   register (the options go into the registration)
//   StandinHost.exe /unregserver           remove the registration
// Registration is per user (HKEY_CURRENT_USER\Software\Classes); with /allusers it goes to
// the machine's classes instead, which is where Wine's COM looks.
//   StandinHost.exe [options] -Embedding   how COM starts it
//
// Options (each may also come from the environment, the option winning):
//   /brush FILE      the brush, a picture file (PNG, BMP, GIF, JPEG)   BT_STANDIN_BRUSH
//   /save FILE       written (PNG) whenever the plug-in changes the brush  BT_STANDIN_SAVE
//   /wallpaper FILE  the name Pel_WallpaperFilename answers             BT_STANDIN_WALLPAPER
//   /log FILE        every call, one per line, as it happens           BT_STANDIN_LOG
//   /idle SECONDS    end after this long without a call (default 600)   BT_STANDIN_IDLE
//   /quiet           pel_messagebox texts go to the log only, not to a message box
// Without a brush the stand-in has none (width 0), and the plug-in says "No brush".
//
// The server ends when its last client lets go of its last object, or when no call came for
// the idle time (a client that died never lets go).

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "automation/automation_error.h"
#include "host/brush_store.h"
#include "platform/win32/com_client.h"
#include "platform/win32/com_local_server.h"
#include "platform/win32/error_report.h"
#include "platform/win32/utf16.h"
#include "platform/win32/wic_picture_io.h"
#include "standin/standin_host.h"

namespace {

// The stand-in's own class identifier.
constexpr GUID kStandinClsid = {
    0x4b1e9c3a, 0x7d2f, 0x4e61, {0x9a, 0x85, 0x3c, 0x0f, 0x6b, 0x2d, 0x1e, 0x47}};
constexpr UINT kIdleCheckMs = 500;

struct Options {
  bool regServer = false;
  bool unregServer = false;
  bool quiet = false;
  bool allUsers = false;
  std::string brush, save, wallpaper, log;
  int idleSeconds = 600;
  std::wstring forRegistration;  // the options as given, for LocalServer32
};

std::string FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::wstring Quoted(const std::wstring& s) {
  return L"\"" + s + L"\"";
}

Options ParseOptions() {
  Options o;
  o.brush = FromEnvironment("BT_STANDIN_BRUSH");
  o.save = FromEnvironment("BT_STANDIN_SAVE");
  o.wallpaper = FromEnvironment("BT_STANDIN_WALLPAPER");
  o.log = FromEnvironment("BT_STANDIN_LOG");
  if (const std::string idle = FromEnvironment("BT_STANDIN_IDLE"); !idle.empty())
    o.idleSeconds = std::atoi(idle.c_str());
  int argc = 0;
  std::unique_ptr<LPWSTR, decltype(&LocalFree)> argv(CommandLineToArgvW(GetCommandLineW(), &argc),
                                                     &LocalFree);
  auto value = [&](int& i) -> std::wstring {
    if (i + 1 >= argc) throw bt::AutomationError(bt::kErrInvalidCall, "an option lacks its value");
    return argv.get()[++i];
  };
  for (int i = 1; i < argc; ++i) {
    std::wstring arg = argv.get()[i];
    if (arg.size() > 1 && (arg[0] == L'/' || arg[0] == L'-')) arg = arg.substr(1);
    const auto is = [&](const wchar_t* name) { return _wcsicmp(arg.c_str(), name) == 0; };
    if (is(L"regserver")) {
      o.regServer = true;
    } else if (is(L"unregserver")) {
      o.unregServer = true;
    } else if (is(L"embedding") || is(L"automation")) {
      // Added by COM when it starts the server.
    } else if (is(L"allusers")) {
      o.allUsers = true;
    } else if (is(L"quiet")) {
      o.quiet = true;
      o.forRegistration += L" /quiet";
    } else if (is(L"brush") || is(L"save") || is(L"wallpaper") || is(L"log") || is(L"idle")) {
      const std::wstring v = value(i);
      o.forRegistration += L" /" + arg + L" " + Quoted(v);
      const std::string text = bt::WideToUtf8(v);
      if (is(L"brush")) o.brush = text;
      if (is(L"save")) o.save = text;
      if (is(L"wallpaper")) o.wallpaper = text;
      if (is(L"log")) o.log = text;
      if (is(L"idle")) o.idleSeconds = std::atoi(text.c_str());
    } else {
      throw bt::AutomationError(bt::kErrInvalidCall,
                                "unknown option " + bt::WideToUtf8(argv.get()[i]));
    }
  }
  return o;
}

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
    void operator()(FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<FILE, Closer> file_;
  size_t written_ = 0;
};

// What one client holds: the shared host, with every call written to the log. When the last
// session ends, so does the server.
class Session : public bt::Dispatch {
 public:
  Session(std::shared_ptr<bt::StandinHost> host, LogFile& log, DWORD& lastCall)
      : host_(std::move(host)), log_(log), lastCall_(lastCall) {}
  ~Session() override {
    if (bt::ReleaseServerReference()) PostQuitMessage(0);
  }
  bt::DispId IdOfName(std::string_view name) override { return host_->IdOfName(name); }
  bt::Variant Invoke(bt::DispId id, bt::InvokeKind kind,
                     std::span<const bt::Variant> args) override {
    lastCall_ = GetTickCount();
    try {
      bt::Variant result = host_->Invoke(id, kind, args);
      log_.CatchUp(host_->CallLog());
      return result;
    } catch (const bt::AutomationError& e) {
      log_.CatchUp(host_->CallLog());
      log_.Line("error: " + e.Report());
      throw;
    }
  }
  bool SupportsInterface(const bt::Guid& iid) override { return host_->SupportsInterface(iid); }

 private:
  std::shared_ptr<bt::StandinHost> host_;
  LogFile& log_;
  DWORD& lastCall_;
};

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

int Serve(const Options& options) {
  bt::ComApartment apartment;
  LogFile log(options.log);
  auto host = std::make_shared<bt::StandinHost>();
  if (!options.brush.empty()) host->SetBrush(bt::WicPictureLoader().Load(options.brush));
  host->SetWallpaper(options.wallpaper);
  host->onMessage = [&](const std::string& text) {
    log.CatchUp(host->CallLog());
    log.Line("message: " + text);
    if (!options.quiet) MessageBoxW(nullptr, bt::Utf8ToWide(text).c_str(), L"Pelmora", MB_OK);
  };
  if (!options.save.empty()) {
    host->onBrushChanged = [&](const bt::StandinHost& h) {
      if (h.HasPlanes()) bt::SavePng(options.save, h.BrushImage());
    };
  }
  DWORD lastCall = GetTickCount();
  {
    bt::ClassRegistration registration(kStandinClsid, [&] {
      lastCall = GetTickCount();
      log.Line("CreateObject");
      return std::make_shared<Session>(host, log, lastCall);
    });
    const UINT_PTR timer = SetTimer(nullptr, 0, kIdleCheckMs, nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      if (msg.message == WM_TIMER && msg.hwnd == nullptr) {
        if (GetTickCount() - lastCall > static_cast<DWORD>(options.idleSeconds) * 1000u) {
          log.Line("idle: ending");
          break;
        }
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    KillTimer(nullptr, timer);
  }
  host->ReleaseWindow();
  log.Line("end");
  return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  try {
    const Options options = ParseOptions();
    if (options.unregServer) {
      bt::UnregisterLocalServer(bt::kHostProgId, kStandinClsid, options.allUsers);
      return 0;
    }
    if (options.regServer) {
      bt::RegisterLocalServer(bt::kHostProgId, kStandinClsid, "Brush transparency stand-in host",
                              Quoted(ExePath()) + options.forRegistration, options.allUsers);
      return 0;
    }
    return Serve(options);
  } catch (const bt::AutomationError& e) {
    bt::ShowErrorReport(e.Report());
    return 1;
  }
}
