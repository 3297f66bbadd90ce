// The worker pool behind RunTasks. One run at a time: a second caller waits for the first.
// A run is published under the mutex with a serial number; each worker that the run wants
// takes task numbers from a shared counter until none are left, the caller as slot 0 and
// worker i as slot i + 1.

#include "engine/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bt {
namespace {

class WorkerPool {
 public:
  ~WorkerPool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
  }

  void Run(int32_t threads, int32_t count, const std::function<void(int32_t, int32_t)>& task) {
    std::lock_guard<std::mutex> oneRun(runMutex_);
    const int32_t helpers = std::min(threads, count) - 1;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      try {
        while (static_cast<int32_t>(workers_.size()) < helpers) {
          const int32_t index = static_cast<int32_t>(workers_.size());
          workers_.emplace_back([this, index] { Work(index); });
        }
      } catch (const std::exception&) {
        // Out of threads (or of memory for one): the run goes on with the workers there are.
      }
      task_ = &task;
      count_ = count;
      helpers_ = std::min(helpers, static_cast<int32_t>(workers_.size()));
      next_.store(0);
      active_ = helpers_;
      error_ = nullptr;
      ++serial_;
    }
    wake_.notify_all();
    TakeTasks(0);
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return active_ == 0; });
    task_ = nullptr;
    if (error_) std::rethrow_exception(error_);
  }

 private:
  void Work(int32_t index) {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stopping_ || (serial_ != seen && index < helpers_); });
      if (stopping_) return;
      seen = serial_;
      lock.unlock();
      TakeTasks(index + 1);
      lock.lock();
      if (--active_ == 0) done_.notify_one();
    }
  }

  void TakeTasks(int32_t slot) {
    for (;;) {
      const int32_t i = next_.fetch_add(1);
      if (i >= count_) return;
      try {
        (*task_)(i, slot);
      } catch (...) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!error_) error_ = std::current_exception();
      }
    }
  }

  std::mutex runMutex_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::vector<std::thread> workers_;
  const std::function<void(int32_t, int32_t)>* task_ = nullptr;
  int32_t count_ = 0;
  int32_t helpers_ = 0;
  int32_t active_ = 0;
  uint64_t serial_ = 0;
  bool stopping_ = false;
  std::atomic<int32_t> next_{0};
  std::exception_ptr error_;
};

WorkerPool& Pool() {
  static WorkerPool pool;
  return pool;
}

std::atomic<unsigned> gAvailableCores{0};

}  // namespace

void SetAvailableCores(unsigned cores) {
  gAvailableCores.store(cores);
}

int32_t AvailableCores() {
  const unsigned told = gAvailableCores.load();
  const unsigned cores = told != 0 ? told : std::thread::hardware_concurrency();
  return static_cast<int32_t>(std::clamp<unsigned>(cores, 1, std::numeric_limits<int32_t>::max()));
}

int32_t DefaultThreadsFrom(const char* setting, unsigned cores) {
  if (setting != nullptr && *setting != '\0') {
    int64_t value = 0;
    const char* c = setting;
    for (; *c >= '0' && *c <= '9'; ++c)
      value = std::min<int64_t>(value * 10 + (*c - '0'), kMaxThreads);
    if (*c == '\0' && value >= 1) return static_cast<int32_t>(value);
  }
  return static_cast<int32_t>(std::clamp<unsigned>(cores, 1, kMaxThreads));
}

int32_t DefaultThreads() {
  static const std::string setting = [] {
    const char* value = std::getenv("BT_THREADS");
    return std::string(value != nullptr ? value : "");
  }();
  return DefaultThreadsFrom(setting.c_str(), static_cast<unsigned>(AvailableCores()));
}

int32_t ThreadsFor(int32_t requested) {
  return requested == 0 ? DefaultThreads() : std::clamp(requested, 1, kMaxThreads);
}

void RunTasks(int32_t threads, int32_t count, const std::function<void(int32_t, int32_t)>& task) {
  threads = ThreadsFor(threads);
  if (threads == 1 || count <= 1) {
    std::exception_ptr error;
    for (int32_t i = 0; i < count; ++i) {
      try {
        task(i, 0);
      } catch (...) {
        if (!error) error = std::current_exception();
      }
    }
    if (error) std::rethrow_exception(error);
    return;
  }
  Pool().Run(threads, count, task);
}

}  // namespace bt
