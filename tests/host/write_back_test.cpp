#include "host/write_back.h"

#include <gtest/gtest.h>

#include "automation/create_object.h"
#include "host/startup.h"
#include "support/fake_host.h"

namespace bt {
namespace {

using Members = std::vector<std::string>;

class WriteBackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host->SetBrush(4, 3);
    ASSERT_TRUE(StartPlugin(store, [] { return std::make_shared<FakeHost>(); }));
    store.BrushA(2, 1) = 99;  // the engine's result differs from the fetched alpha
    host->ClearCalls();
  }
  BrushPlane Sent(size_t call) const {
    const Variant& v = host->Calls().at(call).values.at(0);
    return PlaneFromVariant(v, "sent", store.BrushWidth, store.BrushHeight);
  }
  std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
  ScopedClass cls{kHostProgId, [this] { return host; }};
  BrushStore store;
};

TEST_F(WriteBackTest, ApplyWithTheSameSizeSendsOnlyAlpha) {
  ApplyToBrush(store);
  EXPECT_EQ(host->Members(),
            (Members{"Pel_GetBrushWidth", "Pel_GetBrushHeight", "pel_SetBrushABuffer"}));
  EXPECT_EQ(host->Calls()[2].args, (std::vector<std::string>{"BYREF ARRAY UI1 (0..4, 0..3)"}));
  EXPECT_EQ(Sent(2), store.BrushA);
}

TEST_F(WriteBackTest, RestoreWithTheSameSizeSendsTheFourPlanesAsFetched) {
  RestoreBrush(store);
  EXPECT_EQ(host->Members(),
            (Members{"Pel_GetBrushWidth", "Pel_GetBrushHeight", "pel_SetBrushRBuffer",
                     "pel_SetBrushGBuffer", "pel_SetBrushBBuffer", "pel_SetBrushABuffer"}));
  EXPECT_EQ(Sent(5), store.OrigA);
  EXPECT_EQ(Sent(3), store.OrigG);
}

TEST_F(WriteBackTest, AChangedSizeRebuildsTheHostBrush) {
  struct Case {
    int32_t width, height;
  };
  for (Case c : {Case{9, 3}, Case{4, 8}}) {  // a different height alone counts too
    for (bool apply : {true, false}) {
      host->ClearCalls();
      host->Returns("Pel_GetBrushWidth", {Variant::Int32(c.width)});
      host->Returns("Pel_GetBrushHeight", {Variant::Int32(c.height)});
      apply ? ApplyToBrush(store) : RestoreBrush(store);
      EXPECT_EQ(host->Members(),
                (Members{"Pel_GetBrushWidth", "Pel_GetBrushHeight", "pel_createEmptybrush",
                         "pel_SetBrushRBuffer", "pel_SetBrushGBuffer", "pel_SetBrushBBuffer",
                         "pel_SetBrushABuffer"}));
      EXPECT_EQ(host->Calls()[2].args, (std::vector<std::string>{"BYREF I4 4", "BYREF I4 3"}));
      EXPECT_EQ(Sent(6), apply ? store.BrushA : store.OrigA);
      EXPECT_EQ(Sent(3), apply ? store.BrushR : store.OrigR);
    }
  }
}

TEST_F(WriteBackTest, CommandsLeaveTheStoreAsItWas) {
  const BrushStore before = store;
  ApplyToBrush(store);
  ApplyToBrush(store);
  RestoreBrush(store);
  EXPECT_EQ(Sent(0 + 2), Sent(3 + 2));  // both applies sent the same plane
  EXPECT_EQ(store.BrushA, before.BrushA);
  EXPECT_EQ(store.OrigA, before.OrigA);
  EXPECT_EQ(store.BrushWidth, before.BrushWidth);
}

TEST_F(WriteBackTest, AfterAFetchThatFoundNoBrushBothCommandsOnlySayNoBrush) {
  const BrushStore before = store;
  host->Returns("Pel_GetBrushWidth", {Variant::Int32(0)});
  host->Returns("Pel_GetBrushHeight", {Variant::Int32(7)});
  FetchBrush(store);
  ApplyToBrush(store);
  RestoreBrush(store);
  ApplyToBrush(store);
  EXPECT_EQ(host->Members(), (Members{"Pel_GetBrushWidth", "Pel_GetBrushHeight", "pel_messagebox",
                                      "pel_messagebox", "pel_messagebox", "pel_messagebox"}));
  for (size_t call = 2; call < host->Calls().size(); ++call) {
    EXPECT_EQ(host->Calls()[call].args, (std::vector<std::string>{"BSTR \"No brush\""}));
  }
  // The fetch stored the size it was told; the planes are the previous brush's.
  EXPECT_EQ(store.BrushHeight, 7);
  EXPECT_EQ(store.OrigA, before.OrigA);

  // Once the host has a brush again, the commands send it as before.
  host->SetBrush(4, 3);
  FetchBrush(store);
  host->ClearCalls();
  ApplyToBrush(store);
  EXPECT_EQ(host->Members(),
            (Members{"Pel_GetBrushWidth", "Pel_GetBrushHeight", "pel_SetBrushABuffer"}));
}

TEST_F(WriteBackTest, AFailingSendEndsTheCommandWithTheHostsError) {
  host->Raises("pel_SetBrushGBuffer", AutomationError(5, "Pelmora: brush is read-only"));
  try {
    RestoreBrush(store);
    FAIL();
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.Description(), "Pelmora: brush is read-only");
  }
  EXPECT_EQ(host->Members().back(), "pel_SetBrushGBuffer");
}

}  // namespace
}  // namespace bt
