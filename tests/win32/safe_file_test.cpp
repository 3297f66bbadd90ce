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
#include "support/scratch_folder.h"

namespace bt {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const Bytes kNew = {'n', 'e', 'w', 0, 0xFF, '\n'};
const std::string kOld = "old content";
const std::string kNewText(kNew.begin(), kNew.end());

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

DWORD Attributes(const std::string& path) {
  return GetFileAttributesW(Utf8ToWide(path).c_str());
}

struct WriteCase {
  const char* what;
  std::function<void(const ScratchFolder&)> setUp;
  std::string target;
  std::function<void(const ScratchFolder&)> check;
  std::vector<std::string> names;  // everything in the folder afterwards
};

TEST(Win32SafeFile, WritesLandOnlyInTheFileAskedFor) {
  const std::string longName = std::string(200, 'n') + ".png";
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
         EXPECT_NE(Attributes(d.File("f.png")) & FILE_ATTRIBUTE_HIDDEN, 0u);
       },
       {"f.png"}},
      {"a file with another hard link becomes a new file; the other name keeps the old",
       [](const ScratchFolder& d) {
         WriteText(d.File("f.png"), kOld);
         ASSERT_TRUE(CreateHardLinkW(Utf8ToWide(d.File("other.png")).c_str(),
                                     Utf8ToWide(d.File("f.png")).c_str(), nullptr));
       },
       "f.png",
       [](const ScratchFolder& d) { EXPECT_EQ(ReadFileText(d.File("other.png")), kOld); },
       {"f.png", "other.png"}},
      {"a long name", [](const ScratchFolder&) {}, longName, nullptr, {longName}},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder dir;
    c.setUp(dir);
    ReplaceFile(dir.File(c.target), kNew);
    EXPECT_EQ(ReadFileText(dir.File(c.target)), kNewText);
    if (c.check) c.check(dir);
    EXPECT_EQ(dir.Names(), c.names);  // and so no temporary file either
  }
}

TEST(Win32SafeFile, ASymbolicLinkStaysAndItsFileIsReplaced) {
  ScratchFolder dir;
  fs::create_directory(dir.File("real"));
  WriteText(dir.File("real\\f.png"), kOld);
  // Wine 8 answers success and makes no link.
  if (!CreateSymbolicLinkW(Utf8ToWide(dir.File("link.png")).c_str(),
                           Utf8ToWide(dir.File("real\\f.png")).c_str(), 0) ||
      Attributes(dir.File("link.png")) == INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "this system makes no symbolic links";
  }
  ReplaceFile(dir.File("link.png"), kNew);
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
      const std::string start = StandardDescription(c.number) + ": " + Quoted(c.target) + c.reason;
      EXPECT_EQ(e.Description().substr(0, start.size()), start) << e.Description();
    }
  }
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"folder.png"});
}

}  // namespace
}  // namespace bt
