// The dialog inside GIMP under Xvfb: shown over the image, a screenshot taken, Softness
// changed with the keyboard alone and OK pressed; the layer then equals brush-alpha --softness
// on the same picture, and "Repeat" (run with last values) applies the same settings again.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "gimp/gimp2/gimp_session.h"
#include "gimp/gimp2/png_samples.h"
#include "gimp/gimp2/tip_picture.h"

namespace bt {
namespace {

using namespace std::chrono_literals;

// The output of a command, whitespace at its end removed.
std::string Output(const std::string& cmd) {
  std::string text;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p)) text += buffer;
    ::pclose(p);
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

TEST(GimpDialog, KeyboardSoftnessThenOkEqualsBrushAlpha) {
  BT_SKIP_WITHOUT_GIMP();
  const char* display = std::getenv("DISPLAY");
  if (!display || FindProgram("xdotool").empty() || FindProgram("import").empty() ||
      FindProgram("gimp-2.10").empty()) {
    GTEST_SKIP() << "skipping: needs a display (run under tests/e2e/run_under_xvfb.sh), xdotool, "
                    "ImageMagick's import and gimp-2.10";
  }
  GimpSession gimp;
  const std::string in = gimp.File("tip.png");
  const std::string ok = gimp.File("ok.png");
  const std::string repeat = gimp.File("repeat.png");
  const std::string shot = gimp.File("gimp-dialog.png");
  WritePngSamples(in, Disc(240, 200));

  // A window manager, when there is one, gives the windows their frames in the screenshot.
  pid_t windowManager = -1;
  if (const std::string openbox = FindProgram("openbox"); !openbox.empty()) {
    windowManager = ::fork();
    if (windowManager == 0) {
      ::execl(openbox.c_str(), "openbox", "--sm-disable", static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  const std::string load =
      "(car (file-png-load RUN-NONINTERACTIVE " + Scheme(in) + " " + Scheme(in) + "))";
  const auto save = [](const std::string& path) {
    return "(file-png-save2 RUN-NONINTERACTIVE img d " + Scheme(path) + " " + Scheme(path) +
           " 0 0 0 0 0 0 0 0 1) (gimp-image-clean-all img)";
  };
  std::string log;
  std::atomic<bool> ended = false;
  std::thread session([&] {
    log = gimp.Run({"-d", "-s"},
                   {"(let* ((img " + load +
                        ") (d (car (gimp-image-get-active-layer img)))) "
                        "(gimp-display-new img) "
                        "(plug-in-brush-transparency RUN-INTERACTIVE img d 0 255 0.5 0.5 0) " +
                        save(ok) + ")",
                    "(let* ((img " + load +
                        ") (d (car (gimp-image-get-active-layer img)))) "
                        "(plug-in-brush-transparency RUN-WITH-LAST-VALS img d 0 255 0.5 0.5 0) " +
                        save(repeat) + ")"},
                   120, "gimp-2.10", display);
    ended = true;
  });
  std::string window;
  for (auto until = std::chrono::steady_clock::now() + 90s;
       window.empty() && !ended && std::chrono::steady_clock::now() < until;
       std::this_thread::sleep_for(500ms)) {
    window = Output("xdotool search --name '^Brush Transparency$' 2>/dev/null | head -1");
  }
  EXPECT_FALSE(window.empty()) << "the dialog did not appear";
  if (!window.empty()) {
    std::this_thread::sleep_for(1s);  // the first preview drawn
    EXPECT_EQ(std::system(("import -window root " + ShellQuoted(shot)).c_str()), 0);
    // Alt+S is Softness's mnemonic: it focuses the spin button with its text selected.
    const std::string keys = "xdotool windowactivate --sync " + window +
                             " 2>/dev/null || xdotool windowfocus --sync " + window +
                             "; xdotool key alt+s && sleep 0.3 && xdotool key ctrl+a && "
                             "xdotool type 3 && xdotool key Tab && sleep 0.5 && xdotool key alt+o";
    EXPECT_EQ(std::system(keys.c_str()), 0) << keys;
  }
  session.join();
  if (windowManager > 0) {
    ::kill(windowManager, SIGTERM);
    ::waitpid(windowManager, nullptr, 0);
  }
  EXPECT_EQ(CountOf(log, kBatchOk), 3) << log;
  ASSERT_GT(std::filesystem::file_size(shot), 10'000u) << "the screenshot";

  const std::string expected = gimp.File("expected.png");
  RunBrushAlpha("--softness 3", in, expected);
  const PngSamples reference = ReadPngSamples(expected);
  RunBrushAlpha("--softness 0", in, gimp.File("softness-0.png"));
  const PngSamples untouched = ReadPngSamples(gimp.File("softness-0.png"));
  for (const std::string& out : {ok, repeat}) {
    SCOPED_TRACE(out);
    const PngSamples got = ReadPngSamples(out);
    EXPECT_EQ(got.channels, 4);
    EXPECT_EQ(got.samples, reference.samples);
  }
  // The keyboard's change is what made the difference: the dialog's starting values differ.
  EXPECT_NE(reference.samples, untouched.samples);
}

}  // namespace
}  // namespace bt
