#pragma once
// GIMP 3 run for a test: gimp-console-3.0 (or gimp-3.0 on a display) with a new profile in the
// build tree, the plug-in of this build on its plug-in path, Script-Fu batch commands and a
// time limit. GIMP 3 makes its profile only in a folder that does not exist yet, so each run
// names a new one; a batch stops at its first failing command and GIMP then exits 70 (0 when
// all succeeded). No run ends with (gimp-quit 0): after a failure GIMP would never end.
//
//   Gimp3Session gimp;                                  // the test's folder, emptied
//   Gimp3Run run = gimp.Run({"(gimp-message \"hi\")"});
//   EXPECT_EQ(run.status, 0) << run.log;

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gimp/gimp_test_tools.h"
#include "support/scratch_folder.h"

namespace bt {

inline constexpr char kBatchOk[] = "batch command executed successfully";

// Whether the tests take the plug-in that GIMP finds in its own plug-in folder, where a
// package installs it (BT_GIMP3_INSTALLED=1 in the environment), rather than this build's.
inline bool TestsInstalledPlugIn() {
  const char* installed = std::getenv("BT_GIMP3_INSTALLED");
  return installed && std::string(installed) == "1";
}

// Why GIMP 3 tests cannot run here, or empty.
inline std::string Gimp3Missing() {
  if (!TestsInstalledPlugIn() && std::string(BT_GIMP3_PLUG_IN_DIR).empty()) {
    return "the plug-in was not built (no gimp-3.0 >= 3.0 / gimpui-3.0 development files)";
  }
  if (FindProgram("gimp-console-3.0").empty()) return "gimp-console-3.0 is not installed";
  return {};
}

#define BT_SKIP_WITHOUT_GIMP3()                                    \
  do {                                                             \
    const std::string missing = ::bt::Gimp3Missing();              \
    if (!missing.empty()) GTEST_SKIP() << "skipping: " << missing; \
  } while (false)

struct Gimp3Run {
  int status = -1;  // GIMP's exit status: 0, or 70 when a batch command failed
  std::string log;  // its standard output and error together
};

class Gimp3Session {
 public:
  // The test's own folder under the build tree, named after it.
  Gimp3Session() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = std::filesystem::path(BT_GIMP3_TEST_ROOT) /
            (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(root_);
    for (const char* sub : {"home", "config", "cache", "data", "runtime", "files"}) {
      std::filesystem::create_directories(root_ / sub);
    }
    std::filesystem::permissions(root_ / "runtime", std::filesystem::perms::owner_all);
  }

  // Preferences for the gimprc of every run from now on (brush-path, ${gimp_dir} for the
  // profile).
  void AddGimprc(const std::string& lines) { gimprc_ += lines; }

  // The profile of the last run (the next run's until then), and its brushes folder.
  std::filesystem::path Profile() const { return root_ / ("profile" + std::to_string(runs_)); }
  std::filesystem::path UserBrushes() const { return Profile() / "brushes"; }
  // The runs' HOME (home), XDG_CONFIG_HOME (config) and XDG_DATA_HOME (data).
  std::filesystem::path Folder(const std::string& name) const { return root_ / name; }
  // A folder for the test's own input and output files, kept from run to run.
  std::string File(const std::string& name) const { return (root_ / "files" / name).string(); }

  // The shell command of a run: the batch commands, each a -b of its own, after one that
  // sends messages to the log; its output to `log`. With a display it runs gimp-3.0, the
  // whole GUI, on it (for a test to drive), with `options` before the batch.
  std::string Command(const std::vector<std::string>& batch, int seconds,
                      const std::filesystem::path& log, const std::string& display = "",
                      const std::vector<std::string>& options = {}) const {
    const std::filesystem::path gimprc = root_ / ("gimprc" + std::to_string(runs_));
    std::ofstream(gimprc) << "(plug-in-path \"${gimp_plug_in_dir}/plug-ins"
                          << (TestsInstalledPlugIn() ? "" : ":" BT_GIMP3_PLUG_IN_DIR) << "\")\n"
                          << gimprc_;
    std::string cmd = "env -i PATH=" + ShellQuoted(std::getenv("PATH") ? std::getenv("PATH") : "") +
                      " LC_ALL=C.UTF-8 HOME=" + ShellQuoted((root_ / "home").string()) +
                      " GIMP3_DIRECTORY=" + ShellQuoted(Profile().string()) +
                      " XDG_CONFIG_HOME=" + ShellQuoted((root_ / "config").string()) +
                      " XDG_CACHE_HOME=" + ShellQuoted((root_ / "cache").string()) +
                      " XDG_DATA_HOME=" + ShellQuoted((root_ / "data").string()) +
                      " XDG_RUNTIME_DIR=" + ShellQuoted((root_ / "runtime").string()) +
                      // GTK's accessibility bus is no part of the test.
                      " NO_AT_BRIDGE=1";
    if (!display.empty()) {
      cmd += " DISPLAY=" + ShellQuoted(display);
      if (const char* auth = std::getenv("XAUTHORITY")) cmd += " XAUTHORITY=" + ShellQuoted(auth);
    }
    cmd += " timeout -k 5 " + std::to_string(seconds) +
           (display.empty() ? " gimp-console-3.0 -i --quit" : " gimp-3.0 --no-splash") + " -g " +
           ShellQuoted(gimprc.string()) + " --batch-interpreter=plug-in-script-fu-eval";
    for (const std::string& o : options) cmd += " " + ShellQuoted(o);
    cmd += " -b '(gimp-message-set-handler CONSOLE)'";
    for (const std::string& b : batch) cmd += " -b " + ShellQuoted(b);
    return cmd + " </dev/null >" + ShellQuoted(log.string()) + " 2>&1";
  }

  // A new profile for the next run, and that run's log file.
  std::filesystem::path NextRun() const {
    ++runs_;
    std::filesystem::remove_all(Profile());  // GIMP makes it, as it does for a new user
    return root_ / ("run" + std::to_string(runs_) + ".log");
  }

  // Runs GIMP headless with a new profile.
  Gimp3Run Run(const std::vector<std::string>& batch, int seconds = 120) const {
    const std::filesystem::path log = NextRun();
    const int status = std::system(Command(batch, seconds, log).c_str());
    Gimp3Run run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.log = ReadFileText(log.string());
    EXPECT_NE(run.status, 124) << "GIMP ran out of time:\n" << run.log;
    return run;
  }

 private:
  std::filesystem::path root_;
  std::string gimprc_;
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
