// The GIMP 3 plug-in as a painter reaches it: GIMP 3's own window under Xvfb with openbox, a
// new profile, and only keys and clicks from xdotool. Layer > Transparency > Brush
// Transparency... through the menu bar, Help (F1) opening the plug-in's page, settings typed
// into the dialog, OK; Filters > Repeat (Ctrl+F), each run one undo step; Re-show
// (Shift+Ctrl+F) with the values chosen; then the Brushes dialog's menu entry on a stock
// brush. Every result is compared with brush-alpha of this build, byte for byte. The results
// are read out of the running GIMP through its Script-Fu server, which a batch command starts
// on a free port of 127.0.0.1. Screenshots of each step go to the test's files folder.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "gimp/gimp2/png_samples.h"
#include "gimp/gimp2/tip_picture.h"
#include "gimp/gimp3/gimp3_session.h"
#include "gimp/gimp3/tiff_samples.h"
#include "gimp/plugin_texts.h"

namespace bt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr char kStockBrush[] = "Charcoal 01";
constexpr char kStockBrushFile[] = BT_GIMP3_DATA_BRUSHES "/Sketch/Charcoal-01.gbr";

// A program this test started (through sh -c), ended by its process id when the test ends,
// however it ends.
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
  void End() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    for (const auto until = Clock::now() + 10s; Clock::now() < until;) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(100ms);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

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
  explicit ScriptFuServer(int port) : port_(port) {}

  // The printed value, or nothing when the server did not answer or the text failed.
  std::optional<std::string> Send(const std::string& scheme) const {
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
    std::optional<std::string> reply;
    std::string header, body;
    if (scheme.size() <= 0xffff &&
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(request.size()) &&
        Receive(fd, 4, header) && header[0] == 'G' &&
        Receive(fd,
                static_cast<size_t>(static_cast<uint8_t>(header[2]) << 8 |
                                    static_cast<uint8_t>(header[3])),
                body) &&
        header[1] == 0) {
      reply = body;
    }
    ::close(fd);
    return reply;
  }

  // The printed value; a failure of the test when there is an error or no reply.
  std::string Ask(const std::string& scheme) const {
    const std::optional<std::string> reply = Send(scheme);
    EXPECT_TRUE(reply) << scheme;
    return reply.value_or("");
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

// The layer's alpha, 8-bit, and whether its colour is still the picture's.
struct LayerState {
  std::vector<uint32_t> alpha;
  bool colourKept = false;
};

class Gimp3Menus : public testing::Test {
 protected:
  void SetUp() override {
    BT_SKIP_WITHOUT_GIMP3();
    if (!std::getenv("DISPLAY")) {
      GTEST_SKIP() << "skipping: no display (run under tests/e2e/run_under_xvfb.sh)";
    }
    for (const char* program : {"gimp-3.0", "xdotool", "import", "openbox"}) {
      if (FindProgram(program).empty()) GTEST_SKIP() << "skipping: " << program << " is missing";
    }
    started_ = Clock::now();
    // "GNU Image Manipulation Program version 3.0.4": a profile made for this version, with
    // the Welcome dialog's "Show on Start" unticked, opens without that dialog.
    const std::string version = CommandOutput("gimp-console-3.0 --version | sed 's/.* //'");
    gimp_.AddGimprc("(config-version " + Scheme(version) +
                    ")\n(show-welcome-dialog no)\n(check-updates no)\n(help-browser "
                    "web-browser)\n");
    FakeBrowser();
    windowManager_.emplace(ShellQuoted(FindProgram("openbox")) + " --sm-disable >" +
                           ShellQuoted(gimp_.File("openbox.log")) + " 2>&1");
    WritePngSamples(tip_, Disc(240, 200));
    const int port = FreePort();
    ASSERT_NE(port, 0);
    server_ = ScriptFuServer(port);
    log_ = gimp_.NextRun();
    gimpProcess_.emplace(gimp_.Command(
        {"(plug-in-script-fu-server #:run-mode RUN-NONINTERACTIVE #:ip \"127.0.0.1\" #:port " +
         std::to_string(port) + " #:logfile " + Scheme(gimp_.File("script-fu-server.log")) + ")"},
        300, log_, std::getenv("DISPLAY"), {tip_}));
    for (const auto until = Clock::now() + 120s;
         !server_.Send("(gimp-version)") && Clock::now() < until;) {
      std::this_thread::sleep_for(250ms);
    }
    window_ = WindowNamed("\\[tip\\]", 120);
    ASSERT_FALSE(window_.empty()) << "GIMP showed no window with the picture: " << Shot("start");
    // As a painter would: the window as large as the screen, the Brushes dialog's grid in it.
    CommandOutput("xdotool windowmove " + window_ + " 0 0 windowsize " + window_ +
                  " $(xdotool "
                  "getdisplaygeometry)");
    image_ = server_.Ask("(vector-ref (car (gimp-get-images)) 0)");
    ASSERT_FALSE(image_.empty()) << "the Script-Fu server did not answer; log: " << log_;
  }

  void TearDown() override {
    gimpProcess_.reset();  // GIMP, and the plug-ins and the server with it
    windowManager_.reset();
    if (HasFailure() && !log_.empty()) {
      std::cout << "GIMP's log " << log_ << ":\n" << ReadFileText(log_.string()) << "\n";
    }
    if (started_ != Clock::time_point{}) {
      const double seconds = std::chrono::duration<double>(Clock::now() - started_).count();
      std::cout << "the whole GUI test took " << seconds << " s\n";
      RecordProperty("seconds", std::to_string(seconds));
    }
  }

  // GIMP's help opens its pages in the desktop's web browser: here one that notes the address.
  void FakeBrowser() {
    const fs::path applications = gimp_.Folder("data") / "applications";
    fs::create_directories(applications);
    const std::string script = gimp_.File("browser.sh");
    std::ofstream(script) << "#!/bin/sh\necho \"$1\" >>" << ShellQuoted(browserLog_) << "\n";
    fs::permissions(script, fs::perms::owner_all);
    std::ofstream(applications / "bt-browser.desktop")
        << "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" << script
        << " %u\nMimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;\n";
    std::ofstream(gimp_.Folder("config") / "mimeapps.list")
        << "[Default Applications]\ntext/html=bt-browser.desktop\n"
           "x-scheme-handler/http=bt-browser.desktop\nx-scheme-handler/https=bt-browser.desktop\n";
  }

  // A screenshot of the whole screen; its path, for the messages of checks.
  std::string Shot(const std::string& name) const {
    std::string path = gimp_.File(name + ".png");
    CommandOutput("import -window root " + ShellQuoted(path));
    std::cout << "screenshot " << path << "\n";
    return path;
  }

  // The first visible window whose title matches, within the time; empty when none came.
  static std::string WindowNamed(const std::string& regex, int seconds) {
    return CommandOutput("timeout " + std::to_string(seconds) +
                         " xdotool search --sync --onlyvisible --name " + ShellQuoted(regex) +
                         " 2>/dev/null | head -n 1");
  }

  // Keys pressed in that window, as xdotool names them ("alt+l a End Return").
  static void Keys(const std::string& window, const std::string& keys) {
    CommandOutput("timeout 10 xdotool windowactivate --sync " + window + " 2>/dev/null");
    CommandOutput("xdotool key --clearmodifiers --delay 150 " + keys);
  }
  // A dialog's field, reached by its mnemonic: its text replaced by `value`, then left.
  static void Type(const std::string& window, const std::string& mnemonic,
                   const std::string& value) {
    Keys(window, mnemonic + " ctrl+a");
    CommandOutput("xdotool type --delay 60 " + ShellQuoted(value));
    Keys(window, "Tab");
  }
  // The key of a label's mnemonic, as xdotool names it ("alt+f" for "So_ftness").
  static std::string Mnemonic(const std::string& label) {
    return std::string("alt+") +
           static_cast<char>(std::tolower(static_cast<unsigned char>(label[label.find('_') + 1])));
  }

  // Waits until no window of the plug-in is shown, a minute at most.
  bool DialogClosed(const std::string& dialog) const {
    for (const auto until = Clock::now() + 60s; Clock::now() < until;
         std::this_thread::sleep_for(200ms)) {
      if (CommandOutput("xdotool search --onlyvisible --name " + ShellQuoted(dialog) +
                        " 2>/dev/null")
              .empty()) {
        return true;
      }
    }
    return false;
  }

  LayerState Layer(const std::string& name) const {
    const std::string path = gimp_.File(name + ".tif");
    server_.Ask("(file-tiff-export #:run-mode RUN-NONINTERACTIVE #:image " + image_ + " #:file " +
                Scheme(path) + " #:compression \"none\")");
    const TiffSamples layer = ReadTiffSamples(path);
    const PngSamples picture = ReadPngSamples(tip_);
    LayerState state;
    state.colourKept = layer.width == picture.width && layer.height == picture.height &&
                       layer.channels == 4 && layer.bytes == 1;
    for (int32_t y = 0; state.colourKept && y < layer.height; ++y) {
      for (int32_t x = 0; x < layer.width; ++x) {
        for (int32_t c = 0; c < 3; ++c) {
          state.colourKept = state.colourKept && layer.Sample(x, y, c) == picture.At(x, y, c);
        }
        state.alpha.push_back(static_cast<uint32_t>(layer.Sample(x, y, 3)));
      }
    }
    return state;
  }

  // The layer once its alpha differs from `before`, within a minute; `before` when it did not
  // change.
  LayerState LayerChangedFrom(const LayerState& before, const std::string& name) const {
    for (const auto until = Clock::now() + 60s; Clock::now() < until;
         std::this_thread::sleep_for(200ms)) {
      LayerState now = Layer(name);
      if (now.alpha != before.alpha) return now;
    }
    ADD_FAILURE() << "the layer did not change within a minute: " << Shot(name + "-unchanged");
    return before;
  }

  // brush-alpha of this build on a picture, its alpha as LayerState holds it.
  std::vector<uint32_t> BrushAlpha(const std::string& options, const std::string& in,
                                   const std::string& out) const {
    RunBrushAlpha(options, in, gimp_.File(out));
    const PngSamples p = ReadPngSamples(gimp_.File(out));
    std::vector<uint32_t> alpha;
    for (int32_t y = 0; y < p.height; ++y) {
      for (int32_t x = 0; x < p.width; ++x) alpha.push_back(p.At(x, y, 3));
    }
    return alpha;
  }

  std::string ActiveBrush() const {
    return server_.Ask("(car (gimp-resource-get-name (car (gimp-context-get-brush))))");
  }

  Gimp3Session gimp_;
  const std::string tip_ = gimp_.File("tip.png");
  const std::string browserLog_ = gimp_.File("browser.log");
  Clock::time_point started_{};
  fs::path log_;
  std::optional<Started> windowManager_;
  std::optional<Started> gimpProcess_;
  ScriptFuServer server_{0};  // its port once GIMP is started
  std::string window_;        // GIMP's window with the picture in it
  std::string image_;         // the picture's image ID
};

TEST_F(Gimp3Menus, LayerMenuRepeatReshowAndBrushesEntryEqualBrushAlpha) {
  const SettingsArgumentTexts labels = SettingsArguments(DialogButtons::kWithSettings);
  Shot("started");
  const LayerState original = Layer("original");
  ASSERT_TRUE(original.colourKept) << "GIMP's copy of the picture";

  // Layer > Transparency > Brush Transparency..., the last entry of that menu.
  CommandOutput("xdotool mousemove 0 0");  // no tooltips over the dialog in the screenshots
  Keys(window_, "alt+l a End Return");
  std::string dialog = WindowNamed("^Brush Transparency$", 60);
  ASSERT_FALSE(dialog.empty()) << "no dialog from the Layer menu: " << Shot("layer-menu");
  std::this_thread::sleep_for(1s);  // the first preview drawn
  Shot("layer-dialog");
  // Help opens the plug-in's own page at the layer command's place.
  Keys(dialog, "F1");
  for (const auto until = Clock::now() + 30s;
       ReadFileText(browserLog_).empty() && Clock::now() < until;) {
    std::this_thread::sleep_for(200ms);
  }
  const std::string help = ReadFileText(browserLog_);
  EXPECT_TRUE(help.ends_with("/brush-transparency/help/en/index.html#on-a-layer\n")) << help;
  EXPECT_TRUE(fs::exists(help.substr(7, help.find('#') - 7))) << help;  // file://PATH#...
  Type(dialog, Mnemonic(labels.edgeLevel.label), "60");
  Type(dialog, Mnemonic(labels.softness.label), "3");
  // The centre point dragged on the preview (256 x 213 at the dialog's top left, inside its
  // 12-pixel border) from the middle to a quarter of the width and 70 % of the height.
  CommandOutput("xdotool mousemove --window " + dialog +
                " 140 118 sleep 0.5 mousedown 1 sleep 0.2 mousemove_relative -- -20 10 sleep 0.2 "
                "mousemove_relative -- -20 10 sleep 0.2 mousemove --window " +
                dialog + " 76 161 sleep 0.5 mouseup 1 sleep 0.2 mousemove 0 0");
  std::this_thread::sleep_for(1s);
  Shot("layer-dialog-set");
  CommandOutput("import -frame -window " + dialog + " " +
                ShellQuoted(gimp_.File("gimp3-dialog.png")));
  Keys(dialog, "alt+o");
  const LayerState first = LayerChangedFrom(original, "ok");
  EXPECT_TRUE(DialogClosed("^Brush Transparency$"));
  // OK kept the values chosen as GIMP keeps last values: the dragged centre as it stands.
  const std::string last = ReadFileText((gimp_.Profile() / "plug-in-settings" /
                                         "GimpProcedureConfigRun-plug-in-brush-transparency.last")
                                            .string());
  const auto value = [&](const std::string& name) {
    const size_t at = last.find("(" + name + " ");
    return at == std::string::npos
               ? std::string("(none)")
               : last.substr(at + name.size() + 2, last.find(')', at) - at - name.size() - 2);
  };
  const std::string x = value("center-x"), y = value("center-y");
  EXPECT_NEAR(std::stod(x == "(none)" ? "-1" : x), 0.25, 0.02) << last;
  EXPECT_NEAR(std::stod(y == "(none)" ? "-1" : y), 0.70, 0.02) << last;
  EXPECT_EQ(value("edge-level"), "60") << last;
  const std::string chosen = "--edge-level 60 --softness 3 --center " + x + "," + y;
  const std::vector<uint32_t> expectedFirst = BrushAlpha(chosen, tip_, "expected-ok.png");
  EXPECT_EQ(first.alpha, expectedFirst) << "the layer after OK";
  EXPECT_TRUE(first.colourKept);
  // The settings typed in made the difference.
  EXPECT_NE(expectedFirst, BrushAlpha("", tip_, "defaults.png"));

  // Filters > Repeat: the same settings on the result, without a dialog, in an undo step of
  // its own.
  Keys(window_, "ctrl+f");
  const LayerState second = LayerChangedFrom(first, "repeat");
  EXPECT_EQ(second.alpha, BrushAlpha(chosen, gimp_.File("expected-ok.png"), "expected-repeat.png"))
      << "the layer after Repeat";
  Keys(window_, "ctrl+z");
  EXPECT_EQ(LayerChangedFrom(second, "undo-1").alpha, first.alpha) << "one undo";
  Keys(window_, "ctrl+z");
  EXPECT_EQ(LayerChangedFrom(first, "undo-2").alpha, original.alpha) << "two undos";
  // Clean again: the two runs were the only changes.
  EXPECT_EQ(server_.Ask("(car (gimp-image-is-dirty " + image_ + "))"), "0");

  // Filters > Re-show: the dialog with the values chosen; OK at once repeats the first run.
  Keys(window_, "shift+ctrl+f");
  dialog = WindowNamed("^Brush Transparency$", 60);
  ASSERT_FALSE(dialog.empty()) << "no dialog from Re-show: " << Shot("reshow-keys");
  Shot("reshow-dialog");
  Keys(dialog, "alt+o");
  EXPECT_EQ(LayerChangedFrom(original, "reshow").alpha, first.alpha)
      << "Re-show did not keep the values chosen";
  EXPECT_TRUE(DialogClosed("^Brush Transparency$"));

  // The Brushes dialog, docked at the top right of GIMP's window: a click into its grid gives
  // it the keyboard, Home and the arrow keys walk to the stock brush, Shift+F10 opens the
  // brush's menu, and the entry's mnemonic chooses it.
  const int width = std::stoi(
      CommandOutput("xdotool getwindowgeometry --shell " + window_ + " | sed -n 's/^WIDTH=//p'"));
  // GTK takes a click only after the pointer has come in and rested.
  CommandOutput("xdotool mousemove " + std::to_string(width - 140) +
                " 170 sleep 0.5 mousedown 1 sleep 0.2 mouseup 1 sleep 0.5 mousemove 0 0");
  const std::string place =
      "(lambda (name) (let loop ((brushes (vector->list (car "
      "(gimp-brushes-get-list \"\")))) (i 0)) (cond ((null? brushes) -1) "
      "((string=? (car (gimp-resource-get-name (car brushes))) name) i) "
      "(else (loop (cdr brushes) (+ i 1))))))";
  const int target = std::stoi(server_.Ask("(" + place + " " + Scheme(kStockBrush) + ")"));
  ASSERT_GE(target, 0) << kStockBrush << " is not among GIMP's brushes";
  const auto active = [&] {
    return std::stoi(server_.Ask(
        "(" + place + " (car (gimp-resource-get-name (car (gimp-context-get-brush)))))"));
  };
  // The grid's columns: Right stops at the end of a row.
  Keys(window_, "Home");
  int columns = 1;
  for (; columns < 64; ++columns) {
    Keys(window_, "Right");
    if (active() != columns) break;
  }
  std::string walk = "Home";
  for (int i = 0; i < target / columns; ++i) walk += " Down";
  for (int i = 0; i < target % columns; ++i) walk += " Right";
  Keys(window_, walk);
  ASSERT_EQ(ActiveBrush(), Scheme(kStockBrush)) << Shot("brushes-walk");
  const std::string label = kMenuLabel;
  const char mnemonic = static_cast<char>(std::tolower(label[label.find('_') + 1]));
  Keys(window_, "shift+F10");
  Shot("brushes-menu");
  Keys(window_, std::string(1, mnemonic));
  dialog = WindowNamed("^Brush Transparency: " + std::string(kStockBrush) + "$", 60);
  ASSERT_FALSE(dialog.empty()) << "no dialog from the brush's menu: " << Shot("brush-menu-keys");
  Shot("brush-dialog");
  Type(dialog, Mnemonic(labels.centerLevel.label), "200");
  Type(dialog, Mnemonic(labels.softness.label), "2");
  Type(dialog, Mnemonic(labels.centerY.label), "0.35");
  Shot("brush-dialog-set");
  Keys(dialog, "alt+o");
  const std::string made = std::string(kStockBrush) + " (transparency)";
  const fs::path written = gimp_.UserBrushes() / (made + ".gbr");
  for (const auto until = Clock::now() + 60s; !fs::exists(written) && Clock::now() < until;) {
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(fs::exists(written)) << Shot("brush-not-written");
  EXPECT_TRUE(DialogClosed("^Brush Transparency: "));
  RunBrushAlpha("--center-level 200 --softness 2 --center 0.5,0.35 --name " + ShellQuoted(made),
                kStockBrushFile, gimp_.File("expected.gbr"));
  const std::string got = ReadFileText(written.string());
  const std::string expected = ReadFileText(gimp_.File("expected.gbr"));
  EXPECT_TRUE(got == expected) << written << " (" << got.size()
                               << " bytes) is not brush-alpha's brush (" << expected.size() << ")";
  for (const auto until = Clock::now() + 30s;
       ActiveBrush() != Scheme(made) && Clock::now() < until;) {
    std::this_thread::sleep_for(200ms);
  }
  EXPECT_EQ(ActiveBrush(), Scheme(made));
  Shot("brush-made");

  // A script's run with last values on another brush: the settings chosen in the dialog, no
  // dialog (the call would not return), that brush and not the one of the dialog's run.
  const std::string other = "Charcoal 02";
  server_.Ask(
      "(plug-in-brush-transparency-brush #:run-mode RUN-WITH-LAST-VALS #:brush (car "
      "(gimp-brush-get-by-name " +
      Scheme(other) + ")))");
  RunBrushAlpha("--center-level 200 --softness 2 --center 0.5,0.35 --name " +
                    ShellQuoted(other + " (transparency)"),
                BT_GIMP3_DATA_BRUSHES "/Sketch/Charcoal-02.gbr", gimp_.File("expected-2.gbr"));
  EXPECT_EQ(ReadFileText((gimp_.UserBrushes() / (other + " (transparency).gbr")).string()),
            ReadFileText(gimp_.File("expected-2.gbr")));
}

}  // namespace
}  // namespace bt
