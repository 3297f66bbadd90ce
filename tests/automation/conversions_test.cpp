#include "automation/conversions.h"

#include <gtest/gtest.h>

#include "automation/automation_error.h"
#include "support/case_names.h"

namespace bt {
namespace {

using test::PrintTo;  // NOLINT(misc-unused-using-decls): GoogleTest finds it by argument lookup

struct Int32Case {
  const char* name;
  Variant in;
  int32_t expected;  // ignored when error != 0
  int32_t error;
};

class ToInt32Table : public ::testing::TestWithParam<Int32Case> {};

TEST_P(ToInt32Table, ConvertsOrRaises) {
  const Int32Case& c = GetParam();
  if (c.error == 0) {
    EXPECT_EQ(ToInt32(c.in), c.expected);
  } else {
    try {
      ToInt32(c.in);
      FAIL() << "expected error " << c.error;
    } catch (const AutomationError& e) {
      EXPECT_EQ(e.Number(), c.error);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ToInt32Table,
    ::testing::Values(
        Int32Case{"HalfDown", Variant::Double(2.5), 2, 0},
        Int32Case{"HalfUp", Variant::Double(3.5), 4, 0},
        Int32Case{"NegativeHalf", Variant::Double(-2.5), -2, 0},
        Int32Case{"SingleHalf", Variant::Single(127.5f), 128, 0},
        Int32Case{"Text", Variant::Text("12"), 12, 0},
        Int32Case{"BlankPadded", Variant::Text(" 7 "), 7, 0},
        Int32Case{"TextFraction", Variant::Text("2.5"), 2, 0},
        Int32Case{"TextFractionUp", Variant::Text("3.5"), 4, 0},
        Int32Case{"TextNegative", Variant::Text("-1"), -1, 0},
        Int32Case{"TextExponent", Variant::Text("1e3"), 1000, 0},
        Int32Case{"Empty", Variant(), 0, 0}, Int32Case{"True", Variant::Bool(true), -1, 0},
        Int32Case{"Largest", Variant::Double(2147483647.0), 2147483647, 0},
        Int32Case{"Smallest", Variant::Text("-2147483648"), INT32_MIN, 0},
        Int32Case{"EmptyText", Variant::Text(""), 0, kErrTypeMismatch},
        Int32Case{"Letters", Variant::Text("abc"), 0, kErrTypeMismatch},
        Int32Case{"TrailingJunk", Variant::Text("12px"), 0, kErrTypeMismatch},
        Int32Case{"LoneSign", Variant::Text("-"), 0, kErrTypeMismatch},
        Int32Case{"HalfPastLargest", Variant::Double(2147483647.5), 0, kErrOverflow},
        Int32Case{"Unsigned32", Variant::Text("4294967295"), 0, kErrOverflow},
        Int32Case{"HugeExponent", Variant::Text("1e400"), 0, kErrOverflow},
        Int32Case{"TinyExponent", Variant::Text("1e-400"), 0, 0},
        Int32Case{"TinyNegative", Variant::Text("-2.5e-999999999999"), 0, 0},
        Int32Case{"TinyFraction", Variant::Text("0." + std::string(400, '0') + "7"), 0, 0},
        Int32Case{"LongDigits", Variant::Text(std::string(400, '9')), 0, kErrOverflow},
        Int32Case{"LongScaledDown", Variant::Text(std::string(400, '9') + "e-399"), 10, 0},
        Int32Case{"NotANumber", Variant::Double(std::numeric_limits<double>::quiet_NaN()), 0,
                  kErrOverflow},
        Int32Case{"Object", Variant::Object(nullptr), 0, kErrTypeMismatch}),
    test::CaseName());

TEST(ToInt16, RangeIsSixteenBits) {
  EXPECT_EQ(ToInt16(Variant::Text("32767")), 32767);
  EXPECT_EQ(ToInt16(Variant::Double(-32768.4)), -32768);
  EXPECT_THROW(ToInt16(Variant::Int32(32768)), AutomationError);
  int16_t v = 42;
  EXPECT_EQ(ToInt16(Variant::RefInt16(&v)), 42);
}

TEST(ToText, FormatsLikeThePlatform) {
  EXPECT_EQ(ToText(Variant::Int32(-5)), "-5");
  EXPECT_EQ(ToText(Variant::Double(1.2)), "1.2");
  EXPECT_EQ(ToText(Variant::Double(0.1 + 0.2)), "0.3");
  EXPECT_EQ(ToText(Variant::Double(1e20)), "1E+20");
  EXPECT_EQ(ToText(Variant::Single(0.3f)), "0.3");
  EXPECT_EQ(ToText(Variant::Bool(true)), "True");
  EXPECT_EQ(ToText(Variant()), "");
  EXPECT_THROW(ToText(Variant::Object(nullptr)), AutomationError);
}

TEST(ToObject, TellsMissingFromNothing) {
  try {
    ToObject(Variant::Int32(1));
    FAIL();
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.Number(), kErrObjectRequired);
  }
  try {
    ToObject(Variant::Object(nullptr));
    FAIL();
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.Number(), kErrObjectNotSet);
  }
}

}  // namespace
}  // namespace bt
