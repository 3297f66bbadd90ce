/*
 * Checks ReplaceFile on a real file system: the new bytes must land in the named file and nowhere
 * else, and a write that is refused or cut short must leave the old contents. Most tests prepare a
 * ScratchFolder, call ReplaceFile, then compare both the file's text and the list of names in the
 * folder, which would show a forgotten temporary file. One test starts this same program again as
 * a child, hands it the target in an environment variable and lets it die in the middle of the
 * write.
 */
#include "platform/win32/safe_file.h"

#include <gtest/gtest.h>
#include <windows.h>
// The system's own ReplaceFile is a macro that would rename ours.
#undef ReplaceFile

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "automation/automation_error.h"
#include "automation/quoted.h"
#include "platform/win32/utf16.h"
#include "support/replace_file_cases.h"
#include "support/scratch_folder.h"

namespace bt {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A path that cannot be read gives INVALID_FILE_ATTRIBUTES, by which the symbolic link test tells
// that no link was made.
DWORD Attributes(const std::string& path) {
  return GetFileAttributesW(Utf8ToWide(path).c_str());
}

TEST(Win32SafeFile, WritesLandOnlyInTheFileAskedFor) {
  // 204 characters: allowed, as NTFS takes 255 in one name, but with only 51 to spare for anything
  // a temporary name might add.
  const std::string longName = std::string(200, 'n') + ".png";
  // Each case gives its title, a step that prepares the folder, the file to write, a further check
  // or null, and the names the folder should hold afterwards.
  const std::vector<WriteCase> cases = {
      {"a new file", [](const ScratchFolder&) {}, "f.png", nullptr, {"f.png"}},
      {"an existing file",
       [](const ScratchFolder& d) { WriteText(d.File("f.png"), kOld); },
       "f.png",
       nullptr,
       {"f.png"}},
      {"a hidden file stays hidden",
       [](const ScratchFolder& d) {
         WriteText(d.File("f.png"), kOld);
         SetFileAttributesW(Utf8ToWide(d.File("f.png")).c_str(), FILE_ATTRIBUTE_HIDDEN);
       },
       "f.png",
       [](const ScratchFolder& d) {
         // A newly made file is not hidden, so the attribute has to be carried over from the file
         // it replaces.
         EXPECT_NE(Attributes(d.File("f.png")) & FILE_ATTRIBUTE_HIDDEN, 0u);
       },
       {"f.png"}},
      {"a file with another hard link becomes a new file; the other name keeps the old",
       [](const ScratchFolder& d) {
         WriteText(d.File("f.png"), kOld);
         // Both names now lead to the same data. Writing in place would change other.png too, so
         // finding the old text there shows that f.png became a separate file.
         ASSERT_TRUE(CreateHardLinkW(Utf8ToWide(d.File("other.png")).c_str(),
                                     Utf8ToWide(d.File("f.png")).c_str(), nullptr));
       },
       "f.png",
       [](const ScratchFolder& d) { EXPECT_EQ(ReadFileText(d.File("other.png")), kOld); },
       {"f.png", "other.png"}},
      {"a long name", [](const ScratchFolder&) {}, longName, nullptr, {longName}},
  };
  RunWriteCases(cases,
                [](const std::string& path, const Bytes& bytes) { ReplaceFile(path, bytes); });
}

TEST(Win32SafeFile, ASymbolicLinkStaysAndItsFileIsReplaced) {
  ScratchFolder dir;
  // The link and its file lie in different folders, so a leftover beside either of them can be
  // told from the list of names.
  fs::create_directory(dir.File("real"));
  WriteText(dir.File("real\\f.png"), kOld);
  // Wine 8 answers success and makes no link.
  if (!CreateSymbolicLinkW(Utf8ToWide(dir.File("link.png")).c_str(),
                           Utf8ToWide(dir.File("real\\f.png")).c_str(), 0) ||
      Attributes(dir.File("link.png")) == INVALID_FILE_ATTRIBUTES) {
    // Making a link needs a privilege that ordinary accounts often lack, so a refusal skips the
    // test and does not fail it.
    GTEST_SKIP() << "this system makes no symbolic links";
  }
  ReplaceFile(dir.File("link.png"), kNew);
  // GetFileAttributesW describes the link itself and not its target, so this bit shows that the
  // link was not replaced by a plain file.
  EXPECT_NE(Attributes(dir.File("link.png")) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
  EXPECT_EQ(ReadFileText(dir.File("real\\f.png")), kNewText);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"link.png", "real", "real\\f.png"}));
}

TEST(Win32SafeFile, RefusedTargetsAreNamedAndLeftAsTheyWere) {
  ScratchFolder dir;
  fs::create_directory(dir.File("folder.png"));
  struct Case {
    std::string target;
    int32_t number;
    std::string reason;
  };
  // A device, a folder and a file in a folder that does not exist. The last reason ends at the
  // colon, which leaves the wording after it open.
  const std::vector<Case> cases = {
      {"NUL", kErrPathFileAccess, ": not a regular file"},
      {dir.File("folder.png"), kErrPathFileAccess, ": not a regular file"},
      {dir.File("none\\f.png"), kErrPathNotFound, ": "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    try {
      ReplaceFile(c.target, kNew);
      ADD_FAILURE() << "written";
    } catch (const AutomationError& e) {
      EXPECT_EQ(e.Number(), c.number);
      // Only the beginning is compared; whatever the description adds after it is shown if the
      // check fails.
      const std::string start = StandardDescription(c.number) + ": " + Quoted(c.target) + c.reason;
      EXPECT_EQ(e.Description().substr(0, start.size()), start) << e.Description();
    }
  }
  // The folder is still there, "none" was not created, and no temporary file stayed behind.
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"folder.png"});
}

// Run by the next test in a process of its own: ends the program in the middle of a write.
TEST(Win32SafeFile, DISABLED_ChildEndsMidWrite) {
  char target[MAX_PATH] = {};
  // Stops here when the test is started by hand without the variable, before anything is written.
  ASSERT_GT(GetEnvironmentVariableA("BT_SAFE_FILE_TARGET", target, MAX_PATH), 0u);
  // TerminateProcess ends the child at once, without destructors or exit handlers. Code 3 tells
  // the parent that the pause was reached; a child that got past the write would end with the test
  // runner's own code.
  SetReplaceFilePauseForTests([] { TerminateProcess(GetCurrentProcess(), 3); });
  ReplaceFile(target, Bytes(1 << 20, 'x'));
}

TEST(Win32SafeFile, AProgramEndedMidWriteLeavesNoTemporaryFile) {
  ScratchFolder dir;
  WriteText(dir.File("f.png"), kOld);
  wchar_t self[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  // The path is quoted because it may contain spaces. The filter alone would not run a test whose
  // name starts with DISABLED_, hence the first flag.
  std::wstring command = L"\"" + std::wstring(self) +
                         L"\" --gtest_also_run_disabled_tests"
                         L" --gtest_filter=Win32SafeFile.DISABLED_ChildEndsMidWrite";
  // The child copies the environment when it is created, so the variable is set before that and
  // can be removed straight after.
  SetEnvironmentVariableW(L"BT_SAFE_FILE_TARGET", Utf8ToWide(dir.File("f.png")).c_str());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
  // constant.
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &child));
  SetEnvironmentVariableW(L"BT_SAFE_FILE_TARGET", nullptr);
  // A child that hangs fails the test after a minute and does not block the run.
  ASSERT_EQ(WaitForSingleObject(child.hProcess, 60000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeProcess(child.hProcess, &code);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  EXPECT_EQ(code, 3u);  // it did stop half way
  EXPECT_EQ(ReadFileText(dir.File("f.png")), kOld);
  // The killed child ran no cleanup code, so the absence of a leftover cannot be owed to a
  // destructor.
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"f.png"});
}

TEST(Win32SafeFile, ACallersCheckThatFailsJustBeforeTheReplaceLeavesTheTarget) {
  ExpectALateCheckRefusesTheWrite(ReplaceFile);
}

}  // namespace
}  // namespace bt
