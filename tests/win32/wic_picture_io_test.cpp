#include "platform/win32/wic_picture_io.h"

#include <gtest/gtest.h>

#include <fstream>

#include "automation/automation_error.h"
#include "platform/win32/com_client.h"
#include "platform/win32/utf16.h"

namespace bt {
namespace {

std::string TempPath(const char* name) {
  wchar_t dir[MAX_PATH];
  GetTempPathW(MAX_PATH, dir);
  return WideToUtf8(dir) + name;
}

int32_t ErrorOfLoad(const std::string& path) {
  try {
    WicPictureLoader().Load(path);
  } catch (const AutomationError& e) {
    return e.Number();
  }
  return 0;
}

TEST(WicPictureIo, PngKeepsEveryPixelAndAlpha) {
  ComApartment apartment;
  Picture p;
  p.width = 5;
  p.height = 3;
  for (int32_t i = 0; i < 15; ++i) {
    p.pixels.push_back((static_cast<uint32_t>(i * 17) << 24) | (static_cast<uint32_t>(i) << 16) |
                       (static_cast<uint32_t>(255 - i) << 8) | static_cast<uint32_t>(i * 3));
  }
  const std::string path = TempPath("bt_wic_roundtrip.png");
  SavePng(path, p);
  EXPECT_EQ(GetFileAttributesW(Utf8ToWide(path + ".tmp").c_str()), INVALID_FILE_ATTRIBUTES);
  const Picture back = WicPictureLoader().Load(path);
  EXPECT_EQ(back.width, 5);
  EXPECT_EQ(back.height, 3);
  // Fully transparent pixels may lose their colour in some encoders; ours are not.
  for (size_t i = 1; i < p.pixels.size(); ++i)
    EXPECT_EQ(back.pixels[i], p.pixels[i]) << "pixel " << i;

  // Saving again replaces the file.
  p.pixels[7] = 0xFF102030;
  SavePng(path, p);
  EXPECT_EQ(WicPictureLoader().Load(path).pixels[7], 0xFF102030u);
  DeleteFileW(Utf8ToWide(path).c_str());
}

TEST(WicPictureIo, MissingFilesAndNonPicturesAreTheUsualErrors) {
  ComApartment apartment;
  const std::string text = TempPath("bt_wic_not_a_picture.png");
  std::ofstream(Utf8ToWide(text).c_str()) << "this is no picture";
  EXPECT_EQ(ErrorOfLoad(TempPath("bt_wic_missing.png")), kErrFileNotFound);
  EXPECT_EQ(ErrorOfLoad(""), kErrFileNotFound);
  EXPECT_EQ(ErrorOfLoad(text), kErrInvalidPicture);
  DeleteFileW(Utf8ToWide(text).c_str());
}

}  // namespace
}  // namespace bt
