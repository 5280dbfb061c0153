#include "Platform/Core/PixelBands.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace platform {
namespace {

std::atomic<bool> ParallelEnabled{true};

// Tells the core that the thread is spinning on a flag.
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

// One helper thread that runs one band at a time. Started on first use and
// joined when the program ends.
class BandWorker {
public:
  ~BandWorker() {
    {
      std::lock_guard Lock(Mutex_);
      Stopping_ = true;
    }
    Wake_.notify_all();
    if (Thread_.joinable()) Thread_.join();
  }

  static BandWorker& Instance() {
    static BandWorker Worker;
    return Worker;
  }

  // Is the caller the helper thread itself? Nested passes then run inline.
  bool IsWorkerThread() const { return std::this_thread::get_id() == WorkerId_.load(); }

  // Runs Task on the helper while the caller runs its own part; Wait() blocks
  // until the helper has finished.
  void Post(std::function<void()> Task) {
    std::unique_lock Lock(Mutex_);
    StartThread();
    Task_ = std::move(Task);
    HasTask_.store(true, std::memory_order_release);
    Done_ = false;
    Error_ = nullptr;
    Lock.unlock();
    Wake_.notify_one();
  }

  // Wakes the helper ahead of a Post: it then waits for the task awake for
  // a short while, so the task starts without the delay of waking a sleeping
  // thread (tens of microseconds on a virtual machine).
  void Warm() {
    {
      std::lock_guard Lock(Mutex_);
      StartThread();
      if (Task_ || Warm_) return;
      Warm_ = true;
    }
    Wake_.notify_one();
  }

  void Wait() {
    std::unique_lock Lock(Mutex_);
    Finished_.wait(Lock, [this] { return Done_; });
    if (Error_) std::rethrow_exception(std::exchange(Error_, nullptr));
  }

  // Only one caller may use the helper at a time.
  std::mutex& UseMutex() { return Use_; }

private:
  // How long a warmed helper waits awake for its task.
  static constexpr std::chrono::microseconds WarmWait{500};

  void StartThread() {
    if (Thread_.joinable()) return;
    Thread_ = std::thread([this] { Loop(); });
    WorkerId_ = Thread_.get_id();
  }

  void Loop() {
    for (;;) {
      std::function<void()> Task;
      {
        std::unique_lock Lock(Mutex_);
        Wake_.wait(Lock, [this] { return Stopping_ || Task_ || Warm_; });
        if (Stopping_ && !Task_) return;
        if (!Task_) {
          Warm_ = false;
          Lock.unlock();
          const auto Until = std::chrono::steady_clock::now() + WarmWait;
          while (!HasTask_.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < Until) CpuRelax();
          continue;
        }
        Task = std::move(Task_);
        Task_ = nullptr;
        HasTask_.store(false, std::memory_order_relaxed);
      }
      std::exception_ptr Error;
      try {
        Task();
      } catch (...) {
        Error = std::current_exception();
      }
      {
        std::lock_guard Lock(Mutex_);
        Error_ = Error;
        Done_ = true;
      }
      Finished_.notify_all();
    }
  }

  std::mutex Use_;
  std::mutex Mutex_;
  std::condition_variable Wake_;
  std::condition_variable Finished_;
  std::function<void()> Task_;
  // Task_ is set: read by a warmed helper without the lock.
  std::atomic<bool> HasTask_{false};
  bool Warm_ = false;
  bool Done_ = true;
  bool Stopping_ = false;
  std::exception_ptr Error_;
  std::thread Thread_;
  std::atomic<std::thread::id> WorkerId_{};
};

}  // namespace

void SetParallelPixelPasses(bool Enabled) { ParallelEnabled = Enabled; }

namespace {

// Passes may be split: there are two cores and splitting is not turned off.
bool SplittingAllowed() {
  static const bool TwoCores = std::thread::hardware_concurrency() >= 2;
  return TwoCores && ParallelEnabled;
}

// The helper when this thread may hand it work: not the helper itself, and
// not while another thread holds it (then the caller does the pass alone).
BandWorker* FreeWorker(std::int32_t Units, std::int64_t Pixels, std::unique_lock<std::mutex>& Use) {
  if (Units < 2 || Pixels < ParallelPixelThreshold || !SplittingAllowed()) return nullptr;
  BandWorker& Worker = BandWorker::Instance();
  if (Worker.IsWorkerThread()) return nullptr;
  Use = std::unique_lock(Worker.UseMutex(), std::try_to_lock);
  return Use.owns_lock() ? &Worker : nullptr;
}

}  // namespace

void WarmPixelHelper() {
  if (!SplittingAllowed()) return;
  BandWorker& Worker = BandWorker::Instance();
  if (!Worker.IsWorkerThread()) Worker.Warm();
}

void ForEachRowBand(std::int32_t Rows, std::int64_t Pixels,
                    const std::function<void(std::int32_t, std::int32_t)>& Body) {
  if (Rows <= 0) return;
  std::unique_lock<std::mutex> Use;
  BandWorker* const Worker = FreeWorker(Rows, Pixels, Use);
  if (!Worker) {
    Body(0, Rows);
    return;
  }
  const std::int32_t Split = Rows / 2;
  Worker->Post([&Body, Split, Rows] { Body(Split, Rows); });
  std::exception_ptr Error;
  try {
    Body(0, Split);
  } catch (...) {
    Error = std::current_exception();
  }
  Worker->Wait();  // the helper must be done with Body before it goes away
  if (Error) std::rethrow_exception(Error);
}

void ForEachPart(std::int32_t Parts, std::int64_t Pixels, const std::function<void(std::int32_t)>& Body) {
  if (Parts <= 0) return;
  std::unique_lock<std::mutex> Use;
  BandWorker* const Worker = FreeWorker(Parts, Pixels, Use);
  if (!Worker) {
    for (std::int32_t Part = 0; Part < Parts; ++Part) Body(Part);
    return;
  }
  std::atomic<std::int32_t> Next{0};
  // Takes parts until none is left; a part that throws ends the pass: no
  // further part is started on either thread.
  const auto TakeParts = [&Next, &Body, Parts] {
    try {
      for (std::int32_t Part = Next++; Part < Parts; Part = Next++) Body(Part);
    } catch (...) {
      Next = Parts;
      throw;
    }
  };
  Worker->Post(TakeParts);
  std::exception_ptr Error;
  try {
    TakeParts();
  } catch (...) {
    Error = std::current_exception();
  }
  Worker->Wait();  // the helper must be done with Body before it goes away
  if (Error) std::rethrow_exception(Error);
}

}  // namespace platform
