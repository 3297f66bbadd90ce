#include "runs/run_in_order.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

namespace bt {

std::thread StartThread(std::function<void()> work) {
  return std::thread(std::move(work));
}

void RunInOrder(size_t count, int32_t workers, uint64_t budget,
                const std::function<uint64_t(size_t)>& weight,
                const std::function<std::optional<std::string>(size_t, bool)>& run,
                const std::function<void(size_t)>& starting,
                const std::function<void(size_t, const std::optional<std::string>&)>& report,
                const ThreadStarter& startThread) {
  const auto runHere = [&] {
    for (size_t i = 0; i < count; ++i) {
      starting(i);
      report(i, run(i, true));
    }
  };
  if (workers <= 1 || count <= 1) return runHere();
  std::vector<uint64_t> weights(count);
  for (size_t i = 0; i < count; ++i) weights[i] = weight(i);

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::optional<std::optional<std::string>>> results(count);
  size_t next = 0;
  size_t running = 0;
  uint64_t inFlight = 0;
  const auto takeJobs = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    while (next < count) {
      const size_t i = next;
      changed.wait(lock,
                   [&] { return next != i || running == 0 || inFlight + weights[i] <= budget; });
      if (next != i) continue;  // another thread took it
      // The next job cannot start beside this one, nor any later job before the next.
      const bool alone = running == 0 && (i + 1 == count || weights[i] + weights[i + 1] > budget);
      ++next;
      ++running;
      inFlight += weights[i];
      lock.unlock();
      std::optional<std::string> result;
      try {
        result = run(i, alone);
      } catch (...) {
        result = "job " + std::to_string(i + 1) + " failed";
      }
      lock.lock();
      --running;
      inFlight -= weights[i];
      results[i] = std::move(result);
      changed.notify_all();
    }
  };
  const size_t threadCount = std::min<size_t>(static_cast<size_t>(workers), count);
  std::vector<std::thread> threads;
  try {
    threads.reserve(threadCount);
    while (threads.size() < threadCount) threads.push_back(startThread(takeJobs));
  } catch (const std::exception&) {
    // Out of threads (or of memory for one): the jobs go to those that started.
  }
  if (threads.empty()) return runHere();
  for (size_t i = 0; i < count; ++i) {
    starting(i);
    std::optional<std::string> result;
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return results[i].has_value(); });
      result = std::move(*results[i]);
    }
    report(i, result);
  }
  for (std::thread& t : threads) t.join();
}

}  // namespace bt
