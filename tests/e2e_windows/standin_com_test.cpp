// The plug-in's host traffic against StandinHost.exe in its own process, through real COM:
// created by programmatic identifier, the window handed over and shown from the other side
// while Pel_SendFormObject is in progress, planes sent back and saved by the stand-in.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "apps/standin_options.h"
#include "apps/version_text.h"
#include "automation/automation_error.h"
#include "automation/conversions.h"
#include "automation/create_object.h"
#include "formats/brush_file.h"
#include "formats/brush_fixtures.h"
#include "formats/brush_picture.h"
#include "formats/gimp_brush.h"
#include "host/startup.h"
#include "host/write_back.h"
#include "platform/win32/com_client.h"
#include "platform/win32/com_owner.h"
#include "platform/win32/registry.h"
#include "platform/win32/safe_file.h"
#include "platform/win32/utf16.h"
#include "platform/win32/wic_picture_io.h"
#include "version.h"

namespace bt {
namespace {

// GetTempPathW ends its result with a backslash, so callers append a file name directly.
std::wstring TempDir() {
  wchar_t dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  return dir;
}

// The code starts as ~0u, which no test expects, so a program that could not be started never
// passes for one that ended with 0 or 1.
struct Ran {
  DWORD code = ~0u;
  std::string output;  // standard output and error together
};

// Runs a program to its end, with its output caught.
Ran RunProgram(const std::wstring& commandLine) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  unique_hfile readEnd, writeEnd;
  if (!CreatePipe(readEnd.put(), writeEnd.put(), &inherit, 0)) return {};
  // Only the write end is meant for the child; the read end stays with this process.
  SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = si.hStdError = writeEnd.get();
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into the command line it is given, so it gets a copy of its own.
  std::wstring line = commandLine;
  const BOOL started =
      CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  writeEnd.reset();  // the child's copy alone keeps the pipe open, so the reads below end
  Ran ran;
  if (started) {
    char buffer[512];
    DWORD n = 0;
    // The pipe is drained before the wait for the process: a child that filled the pipe would
    // block in its write and never end.
    while (ReadFile(readEnd.get(), buffer, sizeof buffer, &n, nullptr) && n > 0)
      ran.output.append(buffer, n);
    // If the process outlasts these 30 s, the exit code read next is STILL_ACTIVE (259), which
    // fails the comparisons with 0 and 1.
    WaitForSingleObject(pi.hProcess, 30000);
    GetExitCodeProcess(pi.hProcess, &ran.code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  return ran;
}

// A file that is not there yet gives an empty list, which lets PumpUntilEnded poll for a log
// before it is created.
std::vector<std::string> Lines(const std::wstring& path) {
  std::ifstream in(path.c_str());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Waits for the stand-in's last log line, serving calls from the other side meanwhile (its
// release of our window arrives as a call into this apartment).
bool PumpUntilEnded(const std::wstring& log) {
  // At most 200 rounds of up to 50 ms, so about 10 s; arriving messages cut a wait short and so
  // shorten the whole.
  for (int i = 0; i < 200; ++i) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    const std::vector<std::string> lines = Lines(log);
    if (!lines.empty() && lines.back() == "end") return true;
    // With no handles to wait for, this is a sleep that a message or an incoming call interrupts.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
  return false;
}

const std::wstring kClasses = L"Software\\Classes\\";
const std::wstring kProgIdClsid = kClasses + L"Pelmora.Pelmora_Class\\CLSID";

// A key's default text in the machine's classes, where the tests register; empty when absent.
std::wstring MachineText(const std::wstring& path) {
  return RegistryText(ReadRegistryValue(HKEY_LOCAL_MACHINE, path, nullptr)).value_or(L"");
}

void SetMachineText(const std::wstring& path, const std::wstring& value) {
  WriteRegistryText(HKEY_LOCAL_MACHINE, path, nullptr, value);
}

// "C:\...\StandinHost.exe", quoted, with nothing after it.
testing::AssertionResult IsTheProgramAlone(const std::wstring& command) {
  const std::wstring end = L"\\StandinHost.exe\"";
  // The size test comes first because the start offset given to compare would wrap for a shorter
  // text. The search from index 1 must find the closing quote at the very end, so a command such
  // as "C:\a" "C:\b\StandinHost.exe" fails although it ends correctly.
  if (command.size() > end.size() && command.front() == L'"' &&
      command.compare(command.size() - end.size(), end.size(), end) == 0 &&
      command.find(L'"', 1) == command.size() - 1) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "LocalServer32 is " << WideToUtf8(command);
}

// The window the tests hand over. The host calls Show by name from its process and the test reads
// the count here. The method captures this object's address, so a copy would count into the
// original.
class ShownWindow : public DispatchObject {
 public:
  ShownWindow() {
    AddMethod("Show", [this](std::span<const Variant>) {
      ++shows;
      return Variant();
    });
  }
  int shows = 0;
};

// Most tests register the program with the options they need, reach it through its programmatic
// identifier, let go of it, wait for the log to end and then compare the log or the saved file.
class StandinComTest : public testing::Test {
 protected:
  void SetUp() override {
    InstallComCreator();
    // The stand-in's errors go to its standard error, caught by RunProgram, not to a box.
    SetEnvironmentVariableW(L"BT_ERROR_REPORT", L"stderr");
  }
  void TearDown() override {
    SetSystemCreator(nullptr);
    // This runs after a failed test too, so no registration leaks into the next one. Its exit code
    // is not checked, as some tests register nothing.
    Run(L"/unregserver /allusers");
  }

  // Later options win, so `options` may override the ones given here.
  void Register(const std::wstring& options) {
    // A log left by an earlier test already ends in "end" and would satisfy PumpUntilEnded before
    // the new server has written a line.
    DeleteFileW(log_.c_str());
    DeleteFileW(saved_.c_str());
    const Ran ran = Run(L"/regserver /allusers /quiet /idle 30 /save \"" + saved_ + L"\" /log \"" +
                        log_ + L"\" " + options);
    // A fatal assertion leaves only this function; the test that called Register goes on to its
    // next statement.
    ASSERT_EQ(ran.code, 0u) << ran.output;
  }
  Ran Run(const std::wstring& arguments) const {
    return RunProgram(L"\"" + exe_ + L"\" " + arguments);
  }
  // The class identifier is read from the registry at each call, so this is our key only while our
  // registration is in place. A test that overwrites the identifier must take the key beforehand.
  std::wstring OurClassKey() const { return kClasses + L"CLSID\\" + MachineText(kProgIdClsid); }

  // A 7 by 5 picture, row by row, whose channels all differ: alpha 40x+10, red 30x, green 50y,
  // blue x+y. Swapped planes or axes therefore show up. The pixel at x=3, y=2 has alpha 130, red
  // 90, green 100 and blue 5.
  Picture Brush() const {
    Picture p;
    p.width = 7;
    p.height = 5;
    for (int32_t y = 0; y < 5; ++y)
      for (int32_t x = 0; x < 7; ++x)
        p.pixels.push_back((static_cast<uint32_t>(40 * x + 10) << 24) |
                           (static_cast<uint32_t>(x * 30) << 16) |
                           (static_cast<uint32_t>(y * 50) << 8) | static_cast<uint32_t>(x + y));
    return p;
  }

  // As a member it is constructed before SetUp and destroyed after TearDown, so it spans the whole
  // test.
  ComApartment apartment_;
  std::wstring exe_ = Utf8ToWide(BT_STANDIN_EXE);
  // Members are initialised in the order of declaration, so this one must stay ahead of the paths
  // built from it.
  std::wstring dir_ = TempDir();
  std::wstring brush_ = dir_ + L"bt_standin_brush.png";
  std::wstring saved_ = dir_ + L"bt_standin_saved.png";
  std::wstring log_ = dir_ + L"bt_standin_log.txt";
};

TEST_F(StandinComTest, StartUpFetchApplyAndRestoreThroughRealCom) {
  SavePng(WideToUtf8(brush_), Brush());
  Register(L"/brush \"" + brush_ + L"\"");
  auto window = std::make_shared<ShownWindow>();
  {
    // The store goes out of scope before the wait for the log's end, so that nothing it holds
    // keeps the server running.
    BrushStore store;
    ASSERT_TRUE(StartPlugin(store, [&] { return window; }));
    // The one call came from the other process, before StartPlugin returned.
    EXPECT_EQ(window->shows, 1);
    // The sizes are highest indexes, not counts: 7 columns give 6 and 5 rows give 4, matching the
    // array bounds (0..6, 0..4) in the log.
    EXPECT_EQ(store.BrushWidth, 6);
    EXPECT_EQ(store.BrushHeight, 4);
    // From Brush(): 40*3+10 = 130 here, then 30*6 = 180 and 6+4 = 10. The last two sit on the
    // edges, where an index off by one would show.
    EXPECT_EQ(store.OrigA(3, 2), 130);
    EXPECT_EQ(store.BrushR(6, 0), 180);
    EXPECT_EQ(store.OrigB(6, 4), 10);

    // Only alpha is changed, and the log below shows that applying sends only the alpha plane.
    for (uint8_t& a : store.BrushA.Data()) a = 7;
    ApplyToBrush(store);
    Picture applied = WicPictureLoader().Load(WideToUtf8(saved_));
    Picture expected = Brush();
    // Keeps the lower 24 bits, the colour, and puts 7 in the alpha byte.
    for (uint32_t& px : expected.pixels) px = (px & 0x00FFFFFFu) | (7u << 24);
    EXPECT_EQ(applied, expected);

    RestoreBrush(store);
    EXPECT_EQ(WicPictureLoader().Load(WideToUtf8(saved_)), Brush());
  }
  ASSERT_TRUE(PumpUntilEnded(log_));
  // The comparison is exact, so an added, dropped or reordered host call fails. Start-up asks for
  // the sizes twice and reads the four planes in two rounds before the window is handed over;
  // applying then sends A, and restoring sends R, G, B and A, each after asking for the sizes
  // again.
  const std::vector<std::string> expectedLog = {
      "CreateObject",
      "Pel_GetBrushWidth",
      "Pel_GetBrushHeight",
      "Pel_GetBrushWidth",
      "Pel_GetBrushHeight",
      "Pel_GetBrushrBuffer",
      "Pel_GetBrushgBuffer",
      "Pel_GetBrushbBuffer",
      "Pel_GetBrushABuffer",
      "Pel_GetBrushrBuffer",
      "Pel_GetBrushgBuffer",
      "Pel_GetBrushbBuffer",
      "Pel_GetBrushABuffer",
      "Pel_SendFormObject(BYREF DISPATCH object, BYREF I2 0)",
      "Pel_GetBrushWidth",
      "Pel_GetBrushHeight",
      "pel_SetBrushABuffer(BYREF ARRAY UI1 (0..6, 0..4))",
      "Pel_GetBrushWidth",
      "Pel_GetBrushHeight",
      "pel_SetBrushRBuffer(BYREF ARRAY UI1 (0..6, 0..4))",
      "pel_SetBrushGBuffer(BYREF ARRAY UI1 (0..6, 0..4))",
      "pel_SetBrushBBuffer(BYREF ARRAY UI1 (0..6, 0..4))",
      "pel_SetBrushABuffer(BYREF ARRAY UI1 (0..6, 0..4))",
      "end"};
  EXPECT_EQ(Lines(log_), expectedLog);
}

TEST_F(StandinComTest, ABrushOfAPipeIsSavedAsThatPipeWithOnlyItsCellReplaced) {
  std::vector<std::vector<uint8_t>> cells;
  for (uint32_t i = 0; i < 3; ++i) {
    // Cell 1 is the colour brush; cells 0 and 2 are small grey ones. Each also has its own number
    // (10, 11, 12) and name, so a mix-up of cells cannot go unnoticed.
    cells.push_back(
        fixtures::GbrOfPicture(i == 1 ? Brush() : Picture{2, 3, std::vector<uint32_t>(6, i << 24)},
                               i == 1 ? GimpBrush::kRgba : GimpBrush::kGrey, 10 + i,
                               GimpBrush::NameField("cell " + std::to_string(i))));
  }
  BrushFile pipe =
      ReadBrushFile(fixtures::Gih("Pipe\n", "3 ncells:3 dim:1 rank0:3 sel0:random\n", cells),
                    BrushFileKind::kGih);
  const std::wstring pipePath = dir_ + L"bt_standin_pipe.gih";
  const std::wstring savedPipe = dir_ + L"bt_standin_saved.gih";
  ReplaceFile(WideToUtf8(pipePath), pipe.Bytes());
  DeleteFileW(savedPipe.c_str());
  // Cells count from 0, so /cell 1 is the middle one. The /save here comes after the one Register
  // writes and replaces it.
  Register(L"/brush \"" + pipePath + L"\" /cell 1 /save \"" + savedPipe + L"\"");
  {
    BrushStore store;
    ASSERT_TRUE(StartPlugin(store, [] { return std::make_shared<ShownWindow>(); }));
    EXPECT_EQ(store.BrushWidth, 6);
    EXPECT_EQ(store.BrushHeight, 4);
    for (uint8_t& a : store.BrushA.Data()) a = 7;
    ApplyToBrush(store);
  }
  ASSERT_TRUE(PumpUntilEnded(log_));
  Picture applied = Brush();
  for (uint32_t& px : applied.pixels) px = (px & 0x00FFFFFFu) | (7u << 24);
  // The expected file is the original pipe with cell 1 replaced in memory. Comparing whole files
  // then covers the other two cells and the header as well.
  StoreBrushPicture(pipe, 1, applied);
  EXPECT_EQ(ReadBrushFileAt(WideToUtf8(savedPipe), BrushFileKind::kGih, WicBrushFileIo()), pipe);
  DeleteFileW(pipePath.c_str());
  DeleteFileW(savedPipe.c_str());
}

TEST_F(StandinComTest, NoBrushIsSaidThroughTheHostAndNoWindowIsHandedOver) {
  Register(L"");
  bool obtained = false;
  {
    BrushStore store;
    // The window is asked for through this function, so the flag tells whether start-up got that
    // far without a brush.
    EXPECT_FALSE(StartPlugin(store, [&] {
      obtained = true;
      return std::make_shared<ShownWindow>();
    }));
  }
  EXPECT_FALSE(obtained);
  ASSERT_TRUE(PumpUntilEnded(log_));
  const std::vector<std::string> expectedLog = {
      "CreateObject",       "Pel_GetBrushWidth",
      "Pel_GetBrushHeight", "pel_messagebox(BSTR \"No brush\")",
      "message: No brush",  "end"};
  EXPECT_EQ(Lines(log_), expectedLog);
}

TEST_F(StandinComTest, ErrorsOfTheStandinArriveWithItsNumberAndDescription) {
  Register(L"");
  {
    // The host must be let go at the end of this block. PumpUntilEnded waits about 10 s while
    // /idle is 30, so the end it looks for has to come from the release and not from the idle
    // time.
    DispatchPtr host = CreateObject(kHostProgId);
    try {
      Get(*host, "Pel_GetBrushABuffer");
      // FAIL returns from the test instead of throwing, so the handler below sees only the host's
      // error.
      FAIL() << "read a plane of no brush";
    } catch (const AutomationError& e) {
      EXPECT_EQ(e.Number(), kErrInvalidCall);
      EXPECT_EQ(e.Description(), "Pel_GetBrushABuffer: no brush");
    }
    try {
      Get(*host, "Pel_NoSuchMember");
      FAIL() << "no error";
    } catch (const AutomationError& e) {
      EXPECT_EQ(e.Number(), kErrNotSupported);
    }
  }
  ASSERT_TRUE(PumpUntilEnded(log_));
}

// Wine starts a local server only when its command line fits 260 characters, so the options
// stay out of it however long their paths are.
TEST_F(StandinComTest, TheRegisteredCommandLineIsTheProgramAloneAndItsOptionsStillApply) {
  SavePng(WideToUtf8(brush_), Brush());
  // Only the name matters: the file is never created, and the test asks for the path back to prove
  // that a long option reached the server.
  const std::wstring deep = dir_ + std::wstring(120, L'd') + L".png";
  Register(L"/brush \"" + brush_ + L"\" /wallpaper \"" + deep + L"\"");
  EXPECT_TRUE(IsTheProgramAlone(MachineText(OurClassKey() + L"\\LocalServer32")));
  {
    DispatchPtr host = CreateObject(kHostProgId);
    EXPECT_EQ(ToInt32(Get(*host, "Pel_GetBrushWidth")), 6);
    EXPECT_EQ(ToText(Get(*host, "Pel_WallpaperFilename")), WideToUtf8(deep));
  }
  ASSERT_TRUE(PumpUntilEnded(log_));
}

// The idle time counts only while no object is out: a client that holds the host longer than
// that still reaches it.
TEST_F(StandinComTest, AHeldObjectOutlivesTheIdleTime) {
  // Overrides the 30 s that Register gives, so that the 3 s hold below is well past the idle time.
  Register(L"/idle 1");
  {
    DispatchPtr host = CreateObject(kHostProgId);
    EXPECT_EQ(ToInt32(Get(*host, "Pel_GetBrushWidth")), 0);
    const DWORD start = GetTickCount();
    // Unsigned subtraction stays right even if the tick count wraps during the loop.
    while (GetTickCount() - start < 3000) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    EXPECT_NO_THROW(Get(*host, "Pel_GetBrushHeight"));
  }
  ASSERT_TRUE(PumpUntilEnded(log_));
  // No "idle: ending" line stands before "end", so the server ended because the object was
  // released.
  EXPECT_EQ(Lines(log_), (std::vector<std::string>{"CreateObject", "Pel_GetBrushWidth",
                                                   "Pel_GetBrushHeight", "end"}));
}

TEST_F(StandinComTest, WithoutAnyObjectTheServerEndsAfterTheIdleTime) {
  // This test does not call Register, so it has to remove the old log itself.
  DeleteFileW(log_.c_str());
  // Started directly and not through COM, so no client ever creates an object. Run returns once
  // the server has ended by itself.
  const Ran ran = Run(L"/idle 1 /log \"" + log_ + L"\"");
  EXPECT_EQ(ran.code, 0u) << "still running, or failed: " << ran.output;
  EXPECT_EQ(Lines(log_), (std::vector<std::string>{"idle: ending", "end"}));
}

// A plug-in that dies never releases what it holds, and Wine does not tell the server: the
// stand-in finds out by calling the window it was handed.
TEST_F(StandinComTest, APlugInThatDiesHoldingItsWindowEndsTheStandin) {
  SavePng(WideToUtf8(brush_), Brush());
  // With /idle 600 the idle time cannot end the server within the wait, which leaves the ping as
  // the cause. The exit code expected below is 7 when the window was handed over; 8 means that
  // StartPlugin failed. TerminateProcess runs no destructors, so nothing is released.
  Register(L"/brush \"" + brush_ + L"\" /idle 600 /ping 1");
  // The statement runs in a process of its own (GoogleTest starts this program again for
  // it), which hands over its window and ends without releasing anything.
  EXPECT_EXIT(
      {
        BrushStore store;
        const bool started = StartPlugin(store, [] { return std::make_shared<ShownWindow>(); });
        TerminateProcess(GetCurrentProcess(), started ? 7 : 8);
      },
      testing::ExitedWithCode(7), "");
  ASSERT_TRUE(PumpUntilEnded(log_));
  const std::vector<std::string> lines = Lines(log_);
  // Guards the index below, which would wrap for a log of fewer than two lines.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "window lost: ending");
}

// The text as the console shows it, with CR LF line ends.
std::string ConsoleLines(const std::string& text) {
  std::string lines;
  // Turns "a\nb" into "a\r\nb"; the expected texts use bare line feeds while the program's output
  // has CR LF.
  for (char c : text) lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return lines;
}

TEST_F(StandinComTest, VersionHelpAndBadOptionsReachTheUser) {
  for (const wchar_t* ask : {L"/version", L"--version"}) {
    const Ran version = Run(ask);
    EXPECT_EQ(version.code, 0u);
    EXPECT_EQ(version.output, ConsoleLines(VersionText("StandinHost")));
    EXPECT_TRUE(version.output.starts_with(std::string("StandinHost (Brush Transparency) ") +
                                           kVersion + "\r\n"));
  }
  for (const wchar_t* ask : {L"/?", L"/help", L"--help"}) {
    const Ran help = Run(ask);
    EXPECT_EQ(help.code, 0u);
    EXPECT_EQ(help.output, ConsoleLines(StandinHelpText()));
  }

  // The refused option comes after /regserver, so the check at the end of this test shows that the
  // whole command line is read before anything is registered.
  const Ran bad = Run(L"/regserver /idle 0");
  EXPECT_EQ(bad.code, 1u);
  EXPECT_EQ(bad.output,
            "Run-time error '5': Invalid procedure call or argument: /idle needs a whole number "
            "from 1 to 86400, not \"0\"\r\n");
  EXPECT_EQ(MachineText(kProgIdClsid), L"") << "a refused command line registered";
}

// Every switch docs/WINDOWS.md names, as it writes them: `/brush FILE`, [/allusers],
// "StandinHost.exe /version", "/help".
std::set<std::string> DocumentedSwitches() {
  // The path is relative, so the test must run from the directory that holds docs. Otherwise the
  // text is empty and the caller's check on the number of switches fails.
  std::ifstream in("docs/WINDOWS.md");
  const std::string docs{std::istreambuf_iterator<char>(in), {}};
  // A switch counts only after a backtick, an opening bracket, "StandinHost.exe " or "also ",
  // which keeps ordinary slashes in the prose out. The group stops at the first other character,
  // so `/brush FILE` yields /brush.
  const std::regex written(R"((?:`|\[|StandinHost\.exe |also )(/[a-z?]+))");
  std::set<std::string> switches;
  for (auto it = std::sregex_iterator(docs.begin(), docs.end(), written);
       it != std::sregex_iterator(); ++it) {
    switches.insert((*it)[1]);
  }
  return switches;
}

TEST_F(StandinComTest, HelpListsEverySwitchTheDocumentationNames) {
  const std::set<std::string> documented = DocumentedSwitches();
  // Without a lower bound, a documentation file that was not found would let the loop below pass
  // with nothing to check.
  ASSERT_GE(documented.size(), 15u) << "the documentation's switches were not found";
  const std::string help = Run(L"/?").output;
  for (const std::string& name : documented) {
    // The question mark is escaped, or "/?" would mean an optional slash. The characters required
    // on both sides make the whole switch match, so a longer one that begins the same does not
    // count; \r is among them because the output ends its lines with CR LF.
    const std::regex listed("(^|[ \\[|])" + std::regex_replace(name, std::regex(R"(\?)"), R"(\?)") +
                            "([ \\]\r]|$)");
    EXPECT_TRUE(std::regex_search(help, listed)) << name << " is not in /?";
  }
}

struct WindowSearch {
  DWORD processId;
  bool found;
};

// Returning FALSE stops the enumeration, so it ends at the first match. Hidden windows do not
// count, since a process can own some without showing anything.
BOOL CALLBACK FindProcessWindow(HWND hwnd, LPARAM l) {
  auto* search = reinterpret_cast<WindowSearch*>(l);
  DWORD owner = 0;
  GetWindowThreadProcessId(hwnd, &owner);
  if (owner == search->processId && IsWindowVisible(hwnd)) search->found = true;
  return !search->found;
}

// Whether a process of that identifier shows a window (a message box).
bool ShowsAWindow(DWORD processId) {
  WindowSearch search{processId, false};
  // The return value is not used: EnumWindows also gives FALSE when the callback stops it, which
  // here means success.
  EnumWindows(FindProcessWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The stand-in's own errors reach a script without a box: with /quiet, or whenever its
// standard error leads to a file or a pipe. Started with no standard handles at all, as from
// the desktop, it shows them in a box.
TEST_F(StandinComTest, ItsErrorsShowABoxOnlyWhenNothingElseReadsThem) {
  // SetUp set this to send errors to standard error, which would hide the choice under test. It is
  // set again at the end.
  SetEnvironmentVariableW(L"BT_ERROR_REPORT", nullptr);
  const std::wstring errorFile = dir_ + L"bt_standin_errors.txt";
  enum class Error { kPipe, kFile, kNone };
  struct Case {
    const char* name;
    const wchar_t* arguments;
    Error error;
    bool box;
  };
  // Each case holds the refused /idle 0, so each run fails and only the way of reporting differs.
  // In the fifth, /quiet is the value of /brush and not a switch, so the box is expected.
  const Case cases[] = {
      {"standard error to a pipe", L"/regserver /idle 0", Error::kPipe, false},
      {"standard error to a file", L"/regserver /idle 0", Error::kFile, false},
      {"quiet, no standard error", L"/regserver /quiet /idle 0", Error::kNone, false},
      {"quiet after the refused option", L"/idle 0 /quiet", Error::kNone, false},
      {"a file named /quiet is no switch", L"/brush /quiet /idle 0", Error::kNone, true},
      {"no standard error", L"/regserver /idle 0", Error::kNone, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    unique_hfile readEnd, writeEnd;
    if (c.error == Error::kPipe) {
      ASSERT_TRUE(CreatePipe(readEnd.put(), writeEnd.put(), &inherit, 0));
      SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
    } else if (c.error == Error::kFile) {
      writeEnd.reset(CreateFileW(errorFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
      ASSERT_TRUE(writeEnd);
    }
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;  // none but the one given
    // Null for Error::kNone, since nothing was opened; the flag above then gives the child no
    // standard handles at all.
    si.hStdError = writeEnd.get();
    PROCESS_INFORMATION pi{};
    std::wstring line = L"\"" + exe_ + L"\" " + c.arguments;
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                               &si, &pi));
    // The reads from the pipe end only when no write end is left open, so this copy has to go.
    writeEnd.reset();
    bool ended = false, box = false;
    // Looks every 50 ms for up to 10 s and stops as soon as the process ends or shows a window.
    for (int i = 0; i < 200 && !ended && !box; ++i) {
      ended = WaitForSingleObject(pi.hProcess, 50) == WAIT_OBJECT_0;
      box = !ended && ShowsAWindow(pi.dwProcessId);
    }
    // A process showing a box waits for a user who is not there, so it is ended from here.
    if (!ended) TerminateProcess(pi.hProcess, 99);
    // TerminateProcess only starts the ending; the exit code is final once the process handle is
    // signalled.
    WaitForSingleObject(pi.hProcess, 10000);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(box, c.box);
    // The process was terminated while its box was up, so it has no exit code or text of its own
    // to compare.
    if (c.box) continue;
    EXPECT_TRUE(ended) << "still running after 10 s";
    EXPECT_EQ(code, 1u);
    std::string error;
    if (c.error == Error::kPipe) {
      char buffer[512];
      DWORD n = 0;
      while (ReadFile(readEnd.get(), buffer, sizeof buffer, &n, nullptr) && n > 0)
        error.append(buffer, n);
    } else if (c.error == Error::kFile) {
      std::ifstream in(errorFile.c_str(), std::ios::binary);
      error.assign(std::istreambuf_iterator<char>(in), {});
    }
    if (c.error != Error::kNone) {
      // rfind with position 0 can match only at the start, so this checks how the text begins.
      EXPECT_EQ(error.rfind("Run-time error '5': Invalid procedure call or argument: /idle needs "
                            "a whole number",
                            0),
                0u)
          << error;
    }
  }
  DeleteFileW(errorFile.c_str());
  SetEnvironmentVariableW(L"BT_ERROR_REPORT", L"stderr");
}

// Registering takes over the host's identifier; it does so over another server's registration
// only when told to, and unregistering leaves another server's identifier alone.
TEST_F(StandinComTest, AnotherServersRegistrationIsKeptUnlessForced) {
  Register(L"");
  const std::wstring ours = MachineText(kProgIdClsid);
  // Taken before the identifier is overwritten, as OurClassKey would then lead to the other
  // server's key.
  const std::wstring classKey = OurClassKey();
  ASSERT_FALSE(ours.empty());
  struct Other {
    std::wstring key, value;
  };
  // Two ways for the name to belong to another server: the identifier points at another class, or
  // our class starts another program.
  const Other others[] = {
      {kProgIdClsid, L"{00000000-1111-2222-3333-444444444444}"},
      {classKey + L"\\LocalServer32", L"\"C:\\elsewhere\\StandinHost.exe\" -Embedding"},
  };
  for (const Other& other : others) {
    SCOPED_TRACE(WideToUtf8(other.key));
    SetMachineText(other.key, other.value);
    const Ran refused = Run(L"/regserver /allusers");
    EXPECT_EQ(refused.code, 1u);
    EXPECT_EQ(refused.output.rfind("Run-time error '70': Permission denied: "
                                   "\"Pelmora.Pelmora_Class\" already points at another ",
                                   0),
              0u)
        << refused.output;
    EXPECT_NE(refused.output.find("/force"), std::string::npos) << refused.output;
    EXPECT_EQ(MachineText(other.key), other.value);

    // Forcing puts back both entries whichever one was changed, so the next round starts from our
    // own registration.
    EXPECT_EQ(Run(L"/regserver /allusers /force").code, 0u);
    EXPECT_EQ(MachineText(kProgIdClsid), ours);
    EXPECT_TRUE(IsTheProgramAlone(MachineText(classKey + L"\\LocalServer32")));
  }

  // Now the identifier is another server's while our class key is still there: unregistering must
  // remove the class and leave the identifier.
  SetMachineText(kProgIdClsid, others[0].value);
  EXPECT_EQ(Run(L"/unregserver /allusers").code, 0u);
  EXPECT_EQ(MachineText(kProgIdClsid), others[0].value);
  EXPECT_EQ(MachineText(classKey + L"\\LocalServer32"), L"");
  // Unregistering leaves the planted identifier alone, TearDown's run included, so the test
  // removes it itself; otherwise a later /regserver without /force would be refused.
  DeleteRegistryTree(HKEY_LOCAL_MACHINE, kClasses + L"Pelmora.Pelmora_Class");
}

}  // namespace
}  // namespace bt
