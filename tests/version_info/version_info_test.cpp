// The version resource of each Windows program, read back the way Explorer's Details tab
// reads it (the fixed version numbers and the US English Unicode strings), and its manifest.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "apps/brush_transparency_resources.h"
#include "platform/win32/utf16.h"
#include "version.h"

namespace bt {
namespace {

struct Program {
  const char* path;
  const char* fileName;
  const char* description;
  bool window;  // a window program: DPI aware
};

const Program kPrograms[] = {
    {BT_PLUGIN_EXE, "BrushTransparency.exe", "Brush Transparency plug-in", true},
    {BT_STANDIN_EXE, "StandinHost.exe", "Brush Transparency stand-in host", true},
    {BT_BRUSH_ALPHA_EXE, "brush-alpha.exe", "Brush Transparency batch tool", false},
};

// The application manifest Windows reads when it starts the program; "" when there is none.
std::string Manifest(const char* path) {
  HMODULE module = LoadLibraryExW(Utf8ToWide(path).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module == nullptr) return "";
  std::string text;
  if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
    if (HGLOBAL loaded = LoadResource(module, found)) {
      text.assign(static_cast<const char*>(LockResource(loaded)), SizeofResource(module, found));
    }
  }
  FreeLibrary(module);
  return text;
}

class VersionInfo {
 public:
  explicit VersionInfo(const std::wstring& path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) return;
    data_.resize(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, data_.data())) data_.clear();
  }

  bool Found() const { return !data_.empty(); }

  const VS_FIXEDFILEINFO* Fixed() const {
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data_.data(), L"\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO))
      return nullptr;
    return static_cast<const VS_FIXEDFILEINFO*>(value);
  }

  // The string under "040904B0" (US English, Unicode); "<none>" when it is missing.
  std::string String(const wchar_t* name) const {
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data_.data(), key.c_str(), &value, &length) || value == nullptr)
      return "<none>";
    return WideToUtf8(static_cast<const wchar_t*>(value));
  }

 private:
  std::vector<unsigned char> data_;
};

TEST(VersionInfo, EveryProgramCarriesTheProjectVersion) {
  const DWORD high = (DWORD(kVersionMajor) << 16) | DWORD(kVersionMinor);
  const DWORD low = DWORD(kVersionPatch) << 16;
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.path);
    const VersionInfo info(Utf8ToWide(p.path));
    ASSERT_TRUE(info.Found()) << "no version resource";
    const VS_FIXEDFILEINFO* fixed = info.Fixed();
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, high);
    EXPECT_EQ(fixed->dwFileVersionLS, low);
    EXPECT_EQ(fixed->dwProductVersionMS, high);
    EXPECT_EQ(fixed->dwProductVersionLS, low);
    EXPECT_EQ(fixed->dwFileType, DWORD(VFT_APP));
    EXPECT_EQ(info.String(L"FileVersion"), kVersion);
    EXPECT_EQ(info.String(L"ProductVersion"), kVersion);
    EXPECT_EQ(info.String(L"ProductName"), "Brush Transparency");
    EXPECT_EQ(info.String(L"FileDescription"), p.description);
    EXPECT_EQ(info.String(L"OriginalFilename"), p.fileName);
    EXPECT_EQ(info.String(L"CompanyName"), "The Brush Transparency authors");
    EXPECT_EQ(info.String(L"LegalCopyright"),
              "Copyright (c) 2026 The Brush Transparency authors (MIT License)");
  }
}

// Every program runs with the user's rights, never asking for elevation; the window programs
// draw at the screen's own DPI instead of being scaled up blurred.
TEST(VersionInfo, EveryProgramHasItsManifest) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.path);
    const std::string manifest = Manifest(p.path);
    ASSERT_NE(manifest, "") << "no manifest";
    EXPECT_NE(manifest.find(R"(<requestedExecutionLevel level="asInvoker")"), std::string::npos);
    EXPECT_EQ(manifest.find("PerMonitorV2") != std::string::npos, p.window) << manifest;
    EXPECT_NE(manifest.find(std::string("version=\"") + kVersion + ".0\""), std::string::npos);
  }
}

// The plug-in's icon is a resource of its own beside the version: both survive the link.
TEST(VersionInfo, ThePluginKeepsItsIcon) {
  HMODULE module =
      LoadLibraryExW(Utf8ToWide(BT_PLUGIN_EXE).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  EXPECT_NE(FindResourceA(module, MAKEINTRESOURCEA(BT_ICON_RESOURCE), RT_GROUP_ICON), nullptr);
  FreeLibrary(module);
}

}  // namespace
}  // namespace bt
