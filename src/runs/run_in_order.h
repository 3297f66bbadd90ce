#pragma once
// Jobs run on several threads within a memory budget, their results reported in order: the
// batch of brush-alpha, and any front end that works on several files at once.
//
//   RunInOrder(jobs.size(), 4, budget, weightOf, runJob, announce, report);

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace bt {

// Starts a thread that runs work; throws (std::system_error) when the system cannot.
using ThreadStarter = std::function<std::thread(std::function<void()> work)>;
std::thread StartThread(std::function<void()> work);

// Runs run(i, alone) for i in 0..count - 1 on up to `workers` threads and calls
// report(i, result) on the calling thread in order of i, each as soon as job i is done; before
// waiting for job i it calls starting(i). A job starts only when its weight fits beside the
// weights of the jobs in flight within `budget` (alone, any weight fits); jobs start in order
// of i. `alone` tells a job that no other job runs while it does, so it may use every core.
// Threads are started through startThread; when one cannot be started, the jobs run on
// those that did, or on the calling thread.
void RunInOrder(size_t count, int32_t workers, uint64_t budget,
                const std::function<uint64_t(size_t)>& weight,
                const std::function<std::optional<std::string>(size_t, bool alone)>& run,
                const std::function<void(size_t)>& starting,
                const std::function<void(size_t, const std::optional<std::string>&)>& report,
                const ThreadStarter& startThread = StartThread);

}  // namespace bt
