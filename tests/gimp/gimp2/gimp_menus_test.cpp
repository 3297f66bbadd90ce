// The plug-in as a painter reaches it: GIMP 2.10's own window under Xvfb with openbox, a fresh
// profile, and only keys and clicks from xdotool. Layer > Transparency > Brush Transparency...
// through the menu bar, settings typed into the dialog, OK; Filters > Repeat (Ctrl+F), two
// undo steps, Re-show (Shift+Ctrl+F); then the Brushes dialog's menu entry on a stock brush.
// Every result is compared with brush-alpha of this build, byte for byte. The results are read
// out of the running GIMP through its Script-Fu server, which a batch command starts on a free
// port of 127.0.0.1. Screenshots of each dialog go to the test's files folder.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "gimp/gimp2/gimp_session.h"
#include "gimp/gimp2/png_samples.h"
#include "gimp/gimp2/tip_picture.h"
#include "gimp/plugin_texts.h"

namespace bt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr char kStockBrush[] = "Charcoal 01";
constexpr char kStockBrushFile[] = BT_GIMP_DATA_BRUSHES "/Sketch/Charcoal-01.gbr";

// The output of a shell command, the white space at its end removed.
std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
    ::pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// A program this test started, ended by its process id when the test ends, however it ends.
class Started {
 public:
  explicit Started(const std::string& command) {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;
  ~Started() { End(); }

  pid_t Pid() const { return pid_; }
  // Whether it has ended (and been reaped) within the time.
  bool EndedWithin(Clock::duration limit) {
    for (const auto until = Clock::now() + limit; pid_ > 0; std::this_thread::sleep_for(100ms)) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
      } else if (Clock::now() > until) {
        return false;
      }
    }
    return true;
  }
  void End() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    if (!EndedWithin(10s)) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }

 private:
  pid_t pid_ = -1;
};

pid_t ParentOf(pid_t pid) {
  const std::string stat = ReadFileText("/proc/" + std::to_string(pid) + "/stat");
  const size_t name = stat.rfind(')');  // the program's name may hold spaces and brackets
  if (name == std::string::npos) return 0;
  std::istringstream rest(stat.substr(name + 1));
  char state = 0;
  pid_t parent = 0;
  rest >> state >> parent;
  return parent;
}

// Whether a process of this build's plug-in is running under `ancestor`.
bool PlugInRunning(pid_t ancestor) {
  const fs::path exe = fs::weakly_canonical(fs::path(BT_GIMP_PLUG_IN_DIR) / "brush-transparency" /
                                            "brush-transparency");
  std::error_code ec;
  for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code gone;
    if (fs::read_symlink(it->path() / "exe", gone) != exe || gone) continue;
    for (pid_t p = std::stoi(name); p > 1; p = ParentOf(p)) {
      if (p == ancestor) return true;
    }
  }
  return false;
}

int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

// GIMP's Script-Fu server: a request is 'G', the length of the Scheme text (2 bytes, high
// byte first) and the text; the reply 'G', an error flag, the length and the printed value.
class ScriptFuServer {
 public:
  struct Reply {
    bool answered = false;
    bool error = false;
    std::string text;
  };

  explicit ScriptFuServer(int port) : port_(port) {}

  // Without `wait` the request is sent and the reply not read (for one that ends GIMP).
  Reply Send(const std::string& scheme, bool wait = true) const {
    Reply reply;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const timeval limit{60, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string request = "G";
    request += static_cast<char>(scheme.size() >> 8);
    request += static_cast<char>(scheme.size() & 0xff);
    request += scheme;
    const bool sent = scheme.size() <= 0xffff &&
                      ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                      ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
                          static_cast<ssize_t>(request.size());
    std::string header;
    if (sent && !wait) {
      reply.answered = true;
    } else if (sent && Receive(fd, 4, header) && header[0] == 'G') {
      const size_t length =
          size_t{static_cast<uint8_t>(header[2])} << 8 | static_cast<uint8_t>(header[3]);
      reply.answered = Receive(fd, length, reply.text);
      reply.error = header[1] != 0;
    }
    ::close(fd);
    return reply;
  }

  // The printed value; a failure of the test when there is an error or no reply.
  std::string Ask(const std::string& scheme) const {
    const Reply reply = Send(scheme);
    EXPECT_TRUE(reply.answered && !reply.error) << scheme << "\n" << reply.text;
    return reply.text;
  }

 private:
  static bool Receive(int fd, size_t count, std::string& into) {
    into.resize(count);
    for (size_t got = 0; got < count;) {
      const ssize_t n = ::recv(fd, into.data() + got, count - got, 0);
      if (n <= 0) return false;
      got += static_cast<size_t>(n);
    }
    return true;
  }

  int port_;
};

// Whether two pictures hold the same samples; else how many differ and where the first is.
testing::AssertionResult SameSamples(const PngSamples& got, const PngSamples& expected) {
  if (got.width != expected.width || got.height != expected.height ||
      got.channels != expected.channels || got.samples.size() != expected.samples.size()) {
    return testing::AssertionFailure()
           << got.width << "x" << got.height << "x" << got.channels << " instead of "
           << expected.width << "x" << expected.height << "x" << expected.channels;
  }
  size_t differing = 0, first = 0;
  for (size_t i = got.samples.size(); i-- > 0;) {
    if (got.samples[i] != expected.samples[i]) {
      ++differing;
      first = i;
    }
  }
  if (differing == 0) return testing::AssertionSuccess();
  const size_t pixel = first / static_cast<size_t>(got.channels);
  return testing::AssertionFailure()
         << differing << " of " << got.samples.size() << " samples differ, the first at x "
         << pixel % static_cast<size_t>(got.width) << " y "
         << pixel / static_cast<size_t>(got.width) << " channel "
         << first % static_cast<size_t>(got.channels) << ": " << got.samples[first]
         << " instead of " << expected.samples[first];
}

// The desktop's default HTML browser, for this run's XDG folders: a script that writes the
// address it is given to `opened`.
void SetUpHelpBrowser(const GimpSession& gimp, const std::string& opened) {
  const fs::path script = gimp.Root() / "browser.sh";
  std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$*\" >>" << ShellQuoted(opened) << "\n";
  fs::permissions(script, fs::perms::owner_all);
  fs::create_directories(gimp.Root() / "data" / "applications");
  std::ofstream(gimp.Root() / "data" / "applications" / "bt-test-browser.desktop")
      << "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" << script.string()
      << " %u\nMimeType=text/html;\nNoDisplay=true\n";
  std::ofstream(gimp.Root() / "config" / "mimeapps.list")
      << "[Default Applications]\ntext/html=bt-test-browser.desktop\n";
}

class GimpMenus : public testing::Test {
 protected:
  void SetUp() override {
    BT_SKIP_WITHOUT_GIMP();
    if (!std::getenv("DISPLAY")) {
      GTEST_SKIP() << "skipping: no display (run under tests/e2e/run_under_xvfb.sh)";
    }
    for (const char* program : {"gimp-2.10", "xdotool", "import", "openbox"}) {
      if (FindProgram(program).empty()) GTEST_SKIP() << "skipping: " << program << " is missing";
    }
    if (!fs::exists(kStockBrushFile)) GTEST_SKIP() << "skipping: no " << kStockBrushFile;
    started_ = Clock::now();
    windowManager_.emplace(ShellQuoted(FindProgram("openbox")) + " --sm-disable >" +
                           ShellQuoted(gimp_.File("openbox.log")) + " 2>&1");
    WritePngSamples(tip_, Disc(240, 200));
    SetUpHelpBrowser(gimp_, helpOpened_);
    const int port = FreePort();
    ASSERT_NE(port, 0);
    server_.emplace(port);
    log_ = gimp_.NextLog();
    gimpProcess_.emplace(gimp_.Command(
        {"-s", tip_},
        {"(plug-in-script-fu-server RUN-NONINTERACTIVE \"127.0.0.1\" " + std::to_string(port) +
         " " + Scheme(gimp_.File("script-fu-server.log")) + ")"},
        240, log_, std::getenv("DISPLAY")));
    for (const auto until = Clock::now() + 120s;
         !server_->Send("(gimp-version)").answered && Clock::now() < until;) {
      std::this_thread::sleep_for(250ms);
    }
    window_ = WindowNamed("\\[tip\\]", 120);
    ASSERT_FALSE(window_.empty()) << "GIMP showed no window with the picture: " << Shot("start");
    image_ = server_->Ask("(vector-ref (cadr (gimp-image-list)) 0)");
    ASSERT_FALSE(image_.empty()) << "the Script-Fu server did not answer; log: " << log_;
  }

  void TearDown() override {
    if (server_) server_->Send("(gimp-quit 1)", false);
    if (gimpProcess_ && !gimpProcess_->EndedWithin(30s)) gimpProcess_->End();
    gimpProcess_.reset();
    windowManager_.reset();
    if (HasFailure() && !log_.empty()) {
      std::cout << "GIMP's log " << log_ << ", without GTK's theme warnings:\n"
                << Shell("grep -v -e '^$' -e 'Unable to locate theme engine' " +
                         ShellQuoted(log_.string()))
                << "\n";
    }
    if (started_ != Clock::time_point{}) {
      const double seconds = std::chrono::duration<double>(Clock::now() - started_).count();
      std::cout << "the whole GUI test took " << seconds << " s\n";
      RecordProperty("seconds", std::to_string(seconds));
    }
  }

  // A screenshot of the whole screen; its path, for the messages of checks.
  std::string Shot(const std::string& name) const {
    std::string path = gimp_.File(name + ".png");
    Shell("import -window root " + ShellQuoted(path));
    std::cout << "screenshot " << path << "\n";
    return path;
  }

  // The first visible window whose title matches, within the time; empty when none came.
  static std::string WindowNamed(const std::string& regex, int seconds) {
    return Shell("timeout " + std::to_string(seconds) +
                 " xdotool search --sync --onlyvisible --name " + ShellQuoted(regex) +
                 " 2>/dev/null | head -n 1");
  }

  // Keys pressed in that window, as xdotool names them ("alt+l a b").
  static void Keys(const std::string& window, const std::string& keys) {
    Shell("timeout 10 xdotool windowactivate --sync " + window + " 2>/dev/null");
    Shell("xdotool key --clearmodifiers --delay 150 " + keys);
  }
  // A dialog's field, reached by its mnemonic: its text replaced by `value`, then left.
  static void Type(const std::string& window, const std::string& mnemonic,
                   const std::string& value) {
    Keys(window, mnemonic + " ctrl+a");
    Shell("xdotool type --delay 60 " + ShellQuoted(value));
    Keys(window, "Tab");
  }

  // Between the steps GIMP's window is the only one shown: no message, no dialog left open.
  void ExpectOnlyGimpWindow(const std::string& step) const {
    const std::string shown = Shell("xdotool search --onlyvisible --name . 2>/dev/null");
    if (shown == window_) return;
    std::string titles;
    std::istringstream ids(shown);
    for (std::string id; ids >> id;) titles += "\n  " + Shell("xdotool getwindowname " + id);
    ADD_FAILURE() << "after " << step << " these windows are shown:" << titles << "\n"
                  << Shot("windows");
  }

  PngSamples Layer(const std::string& name) const {
    const std::string path = gimp_.File(name + ".png");
    server_->Ask("(file-png-save2 RUN-NONINTERACTIVE " + image_ +
                 " (car (gimp-image-get-active-layer " + image_ + ")) " + Scheme(path) + " " +
                 Scheme(path) + " 0 0 0 0 0 0 0 0 1)");
    return ReadPngSamples(path);
  }

  // Waits (a minute at most) until the plug-in's run, if one was started, has ended.
  bool PlugInEnded() const {
    for (const auto until = Clock::now() + 60s; PlugInRunning(gimpProcess_->Pid());
         std::this_thread::sleep_for(100ms)) {
      if (Clock::now() > until) return false;
    }
    return true;
  }

  // The layer once it differs from `before` and the run that changed it has ended, within a
  // minute; `before` when it did not change.
  PngSamples LayerChangedFrom(const PngSamples& before, const std::string& name) const {
    for (const auto until = Clock::now() + 60s; Clock::now() < until;
         std::this_thread::sleep_for(200ms)) {
      PngSamples now = Layer(name);
      if (now.samples != before.samples) {
        EXPECT_TRUE(PlugInEnded()) << "the plug-in did not end";
        return now;
      }
    }
    ADD_FAILURE() << "the layer did not change within a minute: " << Shot(name + "-unchanged");
    return before;
  }

  std::string ActiveBrush() const { return server_->Ask("(car (gimp-context-get-brush))"); }

  // brush-alpha of this build on `in` (options already quoted), its result as samples.
  PngSamples BrushAlpha(const std::string& options, const std::string& in,
                        const std::string& out) const {
    RunBrushAlpha(options, in, gimp_.File(out));
    return ReadPngSamples(gimp_.File(out));
  }

  // Help goes to the web browser, GIMP's own help browser being absent: the desktop's default
  // browser, which SetUpHelpBrowser makes one that writes down what it was asked to open.
  GimpSession gimp_{"(help-browser web-browser)\n"};
  const std::string tip_ = gimp_.File("tip.png");
  const std::string helpOpened_ = gimp_.File("help-opened.txt");
  Clock::time_point started_{};
  fs::path log_;
  std::optional<Started> windowManager_;
  std::optional<Started> gimpProcess_;
  std::optional<ScriptFuServer> server_;
  std::string window_;  // GIMP's one window, with the picture in it
  std::string image_;   // the picture's image ID
};

TEST_F(GimpMenus, LayerMenuRepeatReshowAndBrushesEntryEqualBrushAlpha) {
  ExpectOnlyGimpWindow("GIMP's start");
  Shot("started");
  const PngSamples original = Layer("original");
  ASSERT_TRUE(SameSamples(original, ReadPngSamples(tip_))) << "GIMP's copy of the picture";

  // Layer > Transparency > Brush Transparency..., by the menus' mnemonics.
  const std::string label = kMenuLabel;
  const std::string mnemonic(1, static_cast<char>(std::tolower(label[label.find('_') + 1])));
  Shell("xdotool mousemove 0 0");  // no tooltips over the dialog in the screenshots
  Keys(window_, "alt+l a " + mnemonic);
  std::string dialog = WindowNamed("^Brush Transparency$", 60);
  ASSERT_FALSE(dialog.empty()) << "no dialog from the Layer menu: " << Shot("layer-menu");
  Shot("layer-dialog");
  // F1 opens the plug-in's own help page, at the layer command's place.
  Keys(dialog, "F1");
  std::string opened;
  for (const auto until = Clock::now() + 30s; Clock::now() < until;
       std::this_thread::sleep_for(200ms)) {
    opened = ReadFileText(helpOpened_);
    if (!opened.empty()) break;
  }
  EXPECT_NE(opened.find("/brush-transparency/help/en/index.html"), std::string::npos)
      << "F1 opened: " << opened << Shot("help");
  Type(dialog, "alt+e", "60");
  Type(dialog, "alt+s", "3");
  Type(dialog, "alt+x", "0.4");
  Shot("layer-dialog-set");
  Keys(dialog, "alt+o");
  const std::string chosen = "--edge-level 60 --softness 3 --center 0.4,0.5";
  const PngSamples first = LayerChangedFrom(original, "ok");
  const PngSamples expectedFirst = BrushAlpha(chosen, tip_, "expected-ok.png");
  EXPECT_TRUE(SameSamples(first, expectedFirst)) << "the layer after OK";
  // The settings typed in made the difference.
  EXPECT_FALSE(SameSamples(expectedFirst, BrushAlpha("", tip_, "defaults.png")));
  ExpectOnlyGimpWindow("OK");

  // Filters > Repeat: the same settings on the result, without a dialog, in an undo step of
  // its own.
  Keys(window_, "ctrl+f");
  const PngSamples second = LayerChangedFrom(first, "repeat");
  EXPECT_TRUE(
      SameSamples(second, BrushAlpha(chosen, gimp_.File("expected-ok.png"), "expected-repeat.png")))
      << "the layer after Repeat";
  Keys(window_, "ctrl+z");
  EXPECT_TRUE(SameSamples(LayerChangedFrom(second, "undo-1"), first)) << "one undo";
  Keys(window_, "ctrl+z");
  EXPECT_TRUE(SameSamples(LayerChangedFrom(first, "undo-2"), original)) << "two undos";
  // Clean again: the two runs were the only changes.
  EXPECT_EQ(server_->Ask("(car (gimp-image-is-dirty " + image_ + "))"), "0");
  ExpectOnlyGimpWindow("Repeat and undo");  // Repeat showed no dialog

  // Filters > Re-show: the dialog with the values chosen; OK at once repeats the first run.
  Keys(window_, "shift+ctrl+f");
  dialog = WindowNamed("^Brush Transparency$", 60);
  ASSERT_FALSE(dialog.empty()) << "no dialog from Re-show: " << Shot("reshow-keys");
  Shot("reshow-dialog");
  Keys(dialog, "alt+o");
  EXPECT_TRUE(SameSamples(LayerChangedFrom(original, "reshow"), first))
      << "Re-show did not keep the values chosen";
  ExpectOnlyGimpWindow("Re-show");

  // Windows > Dockable Dialogs > Brushes: a click into its grid gives it the keyboard, Home
  // and the arrow keys walk to the stock brush, Shift+F10 opens the brush's menu.
  Keys(window_, "shift+ctrl+b");
  const int width =
      std::stoi(Shell("xdotool getwindowgeometry --shell " + window_ + " | sed -n 's/^WIDTH=//p'"));
  // The Brushes grid at the top of the dock on the right of GIMP's 1024 x 768 window.
  Shell("xdotool mousemove --window " + window_ + " " + std::to_string(width - 110) +
        " 200 click 1 mousemove 0 0");
  const int place = std::stoi(server_->Ask(
      "(let loop ((names (cadr (gimp-brushes-get-list \"\"))) (i 0)) (cond ((null? names) -1) "
      "((string=? (car names) " +
      Scheme(kStockBrush) + ") i) (else (loop (cdr names) (+ i 1)))))"));
  ASSERT_GE(place, 0) << kStockBrush << " is not among GIMP's brushes";
  std::string walk = "Home";
  for (int i = 0; i < place; ++i) walk += " Right";
  Keys(window_, walk);
  ASSERT_EQ(ActiveBrush(), Scheme(kStockBrush)) << Shot("brushes-walk");
  Shot("brushes-selected");
  Keys(window_, "shift+F10");
  Shot("brushes-menu");
  Keys(window_, mnemonic);
  dialog = WindowNamed("^Brush Transparency: " + std::string(kStockBrush) + "$", 60);
  ASSERT_FALSE(dialog.empty()) << "no dialog from the brush's menu: " << Shot("brush-menu-keys");
  Shot("brush-dialog");
  Type(dialog, "alt+n", "200");
  Type(dialog, "alt+s", "2");
  Type(dialog, "alt+y", "0.35");
  Shot("brush-dialog-set");
  Keys(dialog, "alt+o");
  const std::string made = std::string(kStockBrush) + " (transparency)";
  const fs::path written = gimp_.UserBrushes() / (made + ".gbr");
  for (const auto until = Clock::now() + 60s; !fs::exists(written) && Clock::now() < until;) {
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(fs::exists(written)) << Shot("brush-not-written");
  EXPECT_TRUE(PlugInEnded());
  RunBrushAlpha("--center-level 200 --softness 2 --center 0.5,0.35 --name " + ShellQuoted(made),
                kStockBrushFile, gimp_.File("expected.gbr"));
  const std::string got = ReadFileText(written.string());
  const std::string expected = ReadFileText(gimp_.File("expected.gbr"));
  EXPECT_TRUE(got == expected) << written << " (" << got.size()
                               << " bytes) is not brush-alpha's brush (" << expected.size() << ")";
  EXPECT_EQ(ActiveBrush(), Scheme(made));
  Shot("brush-made");
  ExpectOnlyGimpWindow("the brush's dialog");
}

}  // namespace
}  // namespace bt
