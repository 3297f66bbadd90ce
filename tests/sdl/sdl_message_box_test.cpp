#include <gtest/gtest.h>

#include "platform/sdl/message_box.h"

namespace bt {
namespace {

TEST(MessageBox, ErrorReportIsOneLineOnStandardError) {
  testing::internal::CaptureStderr();
  ShowErrorReport(AutomationError(kErrTypeMismatch), Dialogs::kNone);
  ShowErrorReport(AutomationError(kErrInvalidCall, "pel_SetBrushABuffer: bounds 0..3, 0..3"),
                  Dialogs::kNone);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Run-time error '13': Type mismatch\n"
            "Run-time error '5': pel_SetBrushABuffer: bounds 0..3, 0..3\n");
}

TEST(MessageBox, MessageGoesToStandardError) {
  testing::internal::CaptureStderr();
  ShowMessage("Stand-in host", "No brush", Dialogs::kNone);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "No brush\n");
}

}  // namespace
}  // namespace bt

#include <unistd.h>

#include "platform/sdl/quiet_stderr.h"

namespace bt {
namespace {

TEST(QuietStderr, SilencesOnlyItsScope) {
  testing::internal::CaptureStderr();
  std::fputs("before\n", stderr);
  {
    QuietStderr quiet;
    std::fputs("buffered inside\n", stderr);
    ::write(STDERR_FILENO, "raw inside\n", 11);  // as a codec's own fprintf would land
  }
  std::fputs("after\n", stderr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "before\nafter\n");
}

class ThrowingLoader : public PictureLoader {
 public:
  Picture Load(const std::string& path) override {
    std::fputs("libpng error: IDAT: incorrect data check\n", stderr);
    throw AutomationError(kErrInvalidPicture, "Invalid picture: " + path);
  }
};

TEST(QuietStderr, QuietLoaderKeepsTheErrorAndDropsTheNoise) {
  ThrowingLoader inner;
  QuietPictureLoader quiet(inner);
  testing::internal::CaptureStderr();
  EXPECT_THROW(quiet.Load("x.png"), AutomationError);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace bt
