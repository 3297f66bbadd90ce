/*
 * Runs ReplaceFile on real files in scratch folders and checks the content, the mode, the folder
 * listing and the exact error text. Refusals and link cases run in the test's own process; those
 * that need a resource limit, another user or a signal run in a forked child through InChild,
 * which hands back the wait status and the text from a pipe. ReplaceAndReport is the child's half
 * and turns the outcome into an exit code and a message. Tests that act while a write is half way
 * install a pause hook, and gPausePipe and gWhilePaused carry to it what a hook without captures
 * cannot hold.
 */
#include "platform/posix/safe_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "automation/automation_error.h"
#include "automation/quoted.h"
#include "support/replace_file_cases.h"
#include "support/scratch_folder.h"

namespace bt {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The mode is set by chmod after the write because the umask has no effect on chmod, so the file
// has exactly the mode asked for. A failed ASSERT here returns from this helper, not from the test
// that called it.
void WriteWithMode(const std::string& path, const std::string& text, mode_t mode) {
  WriteText(path, text);
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

// stat follows links, so for a link this is the mode of the file it leads to. The mask 07777 drops
// the file type and keeps the permission, setuid, setgid and sticky bits. If stat fails, the test
// is marked as failed and the zeroed struct gives 0.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// The umask for the whole of one test, and back.
class Umask {
 public:
  // umask has no way to read the mask without setting it, so one call both installs the new mask
  // and yields the one that the destructor puts back.
  explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
  ~Umask() { ::umask(previous_); }

 private:
  mode_t previous_;
};

TEST(SafeFile, WritesLandOnlyInTheFileAskedFor) {
  // Fixes the result for a new file whatever mask the tests are started with: 0666 without the
  // bits of 022 is 0644, as the first case expects.
  Umask mask(022);
  // 244 characters in all. File systems commonly allow 255 bytes for a name, so a temporary name
  // built by adding more than 11 characters to this one would not fit.
  const std::string longName = std::string(240, 'n') + ".png";
  const std::vector<WriteCase> cases = {
      {"a new file gets the usual mode",
       [](const ScratchFolder&) {},
       "f.png",
       [](const ScratchFolder& d) { EXPECT_EQ(ModeOf(d.File("f.png")), 0644u); },
       {"f.png"}},
      {"an existing file of mode 600 keeps it",
       [](const ScratchFolder& d) { WriteWithMode(d.File("f.png"), kOld, 0600); },
       "f.png",
       [](const ScratchFolder& d) { EXPECT_EQ(ModeOf(d.File("f.png")), 0600u); },
       {"f.png"}},
      {"an existing file of mode 640 keeps it",
       [](const ScratchFolder& d) { WriteWithMode(d.File("f.png"), kOld, 0640); },
       "f.png",
       [](const ScratchFolder& d) { EXPECT_EQ(ModeOf(d.File("f.png")), 0640u); },
       {"f.png"}},
      {"a symlink stays and the file it leads to is replaced in its own folder",
       [](const ScratchFolder& d) {
         fs::create_directory(d.File("real"));
         WriteWithMode(d.File("real/f.png"), kOld, 0600);
         fs::create_symlink("real/f.png", d.File("link.png"));
       },
       "link.png",
       [](const ScratchFolder& d) {
         // is_symlink looks at the link itself. A rename onto link.png would have put a regular
         // file in its place and left real/f.png with the old text.
         EXPECT_TRUE(fs::is_symlink(d.File("link.png")));
         EXPECT_EQ(fs::read_symlink(d.File("link.png")), "real/f.png");
         EXPECT_EQ(ReadFileText(d.File("real/f.png")), kNewText);
         EXPECT_EQ(ModeOf(d.File("real/f.png")), 0600u);
       },
       {"link.png", "real", "real/f.png"}},
      {"a link to a link to a file not there yet",
       [](const ScratchFolder& d) {
         fs::create_directory(d.File("real"));
         // A relative link is resolved from the folder that holds it, not from where the walk
         // began: two.png leads to real/one.png, and ../real/f.png taken from real is real/f.png.
         // Taken from the scratch folder it would point outside it.
         fs::create_symlink("../real/f.png", d.File("real/one.png"));
         fs::create_symlink("real/one.png", d.File("two.png"));
       },
       "two.png",
       [](const ScratchFolder& d) { EXPECT_EQ(ReadFileText(d.File("real/f.png")), kNewText); },
       {"real", "real/f.png", "real/one.png", "two.png"}},
      {"a file with another hard link becomes a new file; the other name keeps the old",
       [](const ScratchFolder& d) {
         WriteText(d.File("f.png"), kOld);
         fs::create_hard_link(d.File("f.png"), d.File("other.png"));
       },
       "f.png",
       [](const ScratchFolder& d) {
         EXPECT_EQ(ReadFileText(d.File("other.png")), kOld);
         // A count of 1 shows that f.png is a new file. Writing into the old one would have left
         // the count at 2 and changed other.png as well.
         EXPECT_EQ(fs::hard_link_count(d.File("f.png")), 1u);
       },
       {"f.png", "other.png"}},
      {"a name of 240 characters", [](const ScratchFolder&) {}, longName, nullptr, {longName}},
  };
  RunWriteCases(cases,
                [](const std::string& path, const Bytes& bytes) { ReplaceFile(path, bytes); });
}

struct RefusalCase {
  const char* what;
  std::function<void(const ScratchFolder&)> setUp;
  std::string target;
  // Also selects the standard description with which the expected message begins.
  int32_t number;
  std::string reason;  // the end of the message
};

TEST(SafeFile, RefusedTargetsAreNamedAndLeftAsTheyWere) {
  const std::vector<RefusalCase> cases = {
      {"a character device, through a link",
       [](const ScratchFolder& d) { fs::create_symlink("/dev/null", d.File("null.png")); },
       "null.png", kErrPathFileAccess, " (which leads to \"/dev/null\"): not a regular file"},
      {"a FIFO",
       [](const ScratchFolder& d) { ASSERT_EQ(::mkfifo(d.File("fifo.png").c_str(), 0644), 0); },
       "fifo.png", kErrPathFileAccess, ": not a regular file"},
      {"a folder", [](const ScratchFolder& d) { fs::create_directory(d.File("dir.png")); },
       "dir.png", kErrPathFileAccess, ": not a regular file"},
      {"a missing folder", [](const ScratchFolder&) {}, "none/f.png", kErrPathNotFound,
       ": No such file or directory"},
      {"a loop of links",
       [](const ScratchFolder& d) {
         // A symlink may be made before its target exists, so the first link dangles until the
         // second one closes the loop.
         fs::create_symlink("b.png", d.File("a.png"));
         fs::create_symlink("a.png", d.File("b.png"));
       },
       "a.png", kErrPathFileAccess, ": Too many levels of symbolic links"},
      {"a control character in the name",
       [](const ScratchFolder& d) { fs::create_directory(d.File("x\x1b[2Jy")); }, "x\x1b[2Jy",
       kErrPathFileAccess, ": not a regular file"},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder dir;
    c.setUp(dir);
    // Listed after setUp, so the comparison at the end covers the case's own entries and would
    // also show a temporary file left behind.
    const std::vector<std::string> before = dir.Names();
    try {
      ReplaceFile(dir.File(c.target), kNew);
      ADD_FAILURE() << "written";
    } catch (const AutomationError& e) {
      EXPECT_EQ(e.Number(), c.number);
      // For the FIFO this is: Path/File access error: "<folder>/fifo.png": not a regular file. The
      // path goes through Quoted here too, so the name with a control character is expected in its
      // quoted form.
      EXPECT_EQ(e.Description(),
                StandardDescription(c.number) + ": " + Quoted(dir.File(c.target)) + c.reason);
    }
    EXPECT_EQ(dir.Names(), before);
  }
  // A rename onto the device's own path, possible when the tests run as root, would have left a
  // regular file there.
  struct stat st {};
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// --- In a child process: limits, users and signals that must not touch the test itself ------

struct ChildResult {
  // Stays -1 if waitpid fails.
  int status = -1;      // as waitpid gives it
  std::string message;  // what the child wrote to its pipe
};

// Runs body in a child process, which ends with body's result as its exit code.
ChildResult InChild(const std::function<int(int pipeFd)>& body,
                    const std::function<void(pid_t child, int pipeFd)>& whileRunning = {}) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  // The child works on a copy of the memory, so hooks, globals, signal handlers and limits that
  // body sets do not reach the test process. It leaves by _exit, which skips the exit handlers and
  // the buffered output inherited from the parent and keeps it from returning into the test
  // runner.
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    ::_exit(body(fds[1]));
  }
  ::close(fds[1]);
  // Runs before the pipe is drained, so a byte that the callback reads is not part of message.
  if (whileRunning) whileRunning(child, fds[0]);
  ChildResult result;
  char buffer[512];
  // read returns 0 once every write end is closed, which is why the parent closes its own first;
  // otherwise this loop would not end. Draining comes before waitpid because a child blocked on a
  // full pipe could not exit.
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
    result.message.append(buffer, n);
  ::close(fds[0]);
  ::waitpid(child, &result.status, 0);
  return result;
}

// The child's side: ReplaceFile's error, sent back as text.
int ReplaceAndReport(int pipeFd, const std::string& path, const Bytes& bytes) {
  // Exit codes of the child: 0 for written, 1 for refused with the text in the pipe, 3 if the text
  // could not be sent. The tests add 4, 5 and 6 for trouble of their own, so that it is not taken
  // for a refusal.
  try {
    ReplaceFile(path, bytes);
    return 0;
  } catch (const AutomationError& e) {
    const std::string& text = e.Description();
    if (::write(pipeFd, text.data(), text.size()) < 0) return 3;
    return 1;
  }
}

TEST(SafeFile, AFailedWriteGivesTheReasonAndLeavesTheOldFile) {
  ScratchFolder dir;
  WriteText(dir.File("f.png"), kOld);
  // A file size limit makes the write itself fail part of the way.
  const ChildResult r = InChild([&](int pipeFd) {
    ::signal(SIGXFSZ, SIG_IGN);
    // 100000 bytes do not fit under a limit of 4096. Passing the limit raises SIGXFSZ, which by
    // default ends the process; with the signal ignored, write fails with EFBIG instead, the "File
    // too large" expected below.
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    return ReplaceAndReport(pipeFd, dir.File("f.png"), Bytes(100000, 'x'));
  });
  ASSERT_TRUE(WIFEXITED(r.status));
  EXPECT_EQ(WEXITSTATUS(r.status), 1);
  EXPECT_EQ(r.message, "Path/File access error: " + Quoted(dir.File("f.png")) + ": File too large");
  EXPECT_EQ(ReadFileText(dir.File("f.png")), kOld);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"f.png"});
}

TEST(SafeFile, WhatTheCallerMayNotWriteIsRefused) {
  struct Case {
    const char* what;
    std::string file;  // made by root with kOld, then owned by the caller
    mode_t fileMode;
    mode_t folderMode;
  };
  // In the first case the folder's mode would allow a rename over the file, so the refusal has to
  // come from the file's own mode. In the second the file is writable, but no new name can be made
  // in its folder.
  const std::vector<Case> cases = {
      {"a read-only file in a folder open to all", "f.png", 0444, 0777},
      {"a file in a read-only folder", "ro/f.png", 0644, 0555},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder dir;
    const std::string folder = fs::path(dir.File(c.file)).parent_path().string();
    fs::create_directories(folder);
    WriteWithMode(dir.File(c.file), kOld, c.fileMode);
    // Comes after the file is written, since a folder of mode 0555 takes no new entries from an
    // ordinary user.
    ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
    // The order of the calls matters: chown needs root, and setgid must come before setuid, which
    // gives up the right to change the group. When the tests do not run as root, the caller owns
    // the file already.
    const ChildResult r = InChild([&](int pipeFd) {
      // Permissions do not hold for root: be somebody else, who owns the file.
      if (::geteuid() == 0 && (::chown(dir.File(c.file).c_str(), 65534, 65534) != 0 ||
                               ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
        return 4;
      }
      return ReplaceAndReport(pipeFd, dir.File(c.file), kNew);
    });
    ASSERT_TRUE(WIFEXITED(r.status));
    EXPECT_EQ(WEXITSTATUS(r.status), 1);
    EXPECT_EQ(r.message,
              "Path/File access error: " + Quoted(dir.File(c.file)) + ": Permission denied");
    EXPECT_EQ(ReadFileText(dir.File(c.file)), kOld);
    EXPECT_EQ(ModeOf(dir.File(c.file)), c.fileMode);
    // Searched for anywhere in the name, since entries of a subfolder are listed with their folder
    // in front, as in real/f.png above.
    const std::vector<std::string> names = dir.Names();
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& n) { return n.find(".bt") != n.npos; }),
              0);
    ::chmod(folder.c_str(), 0755);  // so that the folder can be removed
  }
}

// Set in the child just before the hook is installed; the parent's copy keeps -1.
int gPausePipe = -1;

// Tells the test that the temporary file is written, then waits for the signal.
void SignalAndWait() {
  const char ready = 'r';
  if (::write(gPausePipe, &ready, 1) != 1) ::_exit(5);
  // pause returns after a signal handler has run, so the loop keeps the child here until a signal
  // ends it.
  for (;;) ::pause();
}

TEST(SafeFile, ASignalMidWriteEndsTheProgramAndRemovesTheTemporaryFile) {
  for (const int signal : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE}) {
    SCOPED_TRACE(strsignal(signal));
    ScratchFolder dir;
    WriteText(dir.File("f.png"), kOld);
    std::vector<std::string> whilePaused;
    const ChildResult r = InChild(
        [&](int pipeFd) {
          const rlimit noCore{0, 0};  // SIGQUIT would leave one
          ::setrlimit(RLIMIT_CORE, &noCore);
          gPausePipe = pipeFd;
          SetReplaceFilePauseForTests(SignalAndWait);
          return ReplaceAndReport(pipeFd, dir.File("f.png"), Bytes(1 << 20, 'x'));
        },
        [&](pid_t child, int pipeFd) {
          char ready = 0;
          // Blocks until the hook has run, so the listing and the signal both fall while the
          // temporary file exists.
          ASSERT_EQ(::read(pipeFd, &ready, 1), 1);
          whilePaused = dir.Names();
          ::kill(child, signal);
        });
    // The child must die of the signal itself. Cleaning up and then exiting with a code, even 128
    // plus the signal's number, would fail here.
    ASSERT_TRUE(WIFSIGNALED(r.status)) << r.status << " " << r.message;
    // The shell adds 128 to the signal's number: SIGHUP is 1 and gives 129, SIGPIPE is 13 and
    // gives 141.
    EXPECT_EQ(WTERMSIG(r.status), signal);  // as the shell reports it: 129, 130, 131, 143, 141
    ASSERT_EQ(whilePaused.size(), 2u);      // the test did stop the write half way
    // Relies on the order of the listing, where '.' comes before 'f'.
    EXPECT_TRUE(whilePaused[0].starts_with(".bt")) << whilePaused[0];
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"f.png"});
    EXPECT_EQ(ReadFileText(dir.File("f.png")), kOld);
  }
}

TEST(SafeFile, ASignalTheProgramHandlesItselfIsLeftToIt) {
  ScratchFolder dir;
  const ChildResult r = InChild(
      [&](int pipeFd) {
        // Static, so that the handler and the hook can use it without a capture; volatile
        // sig_atomic_t is the type a handler may write to.
        static volatile sig_atomic_t seen = 0;
        ::signal(SIGTERM, [](int) { seen = 1; });
        gPausePipe = pipeFd;
        SetReplaceFilePauseForTests([] {
          // Held back until sigsuspend, so that it cannot slip in before the wait.
          sigset_t term, waiting;
          sigemptyset(&term);
          sigaddset(&term, SIGTERM);
          ::sigprocmask(SIG_BLOCK, &term, &waiting);
          // waiting holds the mask from before the block. Taking SIGTERM out of it lets the signal
          // in during sigsuspend even if it was blocked on entry. sigsuspend changes the mask and
          // waits in one step, so a signal sent right after the ready byte is not lost.
          sigdelset(&waiting, SIGTERM);
          const char ready = 'r';
          if (::write(gPausePipe, &ready, 1) != 1) ::_exit(5);
          while (!seen) ::sigsuspend(&waiting);
          ::sigprocmask(SIG_UNBLOCK, &term, nullptr);
        });
        const int result = ReplaceAndReport(pipeFd, dir.File("f.png"), kNew);
        struct sigaction after {};
        ::sigaction(SIGTERM, nullptr, &after);
        // Three things must hold: the write finished although the signal came, the program's
        // handler ran, and the handler was not reset to the default afterwards.
        return result == 0 && seen && after.sa_handler != SIG_DFL ? 0 : 6;
      },
      [&](pid_t child, int pipeFd) {
        char ready = 0;
        ASSERT_EQ(::read(pipeFd, &ready, 1), 1);
        ::kill(child, SIGTERM);
      });
  ASSERT_TRUE(WIFEXITED(r.status)) << r.status;
  EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.message;
  EXPECT_EQ(ReadFileText(dir.File("f.png")), kNewText);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"f.png"});
}

// What the pause hook of the next test does to the folder while the write is half way.
std::function<void()> gWhilePaused;

TEST(SafeFile, ALinkPlantedBeforeTheRenameIsRefusedAndLeadsNowhere) {
  struct Case {
    const char* what;
    std::function<void(const ScratchFolder&)> setUp;
    std::vector<std::string> names;  // everything in the folder afterwards
  };
  const std::vector<Case> cases = {
      {"no file yet", [](const ScratchFolder&) {}, {"f.png", "victim"}},
      {"a file",
       [](const ScratchFolder& d) { WriteText(d.File("f.png"), kOld); },
       {"f.png", "victim"}},
      {"a link to another file",
       [](const ScratchFolder& d) {
         WriteText(d.File("mine.png"), kOld);
         fs::create_symlink("mine.png", d.File("f.png"));
       },
       {"f.png", "mine.png", "victim"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder dir;
    WriteText(dir.File("victim"), kOld);
    c.setUp(dir);
    // Worked out before the write, because the hook swaps f.png. In the third case f.png leads to
    // mine.png, so that is the planned target; in the others it is f.png itself.
    const std::string planned =
        fs::is_symlink(dir.File("f.png")) ? dir.File("mine.png") : dir.File("f.png");
    gWhilePaused = [&] {
      // Removes a link rather than its target, and returns false without an error when there is no
      // f.png, as in the first case.
      fs::remove(dir.File("f.png"));
      fs::create_symlink("victim", dir.File("f.png"));
    };
    SetReplaceFilePauseForTests([] { gWhilePaused(); });
    try {
      ReplaceFile(dir.File("f.png"), kNew);
      ADD_FAILURE() << "written";
    } catch (const AutomationError& e) {
      EXPECT_EQ(e.Description(), "Path/File access error: " + Quoted(dir.File("f.png")) +
                                     " now leads to " + Quoted(dir.File("victim")) + ", not to " +
                                     Quoted(planned) + "; not written");
    }
    // The hook belongs to the whole process. Left in place, it would run in later writes and reach
    // variables that are gone.
    SetReplaceFilePauseForTests(nullptr);
    EXPECT_EQ(ReadFileText(dir.File("victim")), kOld);
    EXPECT_EQ(dir.Names(), c.names);  // no temporary file left
    if (fs::exists(dir.File("mine.png"))) {
      EXPECT_EQ(ReadFileText(dir.File("mine.png")), kOld);
    }
  }
}

TEST(SafeFile, ACallersCheckThatFailsJustBeforeTheReplaceLeavesTheTarget) {
  // The helper is given ReplaceFile itself, not a lambda of path and bytes as in RunWriteCases.
  ExpectALateCheckRefusesTheWrite(ReplaceFile);
}

}  // namespace
}  // namespace bt
