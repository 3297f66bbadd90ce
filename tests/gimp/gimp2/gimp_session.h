#pragma once
// GIMP 2.10 run for a test: gimp-console (or gimp under a display) with a profile of its own
// in the build tree, the plug-in of this build on its plug-in path, Script-Fu batch commands
// and a time limit. gimp-console exits 0 even when a command fails, so tests judge a run by
// the files it wrote and by its log, never by its exit status.
//
//   GimpSession gimp("layers");                        // a fresh profile, every run
//   std::string log = gimp.Run({"-d"}, {"(gimp-message \"hi\")"});
//   EXPECT_EQ(CountOf(log, kBatchOk), 1);

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gimp/gimp_test_tools.h"
#include "support/scratch_folder.h"

namespace bt {

inline constexpr char kBatchOk[] = "batch command executed successfully";
inline constexpr char kBatchFailed[] = "batch command experienced an execution error";

// Why GIMP tests cannot run here, or empty.
inline std::string GimpMissing() {
  if (std::string(BT_GIMP_PLUG_IN_DIR).empty()) {
    return "the plug-in was not built (no gimp-2.0 >= 2.10 / gimpui-2.0 development files)";
  }
  if (FindProgram("gimp-console-2.10").empty()) return "gimp-console-2.10 is not installed";
  return {};
}

#define BT_SKIP_WITHOUT_GIMP()                                     \
  do {                                                             \
    const std::string missing = ::bt::GimpMissing();               \
    if (!missing.empty()) GTEST_SKIP() << "skipping: " << missing; \
  } while (false)

class GimpSession {
 public:
  // A fresh profile under the build tree, named after the test; `gimprc` is added to its
  // gimprc (preferences such as brush-path, ${gimp_dir} for the profile). The plug-in is
  // looked for in pluginDir/brush-transparency/ (this build's by default).
  explicit GimpSession(const std::string& gimprc = "",
                       const std::string& pluginDir = BT_GIMP_PLUG_IN_DIR) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = std::filesystem::path(BT_GIMP_TEST_ROOT) /
            (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(root_);
    for (const char* sub : {"home", "config", "cache", "data", "runtime", "files"}) {
      std::filesystem::create_directories(root_ / sub);
    }
    std::filesystem::permissions(root_ / "runtime", std::filesystem::perms::owner_all);
    // The writable data folders GIMP expects; without them it complains at every exit.
    for (const char* sub : {"brushes", "dynamics", "fonts", "gradients", "mypaint-brushes",
                            "palettes", "patterns", "tool-presets"}) {
      std::filesystem::create_directories(Profile() / sub);
    }
    std::ofstream(Profile() / "gimprc")
        << "(plug-in-path \"${gimp_plug_in_dir}/plug-ins:" << pluginDir << "\")\n"
        << gimprc;
  }

  std::filesystem::path Profile() const { return root_ / "gimp"; }
  // The run's own home: its XDG folders are config/, data/, cache/ and runtime/ in it.
  std::filesystem::path Root() const { return root_; }
  std::filesystem::path UserBrushes() const { return Profile() / "brushes"; }
  // A folder for the test's own input and output files.
  std::string File(const std::string& name) const { return (root_ / "files" / name).string(); }

  // Runs GIMP with the options (e.g. "-d") and the batch commands, each one -b of its own,
  // after one that sends messages to the log and before (gimp-quit 0), without which a batch
  // never ends. Returns the log: standard output and error together.
  std::string Run(const std::vector<std::string>& options, const std::vector<std::string>& batch,
                  int seconds = 120) const {
    const std::filesystem::path log = NextLog();
    const int status = std::system(Command(options, batch, seconds, log).c_str());
    (void)status;  // judged by the log and the files
    std::string text = ReadFileText(log.string());
    EXPECT_EQ(text.find("Batch mode disabled"), std::string::npos) << text;
    EXPECT_EQ(text.find("terminated"), std::string::npos) << "GIMP ran out of time:\n" << text;
    return text;
  }

  // The shell command of such a run, its output going to `log`. With a display it runs
  // gimp-2.10, the whole GUI, on it (for a test to start on its own and drive).
  std::string Command(const std::vector<std::string>& options,
                      const std::vector<std::string>& batch, int seconds,
                      const std::filesystem::path& log, const std::string& display = "") const {
    std::string cmd = "env -i PATH=" + ShellQuoted(std::getenv("PATH") ? std::getenv("PATH") : "") +
                      " LC_ALL=C.UTF-8 HOME=" + ShellQuoted((root_ / "home").string()) +
                      " GIMP2_DIRECTORY=" + ShellQuoted(Profile().string()) +
                      " XDG_CONFIG_HOME=" + ShellQuoted((root_ / "config").string()) +
                      " XDG_CACHE_HOME=" + ShellQuoted((root_ / "cache").string()) +
                      " XDG_DATA_HOME=" + ShellQuoted((root_ / "data").string()) +
                      " XDG_RUNTIME_DIR=" + ShellQuoted((root_ / "runtime").string()) +
                      // In sanitizer builds the plug-in's leak check would report GTK's and
                      // GEGL's own allocations at every exit.
                      " ASAN_OPTIONS=detect_leaks=0";
    if (!display.empty()) {
      cmd += " DISPLAY=" + ShellQuoted(display);
      if (const char* auth = std::getenv("XAUTHORITY")) cmd += " XAUTHORITY=" + ShellQuoted(auth);
    }
    cmd += " timeout -k 5 " + std::to_string(seconds) +
           (display.empty() ? " gimp-console-2.10 -f -i" : " gimp-2.10 -f");
    for (const std::string& o : options) cmd += " " + ShellQuoted(o);
    cmd += " -b '(gimp-message-set-handler 1)'";
    for (const std::string& b : batch) cmd += " -b " + ShellQuoted(b);
    return cmd + " -b '(gimp-quit 0)' </dev/null >" + ShellQuoted(log.string()) + " 2>&1";
  }

  // A new log file of this profile, one for each run.
  std::filesystem::path NextLog() const {
    return root_ / ("run" + std::to_string(++runs_) + ".log");
  }

 private:
  std::filesystem::path root_;
  mutable int runs_ = 0;
};

// brush-alpha of this build: `options` as they stand (already quoted where needed).
inline void RunBrushAlpha(const std::string& options, const std::string& in,
                          const std::string& out) {
  const std::string cmd =
      ShellQuoted(BRUSH_ALPHA_EXE) + " " + options + " " + ShellQuoted(in) + " " + ShellQuoted(out);
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

}  // namespace bt
