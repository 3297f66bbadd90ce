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
    // Made for every Windows from Vista to 10 and 11, each by its identifier.
    for (const char* os : {"e2011457-1546-43c5-a5fe-008deee3d3f0",     // Vista
                           "35138b9a-5d96-4fbd-8e2d-a2440225f93a",     // 7
                           "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38",     // 8
                           "1f676c76-80e1-4239-95bb-83d0f6d0da78",     // 8.1
                           "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"}) {  // 10 and 11
      EXPECT_NE(manifest.find(std::string("<supportedOS Id=\"{") + os + "}\"/>"), std::string::npos)
          << os;
    }
  }
}

// Each program's icon holds every size Explorer and the taskbar ask for, from 16 pixels to
// 256 at high DPI, in 32-bit colour; the 256 one as PNG, as Windows stores that size. Each
// size loads as an icon of that size.
TEST(VersionInfo, EveryProgramHasItsIconAtEverySize) {
  const std::vector<int> kSizes = {16, 24, 32, 48, 64, 256};
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.path);
    HMODULE module = LoadLibraryExW(Utf8ToWide(p.path).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    const auto resource = [&](LPCWSTR type, int id) -> std::string {
      HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), type);
      HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
      if (loaded == nullptr) return "";
      return std::string(static_cast<const char*>(LockResource(loaded)),
                         SizeofResource(module, found));
    };
    // The group (RT_GROUP_ICON, 14; its images are RT_ICON, 3): a 6-byte header, then 14
    // bytes an image (width, height, colours, reserved, planes, bits, bytes, identifier).
    const std::string group = resource(MAKEINTRESOURCEW(14), BT_ICON_RESOURCE);
    ASSERT_GE(group.size(), 6u) << "no icon";
    const auto u16 = [&](const std::string& d, size_t at) {
      return unsigned(static_cast<unsigned char>(d[at])) |
             unsigned(static_cast<unsigned char>(d[at + 1])) << 8;
    };
    const unsigned count = u16(group, 4);
    ASSERT_EQ(group.size(), 6u + 14u * count);
    std::vector<int> sizes;
    for (unsigned i = 0; i < count; ++i) {
      const size_t entry = 6 + 14 * i;
      const int width = static_cast<unsigned char>(group[entry]);
      const int size = width == 0 ? 256 : width;
      SCOPED_TRACE(size);
      sizes.push_back(size);
      EXPECT_EQ(static_cast<unsigned char>(group[entry + 1]), width) << "not square";
      EXPECT_EQ(u16(group, entry + 6), 32u) << "not 32-bit colour";
      const std::string image = resource(MAKEINTRESOURCEW(3), int(u16(group, entry + 12)));
      ASSERT_GE(image.size(), 40u);
      if (size == 256) {
        EXPECT_EQ(image.substr(0, 8), "\x89PNG\r\n\x1a\n");
      } else {
        EXPECT_EQ(u16(image, 0), 40u) << "not a bitmap";
        EXPECT_EQ(u16(image, 14), 32u) << "the bitmap is not 32-bit";
      }
    }
    EXPECT_EQ(sizes, kSizes);
    for (int size : kSizes) {
      SCOPED_TRACE(size);
      HICON icon = static_cast<HICON>(
          LoadImageW(module, MAKEINTRESOURCEW(BT_ICON_RESOURCE), IMAGE_ICON, size, size, 0));
      ASSERT_NE(icon, nullptr);
      ICONINFO info{};
      ASSERT_TRUE(GetIconInfo(icon, &info));
      BITMAP colour{};
      ASSERT_NE(GetObjectW(info.hbmColor, sizeof colour, &colour), 0);
      EXPECT_EQ(colour.bmWidth, size);
      EXPECT_EQ(colour.bmHeight, size);
      DeleteObject(info.hbmColor);
      DeleteObject(info.hbmMask);
      DestroyIcon(icon);
    }
    FreeLibrary(module);
  }
}

}  // namespace
}  // namespace bt
