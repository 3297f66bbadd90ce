#include "automation/dispatch.h"

#include <gtest/gtest.h>

#include "automation/automation_error.h"
#include "automation/conversions.h"
#include "automation/create_object.h"

namespace bt {
namespace {

class Counter : public DispatchObject {
 public:
  Counter() {
    AddProperty(
        "Value", [this](std::span<const Variant>) { return Variant::Int32(value); },
        [this](std::span<const Variant>, const Variant& v) { value = ToInt32(v); });
    AddMethod("Add", [this](std::span<const Variant> a) {
      value += ToInt32(a[0]);
      return Variant();
    });
    AddProperty(
        "Item", [](std::span<const Variant> a) { return Variant::Int32(10 * ToInt32(a[0])); },
        nullptr, 0x68030005);
    AddInterface(Guid::FromString("{33AD4ED9-6699-11CF-B70C-00AA0060D393}"));
  }
  int32_t value = 0;
};

TEST(Dispatch, MembersAreFoundWithoutRegardToCase) {
  Counter c;
  Put(c, "VALUE", Variant::Text("41"));
  Call(c, "add", {Variant::Int32(1)});
  EXPECT_EQ(ToInt32(Get(c, "value")), 42);
  EXPECT_EQ(c.IdOfName("vAlUe"), c.IdOfName("Value"));
}

TEST(Dispatch, IdentifiersFollowTheOrderOfTheMembers) {
  Counter c;
  EXPECT_EQ(c.IdOfName("Value"), 0x60030000);
  EXPECT_EQ(c.IdOfName("Add"), 0x60030001);
  const Variant arg = Variant::Int32(3);
  EXPECT_EQ(ToInt32(c.Invoke(0x68030005, InvokeKind::PropertyGet, std::span(&arg, 1))), 30);
  EXPECT_EQ((c.MemberNames()), (std::vector<std::string>{"Value", "Add", "Item"}));
}

TEST(Dispatch, UnknownMembersAndWrongUsesAreError438) {
  Counter c;
  for (const auto& action : std::vector<std::function<void()>>{
           [&] { Get(c, "Missing"); },
           [&] { Put(c, "Add", Variant::Int32(1)); },
           [&] { c.Invoke(12345, InvokeKind::Method, {}); },
       }) {
    try {
      action();
      FAIL();
    } catch (const AutomationError& e) {
      EXPECT_EQ(e.Number(), kErrNotSupported);
      EXPECT_EQ(e.Description(), "Object doesn't support this property or method");
    }
  }
}

TEST(Dispatch, ErrorReportNamesTheFailingMember) {
  Counter c;
  try {
    Get(c, "Missing");
    FAIL();
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.Member(), "Missing");
    EXPECT_EQ(e.Report(),
              "Run-time error '438': Object doesn't support this property or method (in Missing)");
  }
  try {
    Put(c, "Value", Variant::Text("abc"));  // the conversion inside the member fails
    FAIL();
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.Report(), "Run-time error '13': Type mismatch (in Value)");
  }
}

TEST(Dispatch, KindIsToldByInterface) {
  Counter c;
  EXPECT_TRUE(c.SupportsInterface(Guid::FromString("{33ad4ed9-6699-11cf-b70c-00aa0060d393}")));
  EXPECT_FALSE(c.SupportsInterface(Guid::FromString("{33AD4EE1-6699-11CF-B70C-00AA0060D393}")));
}

TEST(Guid, RoundTripsAndRejectsMalformedText) {
  const std::string text = "{33AD4F61-6699-11CF-B70C-00AA0060D393}";
  EXPECT_EQ(Guid::FromString(text).ToString(), text);
  for (const char* bad :
       {"", "33AD4F61-6699-11CF-B70C-00AA0060D393", "{33AD4F61-6699-11CF-B70C-00AA0060D39G}",
        "{33AD4F61+6699-11CF-B70C-00AA0060D393}"}) {
    EXPECT_FALSE(Guid::Parse(bad).has_value()) << bad;
  }
}

TEST(CreateObject, FindsInProcessClassesAndReports429Otherwise) {
  ScopedClass cls("Test.Counter", [] { return std::make_shared<Counter>(); });
  EXPECT_NE(CreateObject("test.counter"), nullptr);
  try {
    CreateObject("Test.Nothing");
    FAIL();
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.Number(), kErrCannotCreate);
  }
}

TEST(Variant, ReportsPlatformTypeCodesAndDereferences) {
  int16_t i2 = 7;
  int32_t i4 = 9;
  DispatchPtr obj = std::make_shared<Counter>();
  auto array = std::make_shared<SafeArray>();
  array->dims = {{0, 2}, {0, 3}};
  array->bytes.resize(6);
  SafeArrayPtr arr = array;
  EXPECT_EQ(Variant::RefObject(&obj).Type(), 0x4009);
  EXPECT_EQ(Variant::RefInt16(&i2).Type(), 0x4002);
  EXPECT_EQ(Variant::RefInt32(&i4).Type(), 0x4003);
  EXPECT_EQ(Variant::RefArray(&arr).Type(), 0x6011);
  EXPECT_EQ(Variant::Array(arr).Type(), 0x2011);
  EXPECT_EQ(Variant::Bool(true).Type(), 11);
  EXPECT_EQ(*Variant::RefInt16(&i2).Deref().IfInt16(), 7);
  EXPECT_EQ(Describe(Variant::RefArray(&arr)), "BYREF ARRAY UI1 (0..1, 0..2)");
  EXPECT_EQ(Describe(Variant::Text("No brush")), "BSTR \"No brush\"");
}

}  // namespace
}  // namespace bt
