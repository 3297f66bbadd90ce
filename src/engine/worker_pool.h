#pragma once
// The engine's worker threads: one pool for the process, created on first use and grown to
// the largest thread count asked for (never beyond kMaxThreads). A run splits its work into
// tasks, runs them on the caller and the workers, and returns when every task is done, so
// nothing of a run outlives the call that made it.
//
//   RunTasks(threads, bands, [&](int32_t band, int32_t slot) { ... });
//
// Tasks must not touch a Dispatch or anything else of the GUI thread; they get their inputs
// from the caller. With one thread (or one task) everything runs on the caller, in order.
// A task must not call RunTasks: the pool runs one run at a time, so the inner run would wait
// for the outer one, which waits for the task.

#include <cstdint>
#include <functional>

namespace bt {

inline constexpr int32_t kMaxThreads = 8;

// The cores this process may run on, which only the platform knows: its entry point asks the
// platform and tells the count here, before its first run (0: not known). Until then, or when
// not known, the hardware's thread count stands in.
void SetAvailableCores(unsigned cores);

// The count told above, else the hardware's thread count; at least 1.
int32_t AvailableCores();

// AvailableCores(), at most kMaxThreads; BT_THREADS=N in the environment (read once) sets it
// instead (1 gives the serial path).
int32_t DefaultThreads();

// DefaultThreads from BT_THREADS's value (null when unset) and the cores available (0 when
// unknown): a setting of decimal digits worth 1 or more, held to kMaxThreads; anything else is
// ignored.
int32_t DefaultThreadsFrom(const char* setting, unsigned cores);

// 0 stands for DefaultThreads(); other counts are held to 1..kMaxThreads.
int32_t ThreadsFor(int32_t requested);

// Runs task(0, slot) .. task(count - 1, slot) on up to ThreadsFor(threads) threads, the
// caller being one of them (when the system cannot start that many, on those it could, or on
// the caller alone). The threads take the next task as they come free, so a thread that the
// system runs less often takes fewer. `slot` (0 .. ThreadsFor(threads) - 1) names the thread
// running the task, and no two tasks run with one slot at once, so a task may work in its
// slot's storage. Every task runs, even after one has thrown: the first exception a task
// throws is rethrown here once every task has ended.
void RunTasks(int32_t threads, int32_t count,
              const std::function<void(int32_t task, int32_t slot)>& task);

// The start of band `band` when `total` items are cut into `bands` nearly equal bands (the
// later bands one longer when they do not divide).
inline int32_t BandStart(int32_t total, int32_t bands, int32_t band) {
  return static_cast<int32_t>(static_cast<int64_t>(total) * band / bands);
}

}  // namespace bt
