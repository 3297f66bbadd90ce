#include "engine/worker_pool.h"

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace bt {
namespace {

struct TaskError : std::runtime_error {
  explicit TaskError(int32_t task) : std::runtime_error("task " + std::to_string(task)) {}
};

TEST(WorkerPool, EveryTaskRunsOnceAndTheFirstErrorComesBackAfterAllHaveEnded) {
  const std::vector<int32_t> threadCounts = {1, 2, 3, kMaxThreads, kMaxThreads + 5, 0};
  const std::vector<int32_t> taskCounts = {0, 1, 2, 7, 64};
  // Which tasks throw: none, the first, the last, one in the middle, every third one.
  const std::vector<std::string> throwers = {"none", "first", "last", "middle", "every third"};
  for (const int32_t threads : threadCounts) {
    for (const int32_t count : taskCounts) {
      for (const std::string& thrower : throwers) {
        SCOPED_TRACE(testing::Message()
                     << threads << " threads, " << count << " tasks, throwing: " << thrower);
        const auto throws = [&](int32_t i) {
          if (thrower == "first") return i == 0;
          if (thrower == "last") return i == count - 1;
          if (thrower == "middle") return i == count / 2;
          return thrower == "every third" && i % 3 == 1;
        };
        std::set<int32_t> expected;
        for (int32_t i = 0; i < count; ++i) {
          if (throws(i)) expected.insert(i);
        }
        std::vector<std::atomic<int32_t>> runs(static_cast<size_t>(count));
        std::atomic<int32_t> ended{0};
        const std::thread::id caller = std::this_thread::get_id();
        std::atomic<bool> onCallerOnly{true};
        int32_t caught = -1;
        int32_t endedWhenCaught = -1;
        try {
          RunTasks(threads, count, [&](int32_t i, int32_t) {
            ++runs[static_cast<size_t>(i)];
            if (std::this_thread::get_id() != caller) onCallerOnly = false;
            std::this_thread::yield();  // let the tasks overlap
            ++ended;
            if (throws(i)) throw TaskError(i);
          });
        } catch (const TaskError& e) {
          caught = std::stoi(std::string(e.what()).substr(5));
          endedWhenCaught = ended.load();
        }
        for (int32_t i = 0; i < count; ++i) EXPECT_EQ(runs[static_cast<size_t>(i)], 1) << i;
        if (expected.empty()) {
          EXPECT_EQ(caught, -1);
        } else {
          EXPECT_EQ(endedWhenCaught, count);
          EXPECT_EQ(expected.count(caught), 1u) << caught;
          // On one thread the tasks run in order: the first to throw is the lowest.
          if (ThreadsFor(threads) == 1) {
            EXPECT_EQ(caught, *expected.begin());
          }
        }
        if (ThreadsFor(threads) == 1 || count <= 1) {
          EXPECT_TRUE(onCallerOnly);
        }
      }
    }
  }
}

// Each slot names one thread: no two tasks hold it at once, and the caller is slot 0.
TEST(WorkerPool, AtMostTheThreadsAskedForRunAtOnceEachInASlotOfItsOwn) {
  for (const int32_t threads : {1, 2, 3, kMaxThreads}) {
    SCOPED_TRACE(threads);
    std::atomic<int32_t> running{0};
    std::atomic<int32_t> most{0};
    std::vector<std::atomic<int32_t>> inSlot(static_cast<size_t>(threads));
    std::atomic<bool> slotsApart{true};
    std::atomic<bool> callerInSlotZero{true};
    const std::thread::id caller = std::this_thread::get_id();
    RunTasks(threads, 200, [&](int32_t, int32_t slot) {
      if (slot < 0 || slot >= threads) {
        slotsApart = false;
        return;
      }
      if ((std::this_thread::get_id() == caller) != (slot == 0)) callerInSlotZero = false;
      if (++inSlot[static_cast<size_t>(slot)] != 1) slotsApart = false;
      const int32_t now = ++running;
      for (int32_t seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
      }
      std::this_thread::yield();
      --running;
      --inSlot[static_cast<size_t>(slot)];
    });
    EXPECT_GE(most, 1);
    EXPECT_LE(most, threads);
    EXPECT_TRUE(slotsApart);
    EXPECT_TRUE(callerInSlotZero);
  }
}

// A thread that the system holds back takes fewer tasks: the others go on taking them.
TEST(WorkerPool, TheThreadsTakeTasksAsTheyComeFree) {
  std::vector<std::atomic<int32_t>> taken(2);
  RunTasks(2, 64, [&](int32_t task, int32_t slot) {
    ++taken[static_cast<size_t>(slot)];
    // The first task holds its thread until the other has taken all but a few.
    if (task == 0) {
      for (int32_t spins = 0; taken[0] + taken[1] < 60 && spins < 2'000'000; ++spins)
        std::this_thread::yield();
    }
  });
  EXPECT_EQ(taken[0] + taken[1], 64);
  EXPECT_GE(std::max(taken[0].load(), taken[1].load()), 60);
}

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
// Under a limit of the address space `headroom` above what the process uses, all tasks run:
// exits 0 when they did.
[[noreturn]] void RunWithRoomFor(rlim_t headroom) {
  std::ifstream statm("/proc/self/statm");
  rlim_t pages = 0;
  statm >> pages;
  const rlimit limit{pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + headroom,
                     RLIM_INFINITY};
  ::setrlimit(RLIMIT_AS, &limit);
  std::atomic<int32_t> ran{0};
  RunTasks(kMaxThreads, 100, [&](int32_t, int32_t) { ++ran; });
  std::_Exit(ran == 100 ? 0 : 1);
}

// In a fresh process, whose pool has no threads yet, with room for no thread's stack, or for
// a few.
TEST(WorkerPool, ARunGoesOnWithTheThreadsThatCouldStart) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const rlim_t headroom : {rlim_t{1} << 20, rlim_t{24} << 20}) {
    EXPECT_EXIT(RunWithRoomFor(headroom), testing::ExitedWithCode(0), "") << headroom;
  }
}
#endif

TEST(WorkerPool, DefaultThreadsFromTheSettingOrTheCores) {
  struct Case {
    const char* setting;
    unsigned cores;
    int32_t threads;
  };
  const std::vector<Case> cases = {
      // Taken: whole numbers from 1, held to the most the pool has.
      {"1", 12, 1},
      {"3", 2, 3},
      {"8", 4, 8},
      {"9", 4, kMaxThreads},
      {"0004", 1, 4},
      {"99999999999999999999999", 4, kMaxThreads},
      // Ignored: unset, empty, zero, signs, spaces, fractions and words.
      {nullptr, 6, 6},
      {"", 6, 6},
      {"0", 6, 6},
      {"-2", 6, 6},
      {"+2", 6, 6},
      {" 2", 6, 6},
      {"2 ", 6, 6},
      {"2.5", 6, 6},
      {"two", 6, 6},
      {"4x", 3, 3},
      // The cores' count, held to 1 .. kMaxThreads (0 is "unknown").
      {nullptr, 0, 1},
      {nullptr, 1, 1},
      {nullptr, 64, kMaxThreads},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DefaultThreadsFrom(c.setting, c.cores), c.threads)
        << (c.setting ? c.setting : "(unset)") << ", cores " << c.cores;
  }
}

// The cores an entry point tells are the default, held to the pool; 0 (not known) leaves the
// hardware's count.
TEST(WorkerPool, TheDefaultFollowsTheCoresTold) {
  if (std::getenv("BT_THREADS") != nullptr) GTEST_SKIP() << "BT_THREADS sets the default";
  const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
  struct Case {
    unsigned told;
    int32_t cores;
    int32_t threads;
  };
  const std::vector<Case> cases = {
      {1, 1, 1},
      {4, 4, 4},
      {kMaxThreads + 7, kMaxThreads + 7, kMaxThreads},
      {0, static_cast<int32_t>(hardware), std::min(kMaxThreads, static_cast<int32_t>(hardware))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.told);
    SetAvailableCores(c.told);
    EXPECT_EQ(AvailableCores(), c.cores);
    EXPECT_EQ(DefaultThreads(), c.threads);
    EXPECT_EQ(ThreadsFor(0), c.threads);
  }
  SetAvailableCores(0);
}

TEST(WorkerPool, ThreadCountsAreHeldToThePool) {
  EXPECT_EQ(ThreadsFor(0), DefaultThreads());
  EXPECT_EQ(ThreadsFor(-3), 1);
  EXPECT_EQ(ThreadsFor(1), 1);
  EXPECT_EQ(ThreadsFor(5), 5);
  EXPECT_EQ(ThreadsFor(kMaxThreads + 1), kMaxThreads);
  EXPECT_GE(DefaultThreads(), 1);
  EXPECT_LE(DefaultThreads(), kMaxThreads);
}

}  // namespace
}  // namespace bt
