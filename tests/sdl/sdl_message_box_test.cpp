/*
 * Captures standard error to check what the message functions write there when dialogs are turned
 * off.
 */
#include <gtest/gtest.h>

#include "platform/sdl/message_box.h"

namespace bt {
namespace {

TEST(MessageBox, ErrorReportIsOneLineOnStandardError) {
  testing::internal::CaptureStderr();
  // An error made from a number alone gets the standard text for that number; the second one
  // carries its own text.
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
