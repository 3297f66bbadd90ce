// Jobs on several threads within a budget, their results reported in order.
#include "runs/run_in_order.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace bt {
namespace {

std::vector<size_t> Iota(size_t count) {
  std::vector<size_t> v(count);
  for (size_t i = 0; i < count; ++i) v[i] = i;
  return v;
}

TEST(RunInOrder, JobsStartInOrderAndLargeOnesWaitForRoomInTheBudget) {
  // Weights in units of a budget of 10: the 9s fit only beside 1s, a 12 only alone.
  const std::vector<uint64_t> weights = {1, 9, 1, 1, 12, 3, 3, 3, 9, 1, 1, 5, 5, 2};
  std::mutex mutex;
  uint64_t inFlight = 0;
  size_t running = 0;
  bool overBudget = false;
  bool heavyAlone = false;
  bool aloneHadCompany = false;
  std::vector<size_t> started;
  std::vector<size_t> reported;
  std::set<size_t> toldAlone;
  RunInOrder(
      weights.size(), 4, 10, [&](size_t i) { return weights[i]; },
      [&](size_t i, bool alone) -> std::optional<std::string> {
        size_t startedBefore = 0;
        {
          std::lock_guard<std::mutex> lock(mutex);
          started.push_back(i);
          startedBefore = started.size();
          inFlight += weights[i];
          ++running;
          overBudget = overBudget || (running > 1 && inFlight > 10);
          if (weights[i] > 10) heavyAlone = running == 1;
          if (alone) toldAlone.insert(i);
        }
        std::this_thread::yield();
        std::lock_guard<std::mutex> lock(mutex);
        // A job told it is alone saw no other job start or run beside it.
        if (alone)
          aloneHadCompany = aloneHadCompany || running != 1 || started.size() != startedBefore;
        inFlight -= weights[i];
        --running;
        if (i % 4 == 1) return "job " + std::to_string(i);
        return std::nullopt;
      },
      [](size_t) {},
      [&](size_t i, const std::optional<std::string>& error) {
        reported.push_back(i);
        EXPECT_EQ(error.has_value(), i % 4 == 1) << i;
        EXPECT_EQ(error.value_or(""), i % 4 == 1 ? "job " + std::to_string(i) : "");
      });
  EXPECT_FALSE(overBudget);
  EXPECT_TRUE(heavyAlone);
  EXPECT_FALSE(aloneHadCompany);
  EXPECT_EQ(toldAlone.count(4), 1u);  // the 12
  EXPECT_EQ(toldAlone.count(0), 0u);  // the 9 after it may start beside it
  // The 12 ran alone: every job before it had ended and none after it had begun.
  ASSERT_EQ(started.size(), weights.size());
  EXPECT_EQ(started[4], 4u);
  EXPECT_EQ(std::set<size_t>(started.begin(), started.begin() + 4), (std::set<size_t>{0, 1, 2, 3}));
  EXPECT_EQ(reported, Iota(weights.size()));
}

TEST(RunInOrder, JobsRunOnTheThreadsThatStartedWhenNoMoreCanStart) {
  const size_t count = 12;
  for (const size_t canStart : {size_t{0}, size_t{1}, size_t{3}}) {
    SCOPED_TRACE(testing::Message() << canStart << " threads start of 6");
    size_t starts = 0;
    std::mutex mutex;
    std::set<std::thread::id> ranOn;
    std::vector<size_t> starting;
    std::vector<size_t> reported;
    RunInOrder(
        count, 6, 100, [](size_t) { return 1; },
        [&](size_t i, bool) -> std::optional<std::string> {
          {
            std::lock_guard<std::mutex> lock(mutex);
            ranOn.insert(std::this_thread::get_id());
          }
          std::this_thread::yield();
          if (i % 5 == 2) return "job " + std::to_string(i);
          return std::nullopt;
        },
        [&](size_t i) { starting.push_back(i); },
        [&](size_t i, const std::optional<std::string>& error) {
          reported.push_back(i);
          EXPECT_EQ(error.value_or(""), i % 5 == 2 ? "job " + std::to_string(i) : "") << i;
        },
        [&](std::function<void()> work) {
          if (starts == canStart) throw std::system_error(EAGAIN, std::generic_category());
          ++starts;
          return std::thread(std::move(work));
        });
    EXPECT_EQ(starts, canStart);
    EXPECT_EQ(starting, Iota(count));
    EXPECT_EQ(reported, Iota(count));
    if (canStart == 0) {
      EXPECT_EQ(ranOn, std::set<std::thread::id>{std::this_thread::get_id()});
    } else {
      EXPECT_LE(ranOn.size(), canStart);
      EXPECT_EQ(ranOn.count(std::this_thread::get_id()), 0u);
    }
  }
}

}  // namespace
}  // namespace bt
