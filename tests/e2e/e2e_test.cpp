// brush-transparency from the outside: the real program, its files and its live window.
//
// Headless*: runs without a display (DISPLAY unset) and checks exit codes, standard error
// and files. LiveWindow*: runs under a virtual X server (see run_under_xvfb.sh), finds the
// window with xdotool, clicks and drags with real X events, reads the window back with
// ImageMagick's import, and checks the brush the program saves against the engine run here
// on the same image.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "automation/automation_error.h"
#include "engine/engine.h"
#include "formats/brush_fixtures.h"
#include "formats/brush_picture.h"
#include "formats/gimp_brush.h"
#include "formats/picture_codecs.h"
#include "platform/posix/picture_files.h"
#include "platform/posix/safe_file.h"
#include "support/picture_bytes.h"
#include "ui/form/picker.h"
#include "ui/toolkit/canvas_picture.h"
#include "ui/toolkit/display_scale.h"

// Last: Xlib defines macros (None, Bool, Status) that would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace bt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kProgram = BT_PROGRAM_PATH;

// Where the window's controls lie, in client pixels.
constexpr int kApplyX = 2 + 111 / 2, kApplyY = 168 + 19 / 2;        // kv_button1
constexpr int kRestoreX = 326 + 111 / 2, kRestoreY = 168 + 19 / 2;  // kv_button2
constexpr int kCenterBarX = 56 + 19 / 2;                            // VScroll1
constexpr int kCenterBarUpY = 8 + 19 / 2, kCenterBarDownY = 8 + 121 - 19 / 2 - 1;
constexpr Rect kPicker{78, 8, 119, 119};  // Picture1
constexpr int kPickerInner = 2;           // its sunken border
constexpr float kPickerScale = 115;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

// A fresh folder per test, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "bt-e2e-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// The program, started with args, its standard output and error in files.
class Program {
 public:
  Program(const std::vector<std::string>& args, const TempDir& dir, bool withDisplay)
      : out_(dir / "stdout.txt"), err_(dir / "stderr.txt") {
    pid_ = ::fork();
    if (pid_ == 0) {
      const int o = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(o, 1);
      ::dup2(e, 2);
      if (!withDisplay) {
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
      } else {
        // In sanitizer builds: SDL unloads the X11, GL and D-Bus libraries it opened before
        // the leak check runs, and their own leaks then show without names; the windowless
        // runs keep the leak check on for the program's own code.
        const char* asan = std::getenv("ASAN_OPTIONS");
        const std::string options =
            std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
        ::setenv("ASAN_OPTIONS", options.c_str(), 1);
      }
      ::unsetenv("SDL_VIDEODRIVER");
      ::unsetenv("GDK_SCALE");  // the scale comes from the test's options or display
      std::vector<char*> argv{const_cast<char*>(kProgram)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(kProgram, argv.data());
      ::_exit(127);
    }
  }
  ~Program() {
    if (pid_ > 0 && !status_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  // The wait status once the program has ended, or nothing after timeout (then killed).
  std::optional<int> Wait(std::chrono::milliseconds timeout = 20s) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!status_) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = status;
        break;
      }
      if (std::chrono::steady_clock::now() > end) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        status_ = -1;
        return std::nullopt;
      }
      std::this_thread::sleep_for(10ms);
    }
    return status_;
  }
  bool Running() {
    int status = 0;
    if (status_) return false;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
    return !status_;
  }
  std::string Out() const { return ReadFile(out_); }
  std::string Err() const { return ReadFile(err_); }

 private:
  fs::path out_, err_;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

struct Finished {
  int exitCode = -1;  // -1: killed by a signal or timed out
  std::string out, err;
};

Finished RunHeadless(const std::vector<std::string>& args, const TempDir& dir) {
  Program p(args, dir, false);
  const std::optional<int> status = p.Wait();
  Finished f;
  if (status && WIFEXITED(*status)) f.exitCode = WEXITSTATUS(*status);
  f.out = p.Out();
  f.err = p.Err();
  return f;
}

// A test brush 48 x 40: a round shape with a soft rim on a transparent border, its colour
// running across it, so the engine's result depends on the shape and the RGB must survive.
Picture TestBrush() {
  Picture p{48, 40, std::vector<uint32_t>(size_t{48} * 40)};
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const double d = std::hypot((x - 23.5) / 20.0, (y - 19.5) / 16.0);
      const uint32_t a = d < 0.8 ? 255 : d < 1.0 ? static_cast<uint32_t>((1.0 - d) / 0.2 * 255) : 0;
      const uint32_t r = 40 + x * 4, g = 200 - y * 3, b = (x * y) & 0xFF;
      p.pixels[y * p.width + x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  return p;
}

// The alpha the engine makes of image's alpha with the window's starting inputs (centre
// bar 0: centre level 255), or the given centre point and centre bar value.
std::vector<uint8_t> ExpectedAlpha(const Picture& image, float centerX, float centerY,
                                   int32_t centerBar = 0) {
  const int32_t w = image.width - 1, h = image.height - 1;
  BrushPlane origA(w, h), brushA(w, h);
  for (int y = 0; y <= h; ++y)
    for (int x = 0; x <= w; ++x) origA(x, y) = static_cast<uint8_t>(image.At(x, y) >> 24);
  brushA = origA;
  EngineState state;
  state.CenterX = centerX;
  state.CenterY = centerY;
  FixedEngineInputs inputs(255, centerBar, 0);  // edge level 0 and no softness, as after the load
  DoTransparency(state, inputs, w, h, origA, brushA);
  std::vector<uint8_t> out;
  for (int y = 0; y <= h; ++y)
    for (int x = 0; x <= w; ++x) out.push_back(brushA(x, y));
  return out;
}

std::vector<uint8_t> AlphaOf(const Picture& p) {
  std::vector<uint8_t> a;
  for (uint32_t px : p.pixels) a.push_back(static_cast<uint8_t>(px >> 24));
  return a;
}
std::vector<uint32_t> RgbOf(const Picture& p) {
  std::vector<uint32_t> c;
  for (uint32_t px : p.pixels) c.push_back(px & 0xFFFFFF);
  return c;
}

// A small valid PNG, as bytes.
std::string EncodePngOf() {
  const std::vector<uint8_t> bytes = EncodePng(PictureOfCanvas(Canvas(30, 20, Rgb(200, 30, 40))));
  return std::string(bytes.begin(), bytes.end());
}

// A PNG whose header claims 100000 x 100000 RGBA pixels (40 GB) and holds no data.
std::string HugeDeclaredPng() {
  std::vector<uint8_t> png = test::PngHeader(100000, 100000);
  test::AppendPngChunk(png, "IEND", {});
  return std::string(png.begin(), png.end());
}

// ---------------------------------------------------------------------------------------
// Without a display.

class Headless : public testing::Test {
 protected:
  Finished Run(std::vector<std::string> args) {
    args.insert(args.end(), {"--no-dialogs", "--settings", (dir_ / "no-settings.ini").string()});
    return RunHeadless(args, dir_);
  }
  TempDir dir_;
};

TEST_F(Headless, BadBrushFilesGiveOneClearLine) {
  const std::string png = EncodePngOf();
  fs::create_directory(dir_ / "folder.png");
  WriteFile(dir_ / "empty.png", "");
  WriteFile(dir_ / "text.png", "this is not a picture\n");
  WriteFile(dir_ / "truncated.png", png.substr(0, png.size() / 2));
  WriteFile(dir_ / "huge.png", HugeDeclaredPng());
  for (const char* name :
       {"missing.png", "folder.png", "empty.png", "text.png", "truncated.png", "huge.png"}) {
    SCOPED_TRACE(name);
    const std::string path = (dir_ / name).string();
    const Finished f = Run({"--brush", path});
    EXPECT_EQ(f.exitCode, 2);
    const std::string prefix = "brush-transparency: cannot use \"" + path + "\" as the brush: ";
    EXPECT_EQ(f.err.rfind(prefix, 0), 0u) << f.err;
    EXPECT_EQ(std::count(f.err.begin(), f.err.end(), '\n'), 1) << f.err;
    EXPECT_GT(f.err.size(), prefix.size() + 1) << "the line says why";
    EXPECT_EQ(f.out, "");
  }
}

TEST_F(Headless, NoDisplayIsOneLineAndAFailure) {
  const Finished f = Run({});
  EXPECT_EQ(f.exitCode, 1);
  EXPECT_EQ(f.err,
            "brush-transparency: no display to open the window on (neither DISPLAY nor "
            "WAYLAND_DISPLAY is set); run under X11 or Wayland, or use --screenshot FILE\n");
}

TEST_F(Headless, NoBrushEndsAtOnceWithTheHostsMessage) {
  const Finished f = Run({"--no-brush"});
  EXPECT_EQ(f.exitCode, 0);
  EXPECT_EQ(f.err, "No brush\n");
  // An image one pixel wide is a brush of width 0: the same.
  SavePng((dir_ / "thin.png").string(), Picture{1, 5, std::vector<uint32_t>(5, 0xFF000000)});
  const Finished thin = Run({"--brush", (dir_ / "thin.png").string()});
  EXPECT_EQ(thin.exitCode, 0);
  EXPECT_EQ(thin.err, "No brush\n");
  // So is a GIMP brush one pixel wide.
  ReplaceFile((dir_ / "tall.gbr").string(),
              fixtures::Gbr2(1, 5, GimpBrush::kGrey, kDefaultBrushSpacing,
                             GimpBrush::NameField("tall"), std::vector<uint8_t>(5, 0xFF)));
  const Finished gbr = Run({"--brush", (dir_ / "tall.gbr").string()});
  EXPECT_EQ(gbr.exitCode, 0);
  EXPECT_EQ(gbr.err, "No brush\n");
}

TEST_F(Headless, BrushFilesLoadByExtensionAndImpossibleSavesAreRefusedAtTheStart) {
  const std::vector<uint8_t> cell =
      fixtures::GbrOfPicture(TestBrush(), GimpBrush::kRgba, kDefaultBrushSpacing, "");
  const std::string pipe = (dir_ / "pipe.gih").string();
  ReplaceFile(pipe, fixtures::Gih("P\n", "2 ncells:2\n", {cell, cell}));
  SavePng((dir_ / "brush.png").string(), TestBrush());
  const std::string shot = (dir_ / "shot.png").string();

  const Finished ok = Run(
      {"--brush", pipe, "--cell", "1", "--save", (dir_ / "s.gih").string(), "--screenshot", shot});
  EXPECT_EQ(ok.exitCode, 0) << ok.err;
  EXPECT_TRUE(fs::exists(shot));

  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"--brush", pipe, "--cell", "2"},
       "brush-transparency: cannot use \"" + pipe + "\" as the brush: Subscript out of range: \"" +
           pipe + "\" holds 2 brushes, cell 2 is not one of 0 to 1\n"},
      {{"--brush", (dir_ / "brush.png").string(), "--save", (dir_ / "s.gih").string()},
       "brush-transparency: cannot save the brush as \"" + (dir_ / "s.gih").string() +
           "\": Invalid procedure call or argument: \"" + (dir_ / "s.gih").string() +
           "\": a .gih is saved only with a brush loaded from a .gih\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--screenshot", (dir_ / "never.png").string()});
    const Finished f = Run(args);
    EXPECT_EQ(f.exitCode, 2);
    EXPECT_EQ(f.err, c.err);
  }
  EXPECT_FALSE(fs::exists(dir_ / "never.png"));
  EXPECT_FALSE(fs::exists(dir_ / "s.gih"));
}

TEST_F(Headless, HelpThatCannotBeWrittenIsAFailure) {
  const std::string err = (dir_ / "err.txt").string();
  const int raw = std::system(
      ("'" + std::string(BT_PROGRAM_PATH) + "' --help >/dev/full 2>'" + err + "'").c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 1);
  std::ifstream in(err);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(text, "brush-transparency: cannot write the help text: No space left on device\n");
}

TEST_F(Headless, OptionErrorsAndHelp) {
  const Finished bad = RunHeadless({"--brush"}, dir_);
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_EQ(bad.err, "brush-transparency: option --brush needs a file name (try --help)\n");
  const Finished help = RunHeadless({"--help"}, dir_);
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("Usage: brush-transparency [options] [--] [FILE]\n", 0), 0u);
}

TEST_F(Headless, ScreenshotRendersTheLoadedWindow) {
  SavePng((dir_ / "brush.png").string(), TestBrush());
  const std::string shot = (dir_ / "shot.png").string();
  const Finished f = Run({"--brush", (dir_ / "brush.png").string(), "--screenshot", shot});
  ASSERT_EQ(f.exitCode, 0) << f.err;
  EXPECT_EQ(f.err, "");
  const Picture p = FilePictureLoader().Load(shot);
  EXPECT_EQ(p.width, 440);
  EXPECT_EQ(p.height, 189);
  // The etched separator above the buttons: dark at y = 162, light at y = 164.
  EXPECT_EQ(p.At(200, 162) & 0xFFFFFF, 0x404040u);
  EXPECT_EQ(p.At(200, 164) & 0xFFFFFF, 0xC0C0C0u);
}

TEST_F(Headless, AScreenshotOverTheBrushFileIsRefusedBeforeAnythingIsWritten) {
  const std::string brush = (dir_ / "b.png").string();
  SavePng(brush, TestBrush());
  const std::string before = ReadFile(brush);
  const Finished f = Run({"--brush", brush, "--screenshot", brush});
  EXPECT_EQ(f.exitCode, 2);
  EXPECT_EQ(f.err, "brush-transparency: option --screenshot \"" + brush +
                       "\" names the --brush file \"" + brush +
                       "\", which it would replace; nothing was written\n");
  EXPECT_EQ(ReadFile(brush), before);
}

TEST_F(Headless, AScreenshotAtAScaleIsThe1xOneEnlarged) {
  const std::string one = (dir_ / "1x.png").string(), three = (dir_ / "3x.png").string();
  ASSERT_EQ(Run({"--screenshot", one}).exitCode, 0);
  ASSERT_EQ(Run({"--screenshot", three, "--scale", "3"}).exitCode, 0);
  const Picture small = FilePictureLoader().Load(one), large = FilePictureLoader().Load(three);
  ASSERT_EQ(large.width, 3 * 440);
  ASSERT_EQ(large.height, 3 * 189);
  for (int y = 0; y < large.height; ++y)
    for (int x = 0; x < large.width; ++x)
      ASSERT_EQ(large.At(x, y), small.At(x / 3, y / 3)) << x << "," << y;
}

TEST_F(Headless, UnwritableScreenshotIsTheErrorReport) {
  const Finished f = Run({"--screenshot", (dir_ / "no-such-folder" / "shot.png").string()});
  EXPECT_EQ(f.exitCode, 1);
  EXPECT_EQ(f.err.rfind("Run-time error '", 0), 0u) << f.err;
  EXPECT_EQ(std::count(f.err.begin(), f.err.end(), '\n'), 1) << f.err;
}

TEST_F(Headless, ASettingThatIsNoNumberEndsTheLoadWithTheReport) {
  WriteFile(dir_ / "theme.ini", "[Startup]\nShine_Color=14737632\nShadow_Color=dark\n");
  const Finished f = RunHeadless({"--no-dialogs", "--settings", (dir_ / "theme.ini").string(),
                                  "--screenshot", (dir_ / "shot.png").string()},
                                 dir_);
  EXPECT_EQ(f.exitCode, 1);
  EXPECT_EQ(f.err.rfind("Run-time error '13': ", 0), 0u) << f.err;
  EXPECT_NE(f.err.find("Shadow_Color"), std::string::npos) << "names the key: " << f.err;
  EXPECT_EQ(std::count(f.err.begin(), f.err.end(), '\n'), 1) << f.err;
  EXPECT_FALSE(fs::exists(dir_ / "shot.png"));
}

TEST_F(Headless, ABrushFileOperandIsTakenAfterDashesAndNeverWrittenOver) {
  // A name that looks like an option is a file after "--".
  SavePng((dir_ / "-x.png").string(), TestBrush());
  const std::string command = "cd '" + (dir_ / "").string() + "' && '" + kProgram +
                              "' --no-dialogs --settings none.ini --screenshot shot.png -- -x.png"
                              " 2>err.txt";
  const int raw = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0) << ReadFile(dir_ / "err.txt");
  EXPECT_EQ(FilePictureLoader().Load((dir_ / "shot.png").string()).width, 440);

  // A result name that leads to the brush file itself is refused before anything is written.
  const std::string brush = (dir_ / "b.png").string();
  const std::string result = (dir_ / "b (transparency).png").string();
  SavePng(brush, TestBrush());
  fs::create_symlink("b.png", result);
  const std::string before = ReadFile(brush);
  const Finished f = Run({"--screenshot", (dir_ / "never.png").string(), brush});
  EXPECT_EQ(f.exitCode, 2);
  EXPECT_EQ(f.err, "brush-transparency: the result \"" + result + "\" names the brush file \"" +
                       brush + "\", which it would replace; nothing was written\n");
  EXPECT_EQ(ReadFile(brush), before);
  EXPECT_FALSE(fs::exists(dir_ / "never.png"));
}

// ---------------------------------------------------------------------------------------
// The live window under X.

std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[256];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// The program's window once it is visible (20 s at most), else 0.
unsigned long VisibleWindow() {
  const std::string id = Shell(
      "timeout 20 xdotool search --sync --onlyvisible --name '^Brush transparency$' | head -n 1");
  return std::strtoul(id.c_str(), nullptr, 10);
}

// Every window with the program's title, mapped or not, with its state: for failure messages.
std::string WindowsOfOurTitle() {
  return Shell(
      "for w in $(xdotool search --name '^Brush transparency$'); do "
      "xwininfo -id $w | grep -E 'Window id|Map State|geometry'; "
      "xprop -id $w WM_STATE _NET_WM_STATE; done 2>&1");
}

// Asks the window to close as its close box does (WM_DELETE_WINDOW).
void CloseWindow(unsigned long window) {
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, window, False, NoEventMask, &e);
  XFlush(d);
  XCloseDisplay(d);
}

class LiveWindow : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under run_under_xvfb.sh)";
    brush_ = TestBrush();
    brushPath_ = (dir_ / BrushName()).string();
    savePath_ = (dir_ / SaveName()).string();
    WriteBrush();
    std::vector<std::string> args = {"--save", savePath_, "--scale", std::to_string(Scale())};
    program_.emplace(Args(args), dir_, true);
    window_ = VisibleWindow();
    ASSERT_NE(window_, 0u) << "no window appeared; stderr: " << program_->Err()
                           << "\nwindows of that title, mapped or not:\n"
                           << WindowsOfOurTitle();
  }
  virtual std::string SaveName() const { return "saved.png"; }
  virtual std::string BrushName() const { return "brush.png"; }
  virtual std::vector<std::string> BrushOptions() const { return {}; }
  virtual void WriteBrush() { SavePng(brushPath_, brush_); }
  // Display pixels per design pixel.
  virtual int Scale() const { return 1; }

  void TearDown() override {
    if (!program_ || !window_) return;
    CloseWindow(window_);
    const std::optional<int> status = program_->Wait(10s);
    ASSERT_TRUE(status) << "the program did not end when its window was closed";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << program_->Err();
    EXPECT_EQ(program_->Err(), "");
  }

  std::vector<std::string> Args(std::vector<std::string> more) const {
    std::vector<std::string> a = {"--brush", brushPath_, "--no-dialogs", "--settings",
                                  (dir_ / "no-settings.ini").string()};
    const std::vector<std::string> brushOptions = BrushOptions();
    a.insert(a.end(), brushOptions.begin(), brushOptions.end());
    a.insert(a.end(), more.begin(), more.end());
    return a;
  }
  void X(const std::string& xdotoolArgs) { Shell("xdotool " + xdotoolArgs); }
  // A design pixel of the client area as xdotool's window-relative position, on the last
  // display pixel of its block, so that the window must round down to land on it.
  std::string At(int x, int y) const {
    const int s = Scale();
    return "--window " + std::to_string(window_) + " " + std::to_string(x * s + s - 1) + " " +
           std::to_string(y * s + s - 1);
  }
  void Click(int x, int y) { X("mousemove " + At(x, y) + " click 1"); }
  Picture Screenshot(const std::string& name) {
    const std::string path = (dir_ / name).string();
    Shell("import -window " + std::to_string(window_) + " " + path);
    return FilePictureLoader().Load(path);
  }
  // The saved brush once it satisfies done, or the last one read after a few seconds.
  Picture SavedWhen(const std::function<bool(const Picture&)>& done) {
    Picture last;
    for (int i = 0; i < 500; ++i) {
      try {
        last = FilePictureLoader().Load(savePath_);
        if (done(last)) break;
      } catch (const AutomationError&) {
        // not saved yet
      }
      std::this_thread::sleep_for(10ms);
    }
    return last;
  }

  void DragOnThePickerThenApply();

  TempDir dir_;
  Picture brush_;
  std::string brushPath_, savePath_;
  std::optional<Program> program_;
  unsigned long window_ = 0;
};

TEST_F(LiveWindow, ApplyThenRestoreSaveTheComputedAndTheOriginalBrush) {
  const std::vector<uint8_t> expected = ExpectedAlpha(brush_, 0.5f, 0.5f);
  ASSERT_NE(expected, AlphaOf(brush_)) << "a test brush the engine leaves alone proves nothing";

  Click(kApplyX, kApplyY);
  const Picture applied = SavedWhen([](const Picture& p) { return !p.Empty(); });
  ASSERT_EQ(applied.width, brush_.width);
  ASSERT_EQ(applied.height, brush_.height);
  EXPECT_EQ(AlphaOf(applied), expected);
  EXPECT_EQ(RgbOf(applied), RgbOf(brush_));

  Click(kRestoreX, kRestoreY);
  const Picture restored =
      SavedWhen([&](const Picture& p) { return AlphaOf(p) == AlphaOf(brush_); });
  EXPECT_EQ(restored, brush_);
}

TEST_F(LiveWindow, ShowsWhatTheHeadlessRendererDraws) {
  const std::string shot = (dir_ / "headless.png").string();
  const Finished f = RunHeadless(Args({"--screenshot", shot}), dir_);
  ASSERT_EQ(f.exitCode, 0) << f.err;
  const Picture live = Screenshot("live.png");
  const Picture headless = FilePictureLoader().Load(shot);
  EXPECT_EQ(live.width, 440);
  EXPECT_EQ(live.height, 189);
  EXPECT_EQ(RgbOf(live), RgbOf(headless));
}

// Drags the picker's centre with real X events, then applies: the brush follows the new
// centre, whatever the window's scale.
void LiveWindow::DragOnThePickerThenApply() {
  const Picture before = Screenshot("before.png");
  // Press inside the picker and drag to (70, 50) of its drawable area.
  const int toX = 70, toY = 50;
  X("mousemove " + At(137, 67) + " mousedown 1 mousemove " +
    At(kPicker.x + kPickerInner + toX, kPicker.y + kPickerInner + toY) + " mouseup 1");
  const int s = Scale();
  Picture after;
  for (int i = 0; i < 300; ++i) {
    after = Screenshot("after.png");
    if (RgbOf(after) != RgbOf(before)) break;
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_EQ(after.width, before.width);
  int pickerChanged = 0, buttonRowChanged = 0;
  for (int y = 0; y < after.height; ++y) {
    for (int x = 0; x < after.width; ++x) {
      if ((after.At(x, y) & 0xFFFFFF) == (before.At(x, y) & 0xFFFFFF)) continue;
      if (kPicker.Contains(x / s, y / s)) ++pickerChanged;
      if (y / s >= 162) ++buttonRowChanged;
    }
  }
  EXPECT_GT(pickerChanged, 20) << "the marker did not move";
  EXPECT_EQ(buttonRowChanged, 0);

  // The brush applied now follows the new centre.
  const float cx = PickerFraction(ClampToPicker(toX, kPickerScale), kPickerScale);
  const float cy = PickerFraction(ClampToPicker(toY, kPickerScale), kPickerScale);
  const std::vector<uint8_t> expected = ExpectedAlpha(brush_, cx, cy);
  ASSERT_NE(expected, ExpectedAlpha(brush_, 0.5f, 0.5f));
  Click(kApplyX, kApplyY);
  const Picture applied = SavedWhen([](const Picture& p) { return !p.Empty(); });
  EXPECT_EQ(AlphaOf(applied), expected);
}

TEST_F(LiveWindow, DraggingOnThePickerMovesTheCentre) {
  DragOnThePickerThenApply();
}

TEST_F(LiveWindow, KeysMoveTheFocusedBar) {
  // A click on the up arrow of the centre bar, already at 0, only gives it the focus.
  Click(kCenterBarX, kCenterBarUpY);
  X("key Down Down");
  Click(kApplyX, kApplyY);
  const std::vector<uint8_t> expected = ExpectedAlpha(brush_, 0.5f, 0.5f, 2);
  const Picture applied = SavedWhen([&](const Picture& p) { return AlphaOf(p) == expected; });
  EXPECT_EQ(AlphaOf(applied), expected) << "the centre bar did not stand at 2";
}

TEST_F(LiveWindow, HoldingAnArrowRepeatsOnTimerTicks) {
  // Held for a second: one step at the press, then repeats every 50 ms after 350 ms, driven
  // by the shell's ticks. The bar's value is read back from the brush it produces.
  X("mousemove --window " + std::to_string(window_) + " " + std::to_string(kCenterBarX) + " " +
    std::to_string(kCenterBarDownY) + " mousedown 1 sleep 1 mouseup 1");
  Click(kApplyX, kApplyY);
  const Picture applied = SavedWhen([](const Picture& p) { return !p.Empty(); });
  int bar = -1;
  for (int v = 0; v <= 255 && bar < 0; ++v) {
    if (ExpectedAlpha(brush_, 0.5f, 0.5f, v) == AlphaOf(applied)) bar = v;
  }
  ASSERT_GE(bar, 0) << "no centre bar value gives the saved brush";
  EXPECT_GE(bar, 5) << "the arrow did not repeat";
  EXPECT_LE(bar, 20) << "repeated faster than every 50 ms";
}

// The brush is the middle cell of a three-brush pipe, saved as a pipe.
class LiveWindowOnAPipeCell : public LiveWindow {
 protected:
  std::string BrushName() const override { return "pipe.gih"; }
  std::string SaveName() const override { return "saved.gih"; }
  std::vector<std::string> BrushOptions() const override { return {"--cell", "1"}; }
  void WriteBrush() override { ReplaceFile(brushPath_, Pipe().Bytes()); }

  BrushFile Pipe() const {
    std::vector<std::vector<uint8_t>> cells;
    for (uint32_t i = 0; i < 3; ++i) {
      cells.push_back(fixtures::GbrOfPicture(brush_, i == 1 ? GimpBrush::kRgba : GimpBrush::kGrey,
                                             20 + i,
                                             GimpBrush::NameField("cell " + std::to_string(i))));
    }
    return ReadBrushFile(
        fixtures::Gih("Test pipe\n",
                      "3 ncells:3 cellwidth:48 cellheight:40 step:100 dim:1 "
                      "cols:3 rows:1 placement:constant rank0:3 sel0:incremental\n",
                      cells),
        BrushFileKind::kGih);
  }
};

TEST_F(LiveWindowOnAPipeCell, ApplySavesThePipeWithOnlyThatCellChanged) {
  Click(kApplyX, kApplyY);
  std::optional<BrushFile> saved;
  for (int i = 0; i < 500 && !saved; ++i) {
    std::ifstream in(savePath_, std::ios::binary);
    if (in) {
      const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
      saved = ReadBrushFile(bytes, BrushFileKind::kGih);
    } else {
      std::this_thread::sleep_for(10ms);
    }
  }
  ASSERT_TRUE(saved) << "nothing saved";
  BrushFile expected = Pipe();
  Picture applied = brush_;
  const std::vector<uint8_t> alpha = ExpectedAlpha(brush_, 0.5f, 0.5f);
  for (size_t i = 0; i < applied.pixels.size(); ++i)
    applied.pixels[i] = (applied.pixels[i] & 0xFFFFFFu) | (uint32_t{alpha[i]} << 24);
  ASSERT_NE(alpha, AlphaOf(brush_));
  StoreBrushPicture(expected, 1, applied);
  EXPECT_EQ(*saved, expected);
}

TEST_F(LiveWindow, EveryTabStopButThePictureBoxesShowsItsFocus) {
  // The stops after the one that has the focus at the start (Picture1), in tab order.
  const std::vector<std::string> stops = {"Picture8",   "kv_button3", "kv_button5", "kv_button6",
                                          "kv_button7", "kv_button8", "kv_button9", "kv_button10",
                                          "VScroll1",   "VScroll2",   "HProp1",     "kv_button1",
                                          "kv_button2", "Picture1"};
  X("mousemove --window " + std::to_string(window_) + " 439 188");  // over nothing that reacts
  Picture before = Screenshot("stop.png");
  for (const std::string& stop : stops) {
    SCOPED_TRACE(stop);
    X("key --window " + std::to_string(window_) + " Tab");
    // The frame follows the key within a moment; a picture box shows nothing new. A frame
    // that is due may be slow on a loaded machine; the lack of one is watched half a second.
    const auto until = std::chrono::steady_clock::now() + (stop == "Picture8" ? 500ms : 10s);
    Picture now;
    do {
      now = Screenshot("stop.png");
      if (RgbOf(now) != RgbOf(before)) break;
      std::this_thread::sleep_for(10ms);
    } while (std::chrono::steady_clock::now() < until);
    if (stop == "Picture8") {
      EXPECT_EQ(RgbOf(now), RgbOf(before)) << "a picture box showed a focus cue";
    } else {
      EXPECT_NE(RgbOf(now), RgbOf(before)) << "no visible focus";
    }
    if (stop.rfind("VScroll", 0) == 0) {
      // The thumb blinks: a capture one blink phase (600 ms) later differs.
      Picture later;
      for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(100ms);
        later = Screenshot("later.png");
        if (RgbOf(later) != RgbOf(now)) break;
      }
      EXPECT_NE(RgbOf(later), RgbOf(now)) << "the focused bar does not blink";
      now = Screenshot("stop.png");  // whichever phase it is in now
    }
    before = now;
  }
}

// The same window at 2x: every design pixel shown as 2 x 2.
class LiveWindowAt2x : public LiveWindow {
 protected:
  int Scale() const override { return 2; }
};

TEST_F(LiveWindowAt2x, ShowsThe1xFrameEnlargedPixelForPixel) {
  const std::string shot = (dir_ / "headless.png").string();
  const Finished f = RunHeadless(Args({"--screenshot", shot, "--scale", "1"}), dir_);
  ASSERT_EQ(f.exitCode, 0) << f.err;
  const Picture headless = FilePictureLoader().Load(shot);
  ASSERT_EQ(headless.width, 440);
  Canvas oneX(headless.width, headless.height);
  oneX.Pixels() = RgbOf(headless);
  Canvas expected;
  Enlarge(oneX, 2, expected);
  const Picture live = Screenshot("live.png");
  EXPECT_EQ(live.width, 880);
  EXPECT_EQ(live.height, 378);
  EXPECT_TRUE(RgbOf(live) == expected.Pixels()) << "the live window is not the 1x frame enlarged";
}

TEST_F(LiveWindowAt2x, ADragAndApplyGiveTheSameBrushAsAt1x) {
  DragOnThePickerThenApply();
}

TEST_F(LiveWindowAt2x, ClicksLandOnTheSameControls) {
  // "Apply to brush", then "Restore brush", clicked at their 2x positions.
  Click(kApplyX, kApplyY);
  const Picture applied = SavedWhen([](const Picture& p) { return !p.Empty(); });
  EXPECT_EQ(AlphaOf(applied), ExpectedAlpha(brush_, 0.5f, 0.5f));
  Click(kRestoreX, kRestoreY);
  const Picture restored =
      SavedWhen([&](const Picture& p) { return AlphaOf(p) == AlphaOf(brush_); });
  EXPECT_EQ(restored, brush_);
}

// The program on the desktop as it comes: no --scale, and the desktop's own settings.
class LiveWindowOnTheDesktop : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under run_under_xvfb.sh)";
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
  }
  void TearDown() override {
    if (program_ && window_) {
      CloseWindow(window_);
      EXPECT_TRUE(program_->Wait(10s)) << "the program did not end when its window was closed";
    }
    if (display_) {
      XDeleteProperty(display_, DefaultRootWindow(display_),
                      XInternAtom(display_, "RESOURCE_MANAGER", False));
      XCloseDisplay(display_);
    }
    if (windowManager_ > 0) {
      ::kill(windowManager_, SIGTERM);
      ::waitpid(windowManager_, nullptr, 0);
    }
  }

  void Start() {
    program_.emplace(
        std::vector<std::string>{"--no-dialogs", "--settings", (dir_ / "no-settings.ini").string()},
        dir_, true);
    window_ = VisibleWindow();
    ASSERT_NE(window_, 0u) << "no window appeared; stderr: " << program_->Err()
                           << "\nwindows of that title, mapped or not:\n"
                           << WindowsOfOurTitle();
  }
  // The values of a 32-bit property of the window (atoms, cardinals).
  std::vector<unsigned long> Property(const char* name) {
    std::vector<unsigned long> values;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, rest = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window_, XInternAtom(display_, name, False), 0, 1 << 20, False,
                           AnyPropertyType, &type, &format, &count, &rest, &data) == Success &&
        data) {
      if (format == 32) {
        const auto* longs = reinterpret_cast<const unsigned long*>(data);
        values.assign(longs, longs + count);
      }
      XFree(data);
    }
    return values;
  }
  std::string AtomName(unsigned long atom) {
    char* n = XGetAtomName(display_, atom);
    std::string name = n ? n : "";
    if (n) XFree(n);
    return name;
  }

  TempDir dir_;
  Display* display_ = nullptr;
  pid_t windowManager_ = 0;
  std::optional<Program> program_;
  unsigned long window_ = 0;
};

TEST_F(LiveWindowOnTheDesktop, TheXftDpiResourceSetsTheScale) {
  const std::string resources = "Xft.dpi:\t144\n";  // 150 %: 2x
  XChangeProperty(display_, DefaultRootWindow(display_),
                  XInternAtom(display_, "RESOURCE_MANAGER", False), XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(resources.data()),
                  static_cast<int>(resources.size()));
  XSync(display_, False);
  ASSERT_NO_FATAL_FAILURE(Start());
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(display_, window_, &a));
  EXPECT_EQ(a.width, 880);
  EXPECT_EQ(a.height, 378);
}

TEST_F(LiveWindowOnTheDesktop, UnderOpenboxOnlyCloseAndMoveAndBothIconSizes) {
  if (Shell("command -v openbox").empty()) GTEST_SKIP() << "openbox is not installed";
  const std::string log = (dir_ / "openbox.log").string();
  const fs::path ready = dir_ / "openbox-ready";
  const std::string startup = "touch " + ready.string();
  windowManager_ = ::fork();
  if (windowManager_ == 0) {
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execlp("openbox", "openbox", "--startup", startup.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // openbox runs its startup command when it is ready to manage windows. It names itself on
  // the root window (_NET_SUPPORTING_WM_CHECK) before that, and on a new Debian root a window
  // mapped in between was never managed: it stayed unmapped. The start can take seconds.
  bool up = false;
  for (int i = 0; i < 2000; ++i) {
    up = fs::exists(ready);
    if (up) break;
    if (::waitpid(windowManager_, nullptr, WNOHANG) == windowManager_) {
      windowManager_ = 0;  // it has ended: nothing to stop
      break;
    }
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(up) << "openbox did not start (20 s at most); it said: " << ReadFile(log);
  ASSERT_NO_FATAL_FAILURE(Start()) << "openbox said: " << ReadFile(log);
  std::vector<std::string> actions;
  for (int i = 0; i < 200 && actions.empty(); ++i) {
    for (unsigned long a : Property("_NET_WM_ALLOWED_ACTIONS")) actions.push_back(AtomName(a));
    if (actions.empty()) std::this_thread::sleep_for(10ms);
  }
  auto has = [&](const char* action) {
    return std::find(actions.begin(), actions.end(), action) != actions.end();
  };
  EXPECT_TRUE(has("_NET_WM_ACTION_CLOSE"));
  EXPECT_TRUE(has("_NET_WM_ACTION_MOVE"));
  for (const char* refused :
       {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT",
        "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_FULLSCREEN"})
    EXPECT_FALSE(has(refused)) << refused;

  // _NET_WM_ICON: width, height and the pixels, for each size in turn.
  const std::vector<unsigned long> icons = Property("_NET_WM_ICON");
  std::vector<std::pair<unsigned long, unsigned long>> sizes;
  for (size_t i = 0; i + 2 <= icons.size();) {
    const unsigned long w = icons[i], h = icons[i + 1];
    sizes.emplace_back(w, h);
    i += 2 + w * h;
    ASSERT_LE(i, icons.size()) << "an icon runs past the property's end";
  }
  const std::vector<std::pair<unsigned long, unsigned long>> expected = {{16, 16}, {32, 32}};
  EXPECT_EQ(sizes, expected);
}

// A write-back whose save fails: the error leaves the click handler, the shell and the
// event loop, and the program ends with the error report.
class LiveWindowSavingNowhere : public LiveWindow {
 protected:
  std::string SaveName() const override { return "no-such-folder/saved.png"; }
};

TEST_F(LiveWindowSavingNowhere, ErrorInAHandlerEndsTheProgramWithTheReport) {
  Click(kApplyX, kApplyY);
  const std::optional<int> status = program_->Wait(10s);
  window_ = 0;  // gone with the program
  ASSERT_TRUE(status) << "the program went on after the error";
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by a signal";
  EXPECT_EQ(WEXITSTATUS(*status), 1);
  const std::string err = program_->Err();
  EXPECT_EQ(err.rfind("Run-time error '76': ", 0), 0u) << err;
  EXPECT_NE(err.find(savePath_), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// ---------------------------------------------------------------------------------------
// Opened from the desktop: the project's desktop entry launched as a file manager's Open With
// launches it (gio launch ENTRY FILE), the program found on PATH, in a home of the test's own.

class LiveWindowOpenedWith : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display (run under run_under_xvfb.sh)";
    if (Shell("command -v gio").empty()) GTEST_SKIP() << "gio is not installed (libglib2.0-bin)";
    fs::create_directories(dir_ / "bin");
    fs::create_directories(home_ / ".config");
    fs::create_symlink(kProgram, dir_ / "bin" / "brush-transparency");
  }
  void TearDown() override {
    if (window_ != 0) {
      CloseWindow(window_);
      bool ended = false;
      for (int i = 0; i < 1000 && !ended; ++i) {
        // Not this process's child: it is gone, or a zombie of whoever took it on.
        const std::string stat = ReadFile("/proc/" + std::to_string(pid_) + "/stat");
        const size_t paren = stat.rfind(')');
        ended = paren == std::string::npos || stat.substr(paren + 2, 1) == "Z";
        if (!ended) std::this_thread::sleep_for(10ms);
      }
      EXPECT_TRUE(ended) << "the program did not end when its window was closed";
    }
    if (!locked_.empty()) {
      Shell("chattr -i '" + locked_.string() + "' 2>/dev/null");
      fs::permissions(locked_, fs::perms::owner_all, fs::perm_options::add);
    }
  }

  // Opens file with the desktop entry; the window, once it is visible.
  void Launch(const fs::path& file) {
    const std::string command =
        "PATH='" + (dir_ / "bin").string() + "':\"$PATH\" HOME='" + home_.string() +
        "' XDG_CONFIG_HOME='" + (home_ / ".config").string() + "' gio launch '" + BT_DESKTOP_ENTRY +
        "' '" + file.string() + "' >'" + (dir_ / "out.txt").string() + "' 2>'" + Err() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(Err());
    window_ = VisibleWindow();
    ASSERT_NE(window_, 0u) << "no window appeared; stderr: " << ReadFile(Err());
    pid_ = std::atoi(Shell("xdotool getwindowpid " + std::to_string(window_)).c_str());
    ASSERT_GT(pid_, 0);
  }
  std::string Err() const { return (dir_ / "err.txt").string(); }
  std::string Title() const {
    std::string t = Shell("xdotool getwindowname " + std::to_string(window_));
    if (!t.empty() && t.back() == '\n') t.pop_back();
    return t;
  }
  void Click(int x, int y) {
    Shell("xdotool mousemove --window " + std::to_string(window_) + " " + std::to_string(x) + " " +
          std::to_string(y) + " click 1");
  }
  Picture Screenshot(const std::string& name) {
    const std::string path = (dir_ / name).string();
    Shell("import -window " + std::to_string(window_) + " '" + path + "'");
    return FilePictureLoader().Load(path);
  }
  // The picture at path once it satisfies done, or the last one read after a few seconds.
  static Picture PictureWhen(const fs::path& path,
                             const std::function<bool(const Picture&)>& done) {
    Picture last;
    for (int i = 0; i < 500; ++i) {
      try {
        last = FilePictureLoader().Load(path.string());
        if (done(last)) break;
      } catch (const AutomationError&) {
        // not saved yet
      }
      std::this_thread::sleep_for(10ms);
    }
    return last;
  }

  TempDir dir_;
  fs::path home_ = dir_ / "home";
  fs::path locked_;  // a folder made unwritable, given back its rights at the end
  unsigned long window_ = 0;
  int pid_ = 0;
};

TEST_F(LiveWindowOpenedWith, ApplyAndRestoreSaveANewFileBesideTheBrushFile) {
  const Picture brush = TestBrush();
  const fs::path file = dir_ / "my brush.png";
  const fs::path result = dir_ / "my brush (transparency).png";
  SavePng(file.string(), brush);
  const std::string original = ReadFile(file);
  // A result of an earlier run: replaced.
  WriteFile(result, EncodePngOf());
  const std::vector<uint8_t> expected = ExpectedAlpha(brush, 0.5f, 0.5f);
  ASSERT_NE(expected, AlphaOf(brush));

  ASSERT_NO_FATAL_FAILURE(Launch(file));
  // The window shows that brush: what the headless renderer draws of it.
  const Finished headless =
      RunHeadless({"--brush", file.string(), "--no-dialogs", "--settings", "none.ini",
                   "--screenshot", (dir_ / "headless.png").string()},
                  dir_);
  ASSERT_EQ(headless.exitCode, 0) << headless.err;
  EXPECT_EQ(RgbOf(Screenshot("opened.png")),
            RgbOf(FilePictureLoader().Load((dir_ / "headless.png").string())));
  EXPECT_EQ(Title(), "Brush transparency");

  Click(kApplyX, kApplyY);
  const Picture applied =
      PictureWhen(result, [&](const Picture& p) { return AlphaOf(p) == expected; });
  EXPECT_EQ(AlphaOf(applied), expected);
  EXPECT_EQ(RgbOf(applied), RgbOf(brush));
  // Where it went, in the title, which waits for no click.
  std::string title = Title();
  for (int i = 0; i < 300 && title == "Brush transparency"; ++i) {
    std::this_thread::sleep_for(10ms);
    title = Title();
  }
  EXPECT_EQ(title, "Saved as my brush (transparency).png in " + dir_.Path().string() +
                       " - Brush transparency");
  Screenshot("applied.png");

  Click(kRestoreX, kRestoreY);
  EXPECT_EQ(PictureWhen(result, [&](const Picture& p) { return p == brush; }), brush);
  Click(kApplyX, kApplyY);
  EXPECT_EQ(AlphaOf(PictureWhen(result, [&](const Picture& p) { return AlphaOf(p) == expected; })),
            expected);
  EXPECT_EQ(ReadFile(file), original) << "the brush file itself was written";
  // Told once a run, whatever the number of saves.
  EXPECT_EQ(ReadFile(Err()),
            "brush-transparency: saved the brush as \"" + result.string() + "\"\n");
}

TEST_F(LiveWindowOpenedWith, AFolderThatCannotBeWrittenSendsTheResultToThePicturesFolder) {
  const Picture brush = TestBrush();
  locked_ = dir_ / "locked";
  fs::create_directory(locked_);
  const fs::path file = locked_ / "round.png";
  SavePng(file.string(), brush);
  fs::permissions(locked_,
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  // Root writes into any folder that is not immutable.
  if (::geteuid() == 0 && std::system(("chattr +i '" + locked_.string() + "'").c_str()) != 0)
    GTEST_SKIP() << "as root, and chattr cannot make a folder immutable here";
  WriteFile(home_ / ".config" / "user-dirs.dirs",
            "# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
  const fs::path result = home_ / "Bilder" / "round (transparency).png";

  ASSERT_NO_FATAL_FAILURE(Launch(file));
  Click(kApplyX, kApplyY);
  const std::vector<uint8_t> expected = ExpectedAlpha(brush, 0.5f, 0.5f);
  EXPECT_EQ(AlphaOf(PictureWhen(result, [&](const Picture& p) { return AlphaOf(p) == expected; })),
            expected);
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(locked_))
    names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"round.png"});

  // Without a home there is no pictures folder: refused at the start.
  const std::string err = (dir_ / "no-home.txt").string();
  const int raw = std::system(("env -u HOME -u XDG_CONFIG_HOME '" + std::string(kProgram) +
                               "' --no-dialogs --screenshot '" + (dir_ / "shot.png").string() +
                               "' '" + file.string() + "' 2>'" + err + "'")
                                  .c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 1);
  EXPECT_EQ(ReadFile(err), "brush-transparency: cannot save the result of \"" + file.string() +
                               "\": its folder cannot be written, nor the pictures folder \"\"\n");
  EXPECT_FALSE(fs::exists(dir_ / "shot.png"));
}

}  // namespace
}  // namespace bt
