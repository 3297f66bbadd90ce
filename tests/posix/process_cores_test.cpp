#include "platform/posix/process_cores.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/worker_pool.h"

namespace bt {
namespace {

// The CPUs the calling thread may run on.
std::vector<int> AllowedCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  EXPECT_EQ(::sched_getaffinity(0, sizeof set, &set), 0);
  std::vector<int> cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  }
  return cpus;
}

// On a thread of its own held to `cpus` (as taskset -c holds a process): the cores the
// platform counts, and the engine's default once told them, as an entry point tells it.
struct UnderAffinity {
  int setResult = -1;
  unsigned cores = 0;
  int32_t threads = 0;
};
UnderAffinity RunUnder(const std::vector<int>& cpus) {
  UnderAffinity seen;
  std::thread([&] {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int cpu : cpus) CPU_SET(cpu, &set);
    seen.setResult = ::sched_setaffinity(0, sizeof set, &set);
    seen.cores = ProcessCores();
    SetAvailableCores(seen.cores);
    seen.threads = DefaultThreads();
    SetAvailableCores(0);
  }).join();
  return seen;
}

TEST(PosixProcessCores, TheCoresAreThoseTheAffinityAllows) {
  const std::vector<int> allowed = AllowedCpus();
  ASSERT_FALSE(allowed.empty());
  EXPECT_EQ(ProcessCores(), allowed.size());
  const bool threadsSet = std::getenv("BT_THREADS") != nullptr;
  // One core, two, four (taskset -c 0-3 on a larger machine), and all: the last CPUs too, so
  // that a count that stops early is seen.
  std::vector<std::vector<int>> cases = {{allowed.front()}, {allowed.back()}, allowed};
  if (allowed.size() >= 2) cases.push_back({allowed[0], allowed.back()});
  if (allowed.size() >= 4) cases.emplace_back(allowed.end() - 4, allowed.end());
  for (const std::vector<int>& cpus : cases) {
    SCOPED_TRACE(testing::PrintToString(cpus));
    const UnderAffinity seen = RunUnder(cpus);
    ASSERT_EQ(seen.setResult, 0);
    EXPECT_EQ(seen.cores, cpus.size());
    if (!threadsSet) {
      EXPECT_EQ(seen.threads, std::min<int32_t>(static_cast<int32_t>(cpus.size()), kMaxThreads));
    }
  }
}

}  // namespace
}  // namespace bt
