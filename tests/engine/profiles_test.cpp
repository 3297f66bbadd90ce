#include "engine/profiles.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/engine_fixtures.h"
#include "engine/reference_engine.h"
#include "support/case_names.h"

namespace bt {
namespace {

using test::PrintTo;  // NOLINT(misc-unused-using-decls): GoogleTest finds it by argument lookup

struct ProfileCase {
  const char* name;
  int32_t edgeLevel;
  int32_t centerLevel;
  float k;
  std::vector<std::pair<int, float>> entries;  // index, exact value
};

class EngineProfileValues : public testing::TestWithParam<ProfileCase> {};

TEST_P(EngineProfileValues, EntriesAreExact) {
  const ProfileCase& c = GetParam();
  std::array<float, 256> profile;
  profile.fill(-1.0f);
  BuildProfile(profile, c.k, c.edgeLevel, c.centerLevel);
  for (const auto& [index, value] : c.entries) {
    EXPECT_EQ(profile[index], value) << "index " << index;
  }
}

INSTANTIATE_TEST_SUITE_P(Engine, EngineProfileValues,
                         testing::Values(ProfileCase{"DefaultCentre",
                                                     0,
                                                     255,
                                                     0.5f,
                                                     {{0, 0.0f},
                                                      {1, 2.0f},
                                                      {51, 102.0f},
                                                      {85, 170.0f},
                                                      {126, 252.0f},
                                                      {127, 254.0f},
                                                      {128, 253.0f},
                                                      {129, 251.0f},
                                                      {130, 249.0f},
                                                      {153, 203.0f},
                                                      {170, 169.0f},
                                                      {204, 101.00000762939453f},
                                                      {254, 1.0000150203704834f},
                                                      {255, 0.000014961697161197662f}}},
                                         ProfileCase{"CentreAtZero",
                                                     0,
                                                     255,
                                                     0.0f,
                                                     {{0, 255.0f},
                                                      {1, 254.0f},
                                                      {127, 128.0f},
                                                      {128, 127.00000762939453f},
                                                      {255, 0.000014961697161197662f}}},
                                         ProfileCase{"CentreNearThreeTenths",
                                                     0,
                                                     255,
                                                     0.3f,
                                                     {{0, 1.0f},
                                                      {76, 254.0f},
                                                      {77, 254.0f},
                                                      {78, 253.0f},
                                                      {166, 127.00000762939453f},
                                                      {167, 125.00000762939453f},
                                                      {168, 124.00000762939453f}}},
                                         ProfileCase{"EdgeOpaque",
                                                     255,
                                                     0,
                                                     0.5f,
                                                     {{0, 255.0f},
                                                      {1, 253.0f},
                                                      {51, 153.0f},
                                                      {85, 84.99999237060547f},
                                                      {127, 0.9999999403953552f},
                                                      {128, 1.9999998807907104f},
                                                      {170, 85.99999237060547f},
                                                      {255, 254.99998474121094f}}}),
                         test::CaseName());

TEST(EngineProfile, CentreAtOneIsTheIdentityButForEntriesThreeAndTheLast) {
  std::array<float, 256> profile{};
  BuildProfile(profile, 1.0f, 0, 255);
  for (int k = 0; k <= 254; ++k) {
    if (k == 3) continue;
    EXPECT_EQ(profile[k], static_cast<float>(k)) << k;
  }
  EXPECT_EQ(profile[3], 3.000000238418579f);
  EXPECT_EQ(profile[255], 0.000014961697161197662f);
}

TEST(EngineProfile, EqualLevelsFillEveryEntryExactly) {
  for (float k : {0.0f, 0.3f, 0.5f, 0.77f, 1.0f}) {
    std::array<float, 256> profile;
    profile.fill(-1.0f);
    BuildProfile(profile, k, 127, 127);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(profile[i], 127.0f) << "k " << k << " index " << i;
  }
}

TEST(EngineProfile, EachPassWritesExactly256TimesAndCoversEveryEntry) {
  for (float k : {0.0f, 1e-7f, 0.25f, 0.3f, 0.5f, 0.5000001f, 0.9f, 0.99999994f, 1.0f}) {
    for (auto [el, cl] : {std::pair{0, 255}, std::pair{255, 0}, std::pair{10, 200}}) {
      std::array<float, 256> profile;
      profile.fill(-1.0f);
      const reference::ProfileWrites writes = reference::BuildProfile(profile, k, el, cl);
      EXPECT_EQ(writes.rising, 256) << k;
      EXPECT_EQ(writes.falling, 256) << k;
      for (int i = 0; i < 256; ++i) ASSERT_NE(profile[i], -1.0f) << "k " << k << " index " << i;
      std::array<float, 256> shipped;
      shipped.fill(-1.0f);
      BuildProfile(shipped, k, el, cl);
      EXPECT_EQ(shipped, profile) << k;
    }
  }
}

TEST(EngineProfile, MatchesTheDirectFormForManyCentres) {
  FixedEngineInputs inputs(40, 7, 0);
  for (int step = 0; step <= 1000; ++step) {
    EngineState fast;
    reference::State direct;
    fast.CenterX = direct.CenterX = static_cast<float>(step / 1000.0);
    fast.CenterY = direct.CenterY = static_cast<float>(1.0 - step / 1000.0);
    GenerateGrad_H(fast, inputs);
    GenerateGrad_V(fast, inputs);
    reference::GenerateGrad_H(direct, inputs);
    reference::GenerateGrad_V(direct, inputs);
    ASSERT_EQ(fast.ProfileH, direct.ProfileH) << step;
    ASSERT_EQ(fast.ProfileV, direct.ProfileV) << step;
  }
}

TEST(EngineProfile, StagesSetLevelsFromTheBarsAndUseTheirOwnCentreCoordinate) {
  EngineState state;
  state.CenterX = 0.0f;
  state.CenterY = 1.0f;
  FixedEngineInputs inputs(200, 30, 0);  // edge 55, centre 225
  GenerateGrad_H(state, inputs);
  EXPECT_EQ(state.EdgeLevel, 55);
  EXPECT_EQ(state.CenterLevel, 225);
  GenerateGrad_V(state, inputs);
  std::array<float, 256> expectedH{};
  std::array<float, 256> expectedV{};
  BuildProfile(expectedH, 0.0f, 55, 225);
  BuildProfile(expectedV, 1.0f, 55, 225);
  EXPECT_EQ(state.ProfileH, expectedH);
  EXPECT_EQ(state.ProfileV, expectedV);
  EXPECT_EQ(state.ProfileH[0], 225.0f);  // the centre level sits at index 0 for K = 0
}

}  // namespace
}  // namespace bt
