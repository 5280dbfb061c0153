#pragma once
// Work done ahead on one worker thread: while the show holds on an object,
// the pictures that come next are read and prepared, so that their step
// finds them finished instead of decoding while the stage stands still.
//
// The caller describes each piece of work as a key (everything that makes
// the result what it is), the file it reads and a function that only uses
// the values it captured: the worker never sees the caller's objects. Only
// the thread that owns the service calls it.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform {

// How much is prepared ahead at most: pieces of work and the memory their
// results hold.
struct AheadLimits {
  std::size_t MaxItems = 2;
  std::uint64_t MaxBytes = std::uint64_t{256} << 20;
};
// The limits of the player's decode-ahead.
inline constexpr AheadLimits DecodeAheadLimits{};

// A file as it was when it was read: a rewrite since shows in the size or
// the modification time, a replacement (a new file renamed over it) also in
// the file's identity on its device.
struct FileStamp {
  std::int64_t Size = 0;
  std::int64_t ModifiedNs = 0;
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  bool operator==(const FileStamp&) const = default;
};
// The stamp of Path now; nothing when it cannot be examined.
std::optional<FileStamp> StampOf(const std::string& Path);

// A finished result; the caller's own type derives from it.
class Prepared {
public:
  virtual ~Prepared() = default;
};

class WorkAhead {
public:
  struct Job {
    std::string Key;
    std::string File;         // read by the work; its stamp is taken before
    std::uint64_t Bytes = 0;  // memory the result holds
    std::function<std::unique_ptr<Prepared>()> Work;
  };
  // What Take hands over: the result, or the exception the work raised.
  struct Outcome {
    std::unique_ptr<Prepared> Result;
    std::exception_ptr Error;
  };
  // Counters for tests and measurements.
  struct Counts {
    std::uint64_t Started = 0;  // pieces of work the worker began
    std::uint64_t Taken = 0;    // results handed over by Take (also those it did itself)
    std::uint64_t Dropped = 0;  // results or queued work given up
    std::uint64_t Stale = 0;    // results refused because their file changed
  };

  explicit WorkAhead(AheadLimits Limits = DecodeAheadLimits);
  // Waits for the work in flight (it cannot be interrupted), then stops.
  ~WorkAhead();
  WorkAhead(const WorkAhead&) = delete;
  WorkAhead& operator=(const WorkAhead&) = delete;

  // The work wanted next, nearest first. Work already queued, running or
  // finished under one of these keys is kept; everything else is dropped.
  // New work is queued in order as long as the limits allow (a piece that
  // alone breaks the memory limit is skipped).
  void Want(std::vector<Job> Jobs);
  // The result for Key: waits while its work runs, and does work that has
  // not begun yet on the calling thread. Nothing when no such work was asked
  // for, or when its file changed on disk since it was read (the caller then
  // does the work itself).
  std::optional<Outcome> Take(const std::string& Key);
  // Nothing queued, running or waiting to be taken.
  bool Empty() const;
  // Drops every result and queued piece of work (a jump, a new stage size).
  void DropAll();
  // Waits until no work is queued or running (a known state for tests).
  void WaitIdle();
  Counts Statistics() const;

private:
  struct Entry {
    Job Work;
    enum class Phase { Queued, Running, Done } State = Phase::Queued;
    std::optional<FileStamp> Stamp;
    Outcome Result;
    bool Abandoned = false;  // dropped while running: discarded when done
  };
  void Loop();
  void StartWorkerLocked();

  AheadLimits Limits_;
  mutable std::mutex Mutex_;
  std::condition_variable Wake_;
  std::condition_variable Finished_;
  std::deque<std::shared_ptr<Entry>> Entries_;  // wanted, nearest first
  std::shared_ptr<Entry> Running_;              // may be abandoned
  Counts Counts_;
  bool Stopping_ = false;
  std::thread Thread_;
};

}  // namespace platform
