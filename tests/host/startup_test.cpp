#include "host/startup.h"

#include <gtest/gtest.h>

#include "automation/create_object.h"
#include "support/case_names.h"
#include "support/fake_host.h"

namespace bt {
namespace {

using test::PrintTo;  // NOLINT(misc-unused-using-decls): GoogleTest finds it by argument lookup

using Members = std::vector<std::string>;

const Members kFetchReads = {"Pel_GetBrushrBuffer", "Pel_GetBrushgBuffer", "Pel_GetBrushbBuffer",
                             "Pel_GetBrushABuffer", "Pel_GetBrushrBuffer", "Pel_GetBrushgBuffer",
                             "Pel_GetBrushbBuffer", "Pel_GetBrushABuffer"};

Members Concat(std::initializer_list<Members> parts) {
  Members out;
  for (const Members& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

class StartupTest : public ::testing::Test {
 protected:
  std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
  ScopedClass cls{kHostProgId, [this] { return host; }};
  BrushStore store;
  DispatchPtr window = std::make_shared<FakeHost>();  // any object will do as the window
  int windowsObtained = 0;
  bool Start() {
    return StartPlugin(store, [this] {
      ++windowsObtained;
      return window;
    });
  }
};

TEST_F(StartupTest, WithABrushReadsEverythingThenHandsTheWindowOver) {
  host->SetBrush(6, 4);
  EXPECT_TRUE(Start());
  EXPECT_EQ(host->Members(), Concat({{"Pel_GetBrushWidth", "Pel_GetBrushHeight",
                                      "Pel_GetBrushWidth", "Pel_GetBrushHeight"},
                                     kFetchReads,
                                     {"Pel_SendFormObject"}}));
  const FakeHost::Invocation& send = host->Calls().back();
  EXPECT_EQ(send.args, (std::vector<std::string>{"BYREF DISPATCH object", "BYREF I2 0"}));
  EXPECT_EQ(*send.values[0].IfObject(), window);
  EXPECT_EQ(windowsObtained, 1);
  EXPECT_EQ(store.BrushWidth, 6);
  EXPECT_EQ(store.BrushHeight, 4);
  EXPECT_EQ(store.OrigA.Columns(), 7);
  EXPECT_EQ(store.OrigA.Rows(), 5);
  EXPECT_EQ(store.BrushG(3, 2), 8);
  EXPECT_EQ(store.OrigB(3, 2), 9);
}

TEST_F(StartupTest, WithoutABrushSaysSoThroughTheHostAndMakesNoWindow) {
  host->Returns("Pel_GetBrushHeight", {Variant::Int32(17)});
  EXPECT_FALSE(Start());
  EXPECT_EQ(host->Members(),
            (Members{"Pel_GetBrushWidth", "Pel_GetBrushHeight", "pel_messagebox"}));
  EXPECT_EQ(host->Calls().back().args, (std::vector<std::string>{"BSTR \"No brush\""}));
  EXPECT_EQ(windowsObtained, 0);
}

TEST_F(StartupTest, ABrushOfOneRowIsFetchedLikeAnyOther) {
  host->SetBrush(5, 0);
  EXPECT_TRUE(Start());
  EXPECT_EQ(store.OrigA.Columns(), 6);
  EXPECT_EQ(store.OrigA.Rows(), 1);
}

TEST_F(StartupTest, ALaterFetchWithoutABrushKeepsThePlanes) {
  host->SetBrush(3, 2);
  ASSERT_TRUE(Start());
  const BrushPlane before = store.OrigA;
  host->ClearCalls();
  host->Returns("Pel_GetBrushWidth", {Variant::Int32(0)});
  host->Returns("Pel_GetBrushHeight", {Variant::Int32(9)});
  FetchBrush(store);
  EXPECT_EQ(host->Members(),
            (Members{"Pel_GetBrushWidth", "Pel_GetBrushHeight", "pel_messagebox"}));
  EXPECT_EQ(store.BrushWidth, 0);
  EXPECT_EQ(store.BrushHeight, 9);
  EXPECT_EQ(store.OrigA, before);
}

TEST_F(StartupTest, PlanesAreCopiesOfTheirOwn) {
  host->SetBrush(3, 2);
  ASSERT_TRUE(Start());
  store.BrushA(1, 1) = 7;
  EXPECT_EQ(store.OrigA(1, 1), 255);
}

// A channel's two reads fill the working plane and the plane as fetched, each with its own
// read, alike or not.
TEST_F(StartupTest, EachPlaneTakesItsOwnRead) {
  host->SetBrush(3, 2);
  const auto filled = [](uint8_t v) { return Variant::Array(PlaneToArray(BrushPlane(3, 2, v))); };
  host->Returns("Pel_GetBrushABuffer", {filled(10), filled(20)});
  host->Returns("Pel_GetBrushrBuffer", {filled(30), filled(30)});
  ASSERT_TRUE(Start());
  EXPECT_EQ(store.BrushA, BrushPlane(3, 2, 10));
  EXPECT_EQ(store.OrigA, BrushPlane(3, 2, 20));
  EXPECT_EQ(store.BrushR, BrushPlane(3, 2, 30));
  EXPECT_EQ(store.OrigR, BrushPlane(3, 2, 30));
}

// Planes that do not fit the reported size, or that are no byte planes, are refused at the
// fetch with an error naming the member and the bounds; the store keeps what it had.
struct BadPlane {
  const char* name;
  std::function<Variant()> plane;
  int32_t error;
  const char* mentions;
};

Variant ArrayOf(uint16_t type, std::vector<ArrayBound> dims) {
  auto a = std::make_shared<SafeArray>();
  a->elementType = type;
  a->dims = std::move(dims);
  a->bytes.resize(a->ElementCount() * SafeArray::ElementSize(type));
  return Variant::Array(a);
}

class BadPlaneTable : public StartupTest, public ::testing::WithParamInterface<BadPlane> {};

TEST_P(BadPlaneTable, IsRefusedAndTheStoreKeepsItsPlanes) {
  host->SetBrush(3, 2);
  ASSERT_TRUE(Start());
  const BrushStore before = store;
  host->Returns("Pel_GetBrushbBuffer", {GetParam().plane()});
  try {
    FetchBrush(store);
    FAIL() << "accepted";
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.Number(), GetParam().error);
    EXPECT_NE(e.Description().find("Pel_GetBrushbBuffer"), std::string::npos) << e.Description();
    EXPECT_NE(e.Description().find(GetParam().mentions), std::string::npos) << e.Description();
  }
  EXPECT_EQ(store.BrushWidth, before.BrushWidth);
  EXPECT_EQ(store.BrushHeight, before.BrushHeight);
  EXPECT_EQ(store.BrushR, before.BrushR);
  EXPECT_EQ(store.OrigA, before.OrigA);
}

INSTANTIATE_TEST_SUITE_P(Planes, BadPlaneTable,
                         ::testing::Values(BadPlane{"WiderInX",
                                                    [] {
                                                      return ArrayOf(vt::kUi1, {{0, 5}, {0, 3}});
                                                    },
                                                    kErrSubscript, "(0..4, 0..2)"},
                                           BadPlane{"ShorterInY",
                                                    [] {
                                                      return ArrayOf(vt::kUi1, {{0, 4}, {0, 2}});
                                                    },
                                                    kErrSubscript, "(0..3, 0..1)"},
                                           BadPlane{"OffInBoth",
                                                    [] {
                                                      return ArrayOf(vt::kUi1, {{0, 9}, {0, 9}});
                                                    },
                                                    kErrSubscript, "needs (0..3, 0..2)"},
                                           BadPlane{"LowerBoundOne",
                                                    [] {
                                                      return ArrayOf(vt::kUi1, {{1, 4}, {1, 3}});
                                                    },
                                                    kErrSubscript, "(1..4, 1..3)"},
                                           BadPlane{"OneDimension",
                                                    [] {
                                                      return ArrayOf(vt::kUi1, {{0, 12}});
                                                    },
                                                    kErrTypeMismatch, "two-dimensional"},
                                           BadPlane{"LongElements",
                                                    [] {
                                                      return ArrayOf(vt::kI4, {{0, 4}, {0, 3}});
                                                    },
                                                    kErrTypeMismatch, "ARRAY I4"},
                                           BadPlane{"NotAnArray",
                                                    [] { return Variant::Text("planes"); },
                                                    kErrTypeMismatch, "not an array"}),
                         test::CaseName());

struct BadSize {
  const char* name;
  Variant width;
  Variant height;
  int32_t error;
};

class BadSizeTable : public StartupTest, public ::testing::WithParamInterface<BadSize> {};

TEST_P(BadSizeTable, EndsTheStartWithAnError) {
  host->SetBrush(3, 2);
  host->Returns("Pel_GetBrushWidth", {GetParam().width});
  host->Returns("Pel_GetBrushHeight", {GetParam().height});
  try {
    Start();
    FAIL() << "accepted";
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.Number(), GetParam().error) << e.Description();
  }
  EXPECT_EQ(windowsObtained, 0);
  EXPECT_TRUE(store.OrigA.Empty());
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, BadSizeTable,
    ::testing::Values(
        BadSize{"NegativeWidth", Variant::Int32(-3), Variant::Int32(2), kErrSubscript},
        BadSize{"NegativeHeight", Variant::Int32(3), Variant::Int32(-1), kErrSubscript},
        BadSize{"TextWidth", Variant::Text("wide"), Variant::Int32(2), kErrTypeMismatch},
        BadSize{"HugeWidth", Variant::Double(4294967296.0), Variant::Int32(2), kErrOverflow},
        BadSize{"RoundsToFour", Variant::Double(3.5), Variant::Int32(2), kErrSubscript}),
    test::CaseName());

TEST_F(StartupTest, AFractionalSizeRoundsHalfToEven) {
  host->SetBrush(3, 2);
  host->Returns("Pel_GetBrushWidth", {Variant::Double(2.5), Variant::Double(3.0)});
  host->Returns("Pel_GetBrushHeight", {Variant::Single(2.5f)});
  ASSERT_TRUE(Start());
  EXPECT_EQ(store.BrushWidth, 3);
  EXPECT_EQ(store.BrushHeight, 2);
}

TEST_F(StartupTest, HostErrorsPassThroughUntouched) {
  host->SetBrush(3, 2);
  host->Raises("Pel_GetBrushABuffer", AutomationError(5, "Pelmora: brush locked"));
  try {
    Start();
    FAIL();
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.Number(), 5);
    EXPECT_EQ(e.Description(), "Pelmora: brush locked");
    EXPECT_EQ(e.Report(), "Run-time error '5': Pelmora: brush locked (in Pel_GetBrushABuffer)");
  }
}

TEST_F(StartupTest, AHostLackingAMemberEndsTheStartNamingIt) {
  host->SetBrush(3, 2);
  host->Remove("Pel_GetBrushgBuffer");
  try {
    Start();
    FAIL();
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.Number(), kErrNotSupported);
    EXPECT_EQ(e.Member(), "Pel_GetBrushgBuffer");
  }
  EXPECT_TRUE(store.BrushR.Empty());  // the red plane read before it was dropped too
  EXPECT_EQ(windowsObtained, 0);
}

TEST(StartupCreate, AMissingHostClassIsError429) {
  BrushStore store;
  try {
    StartPlugin(store, [] { return nullptr; });
    FAIL();
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.Number(), kErrCannotCreate);
  }
}

}  // namespace
}  // namespace bt
