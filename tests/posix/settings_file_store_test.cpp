/*
 * Checks how SettingsFileStore finds, reads and refuses a settings file, both through Find and
 * through ReadThemeSettings. The fixture names a file in a fresh directory without creating it; a
 * test writes the file, builds a store on its path and then looks values up. The store opens the
 * file at the first lookup and keeps what it read, so the order of Write and Find matters. Errors
 * are compared by their whole text, and the scoped helpers remove the directories and restore the
 * environment variables afterwards.
 */
#include "platform/posix/settings_file_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <random>

#include "automation/automation_error.h"
#include "automation/quoted.h"
#include "theme/theme_settings.h"

namespace bt {
namespace {

namespace fs = std::filesystem;

// A fresh directory under the system's temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    // create_directories also accepts a directory that exists already, so the two random numbers
    // are what keeps runs at the same time apart.
    std::random_device rd;
    path_ =
        fs::temp_directory_path() / ("bt-settings-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(path_);
  }
  ~TempDir() {
    // The overload with an error code does not throw on a failed removal; an exception leaving a
    // destructor would end the program.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  // A copy would remove the directory while the other object still uses it.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// Sets (or, with nullptr, unsets) an environment variable for a scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied at once, since setenv may overwrite or free the text getenv points to. old_ stays
    // empty for a variable that was not set, which is not the same as one set to "".
    if (const char* old = getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_.c_str(), old_->c_str(), 1);
    else
      unsetenv(name_.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Replaces earlier content. The temporary stream is closed at the end of its statement, so the
// text is in the file when this returns.
void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class SettingsFileStoreTest : public ::testing::Test {
 protected:
  TempDir dir;
  // Must stay below dir, as members are initialised in the order of declaration. The folder
  // pelmora does not exist until Write makes it.
  fs::path file = dir.Path() / "pelmora" / "settings.ini";
};

TEST_F(SettingsFileStoreTest, MissingFileHoldsNothing) {
  SettingsFileStore store(file);
  EXPECT_EQ(store.Find("pelmora", "Startup", "Shine_Color"), std::nullopt);
  EXPECT_EQ(ReadThemeSettings(store), ThemeSettings{});
}

TEST_F(SettingsFileStoreTest, ReadsValuesOfPelmoraOnly) {
  Write(file, "[Startup]\nShine_Color=255\nborderless_buttons = 1\nShadow_Color=\n");
  SettingsFileStore store(file);
  EXPECT_EQ(store.Find("pelmora", "Startup", "Shine_Color"), "255");
  // Application, section and key are matched without regard to case, and the spaces around '=' in
  // the file are dropped.
  EXPECT_EQ(store.Find("Pelmora", "STARTUP", "Borderless_Buttons"), "1");
  // A key with nothing after '=' is found and gives an empty string; nullopt is kept for a key
  // that is absent.
  EXPECT_EQ(store.Find("pelmora", "Startup", "Shadow_Color"), "");
  EXPECT_EQ(store.Find("pelmora", "Startup", "Scroll_Bar_Color"), std::nullopt);
  EXPECT_EQ(store.Find("other", "Startup", "Shine_Color"), std::nullopt);
}

TEST_F(SettingsFileStoreTest, ThemeFromAFile) {
  Write(file, "[Startup]\nShine_Color=255\nBorderless_Scrollers=-1\nTextbox_Text_Color=2.5\n");
  SettingsFileStore store(file);
  ThemeSettings expected;
  expected.Shine_Color = 255;
  expected.Borderless_Scrollers = -1;
  // 2.5 becomes 2. Cutting off the fraction and rounding halves to even both give this, so the
  // case does not tell them apart.
  expected.Textbox_Text_Color = 2;
  EXPECT_EQ(ReadThemeSettings(store), expected);
}

TEST_F(SettingsFileStoreTest, FileIsReadOnceAtTheFirstLookup) {
  Write(file, "[Startup]\nShine_Color=1\n");
  SettingsFileStore store(file);
  Write(file, "[Startup]\nShine_Color=2\n");  // before the first lookup: seen
  EXPECT_EQ(store.Find("pelmora", "Startup", "Shine_Color"), "2");
  Write(file, "[Startup]\nShine_Color=3\n");  // after it: not seen
  EXPECT_EQ(store.Find("pelmora", "Startup", "Shine_Color"), "2");
}

TEST_F(SettingsFileStoreTest, MalformedFileIsReportedWithItsNameAndLineEveryTime) {
  Write(file, "[Startup]\nShine_Color=1\nShadow_Color 2\n");
  SettingsFileStore store(file);
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      store.Find("pelmora", "Startup", "Shine_Color");
      FAIL() << "expected an error";
    } catch (const AutomationError& e) {
      EXPECT_EQ(e.Number(), kErrInvalidCall);
      EXPECT_EQ(e.Description(),
                "settings file " + Quoted(file.string()) + ", line 3: expected Key=Value");
    }
  }
  // Another application has no file and is not affected.
  EXPECT_EQ(store.Find("other", "Startup", "Shine_Color"), std::nullopt);
}

struct RefusedCase {
  const char* what;
  std::function<fs::path(const fs::path& folder)> make;  // returns the settings file
  std::string reason;
};

TEST_F(SettingsFileStoreTest, WhatIsNoSmallRegularFileIsRefusedAtOnceNamingIt) {
  const std::vector<RefusedCase> cases = {
      {"a directory",
       [](const fs::path& d) {
         fs::create_directories(d / "settings.ini");
         return d / "settings.ini";
       },
       "is a directory"},
      {"an endless device", [](const fs::path&) { return fs::path("/dev/zero"); },
       "not a regular file"},
      {"a FIFO that nobody writes",
       [](const fs::path& d) {
         // Opening a FIFO for reading normally blocks until somebody opens it for writing, so a
         // store that did so would hang here instead of refusing.
         EXPECT_EQ(::mkfifo((d / "fifo.ini").c_str(), 0600), 0);
         return d / "fifo.ini";
       },
       "not a regular file"},
      {"one byte over 1 MiB",
       [](const fs::path& d) {
         // The section line takes 10 bytes, and 10 + 1048576 - 9 is 1048577, one over the limit.
         Write(d / "big.ini", "[Startup]\n" + std::string((1 << 20) - 9, ';'));
         return d / "big.ini";
       },
       "larger than 1 MiB (1048577 bytes)"},
      {"50 MB, all of it in one value",
       [](const fs::path& d) {
         Write(d / "huge.ini", "[Startup]\nShine_Color=");
         // Extends the file with NUL bytes without the test having to write them.
         fs::resize_file(d / "huge.ini", 50'000'000);
         return d / "huge.ini";
       },
       "larger than 1 MiB (50000000 bytes)"},
      {"a name with control characters",
       [](const fs::path& d) {
         fs::create_directories(d / "new\nline\x1b[31m");
         return d / "new\nline\x1b[31m";
       },
       "is a directory"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir folder;
    const fs::path path = c.make(folder.Path());
    // Stands outside the try: the constructor must accept such a path, and the refusal comes from
    // Find.
    SettingsFileStore store(path);
    try {
      store.Find("pelmora", "Startup", "Shine_Color");
      ADD_FAILURE() << "expected an error";
    } catch (const AutomationError& e) {
      EXPECT_EQ(e.Number(), kErrPathFileAccess);
      EXPECT_EQ(e.Description(),
                "Path/File access error: settings file " + Quoted(path.string()) + ": " + c.reason);
    }
  }
}

TEST_F(SettingsFileStoreTest, AFileOfExactly1MiBIsRead) {
  const std::string head = "[Startup]\nShine_Color=7\n";
  // Pads to 1048576 bytes, so the limit itself is still allowed. The long line of semicolons needs
  // no '=', unlike the malformed line further up.
  Write(file, head + std::string((1 << 20) - head.size(), ';'));
  ASSERT_EQ(fs::file_size(file), 1u << 20);
  SettingsFileStore store(file);
  EXPECT_EQ(store.Find("pelmora", "Startup", "Shine_Color"), "7");
}

TEST_F(SettingsFileStoreTest, ABadValueIsShownEscapedAndCutShort) {
  struct Case {
    const char* what;
    std::string value;
    // The quoted text that ends the message. "\\x1B" in the source is one backslash and three
    // characters, so the message holds no raw escape byte.
    std::string shown;
  };
  // The first literal is split because "\034" would be read as one octal escape, and its length of
  // 5 is given because construction from a plain C string would stop at the NUL. In the third,
  // \xC3 lacks its second byte, \xC0\xAF is an overlong form and \xED\xA0\x80 a surrogate, none of
  // them valid UTF-8.
  const std::vector<Case> cases = {
      {"a NUL does not end the message",
       std::string("12\0"
                   "34",
                   5),
       "\"12\\x0034\""},
      {"control characters stay on the line", "1\x1b[2J\x07x", "\"1\\x1B[2J\\x07x\""},
      {"bytes that are not UTF-8 are escaped, one by one", "a\xFF\xC3(\xC0\xAF\xED\xA0\x80",
       "\"a\\xFF\\xC3(\\xC0\\xAF\\xED\\xA0\\x80\""},
      {"a C1 control (a terminal's CSI) is escaped",
       "\xC2\x9B"
       "2J",
       "\"\\xC2\\x9B2J\""},
      {"UTF-8 text stays as it is", "gr\xC3\xBCn \xE2\x82\xAC \xF0\x9F\x8E\xA8",
       "\"gr\xC3\xBCn \xE2\x82\xAC \xF0\x9F\x8E\xA8\""},
      {"a long value is cut at 200 bytes", std::string(900'000, '9') + "x",
       "\"" + std::string(200, '9') + "...\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Even the value of 900001 bytes keeps the file under 1 MiB, so it is the value that is
    // refused and not the file.
    Write(file, "[Startup]\nShadow_Color=" + c.value + "\n");
    SettingsFileStore store(file);
    try {
      ReadThemeSettings(store);
      ADD_FAILURE() << "expected an error";
    } catch (const AutomationError& e) {
      EXPECT_EQ(e.Description(),
                StandardDescription(e.Number()) + ": setting Startup\\Shadow_Color is " + c.shown);
    }
  }
}

TEST(SettingsFileStoreDefaultPathTest, FollowsXdgConfigHomeThenHome) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* path;
  };
  // An empty or relative XDG_CONFIG_HOME counts as unset and HOME is used; with neither there is
  // an empty path.
  const Case cases[] = {
      {"/cfg", "/home/u", "/cfg/pelmora/settings.ini"},
      {nullptr, "/home/u", "/home/u/.config/pelmora/settings.ini"},
      {"", "/home/u", "/home/u/.config/pelmora/settings.ini"},
      {"relative/cfg", "/home/u", "/home/u/.config/pelmora/settings.ini"},
      {nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(SettingsFileStore::DefaultPath(), fs::path(c.path))
        << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
  }
}

TEST(SettingsFileStoreDefaultPathTest, DefaultStoreReadsTheUsersFile) {
  TempDir dir;
  Write(dir.Path() / "pelmora" / "settings.ini", "[Startup]\nShine_Color=42\n");
  ScopedEnv xdg("XDG_CONFIG_HOME", dir.Path().c_str());
  SettingsFileStore store;
  EXPECT_EQ(store.Path(), dir.Path() / "pelmora" / "settings.ini");
  EXPECT_EQ(store.Find("pelmora", "Startup", "Shine_Color"), "42");

  // Destroyed before xdg, in reverse order of declaration: this one puts the test's directory
  // back, then xdg restores the value from before the test.
  ScopedEnv noXdg("XDG_CONFIG_HOME", nullptr);
  ScopedEnv noHome("HOME", nullptr);
  SettingsFileStore nowhere;
  // A store with an empty path has no settings; the lookup is not an error.
  EXPECT_EQ(nowhere.Find("pelmora", "Startup", "Shine_Color"), std::nullopt);
}

}  // namespace
}  // namespace bt
