// The plug-in's host traffic against StandinHost.exe in its own process, through real COM:
// created by programmatic identifier, the window handed over and shown from the other side
// while Pel_SendFormObject is in progress, planes sent back and saved by the stand-in.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "automation/automation_error.h"
#include "automation/create_object.h"
#include "host/startup.h"
#include "host/write_back.h"
#include "platform/win32/com_client.h"
#include "platform/win32/utf16.h"
#include "platform/win32/wic_picture_io.h"

namespace bt {
namespace {

std::wstring TempDir() {
  wchar_t dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  return dir;
}

// Runs a program to its end.
DWORD RunProgram(const std::wstring& commandLine) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::wstring line = commandLine;
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return ~0u;
  WaitForSingleObject(pi.hProcess, 30000);
  DWORD code = ~0u;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code;
}

std::vector<std::string> Lines(const std::wstring& path) {
  std::ifstream in(path.c_str());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Waits for the stand-in's last log line, serving calls from the other side meanwhile (its
// release of our window arrives as a call into this apartment).
bool PumpUntilEnded(const std::wstring& log) {
  for (int i = 0; i < 200; ++i) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    const std::vector<std::string> lines = Lines(log);
    if (!lines.empty() && lines.back() == "end") return true;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
  return false;
}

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

class StandinComTest : public testing::Test {
 protected:
  void SetUp() override { InstallComCreator(); }
  void TearDown() override {
    SetSystemCreator(nullptr);
    RunProgram(L"\"" + exe_ + L"\" /unregserver /allusers");
  }

  void Register(const std::wstring& brushOption) {
    DeleteFileW(log_.c_str());
    DeleteFileW(saved_.c_str());
    ASSERT_EQ(RunProgram(L"\"" + exe_ + L"\" /regserver /allusers /quiet /idle 30 " + brushOption +
                         L" /save \"" + saved_ + L"\" /log \"" + log_ + L"\""),
              0u);
  }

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

  ComApartment apartment_;
  std::wstring exe_ = Utf8ToWide(BT_STANDIN_EXE);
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
    BrushStore store;
    ASSERT_TRUE(StartPlugin(store, [&] { return window; }));
    EXPECT_EQ(window->shows, 1);
    EXPECT_EQ(store.BrushWidth, 6);
    EXPECT_EQ(store.BrushHeight, 4);
    EXPECT_EQ(store.OrigA(3, 2), 130);
    EXPECT_EQ(store.BrushR(6, 0), 180);
    EXPECT_EQ(store.OrigB(6, 4), 10);

    for (uint8_t& a : store.BrushA.Data()) a = 7;
    ApplyToBrush(store);
    Picture applied = WicPictureLoader().Load(WideToUtf8(saved_));
    Picture expected = Brush();
    for (uint32_t& px : expected.pixels) px = (px & 0x00FFFFFFu) | (7u << 24);
    EXPECT_EQ(applied, expected);

    RestoreBrush(store);
    EXPECT_EQ(WicPictureLoader().Load(WideToUtf8(saved_)), Brush());
  }
  ASSERT_TRUE(PumpUntilEnded(log_));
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

TEST_F(StandinComTest, NoBrushIsSaidThroughTheHostAndNoWindowIsHandedOver) {
  Register(L"");
  bool obtained = false;
  {
    BrushStore store;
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
    DispatchPtr host = CreateObject(kHostProgId);
    try {
      Get(*host, "Pel_GetBrushABuffer");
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

}  // namespace
}  // namespace bt
