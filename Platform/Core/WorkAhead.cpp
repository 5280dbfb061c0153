/*
 * Keeps the wanted jobs in a deque, nearest first, each moving from Queued to Running to Done
 * under one mutex. Want replaces the list, keeping entries whose key recurs; one worker, started
 * by the first new job, runs the first queued entry and signals Finished_. Take removes an entry
 * and then either runs it on the caller's thread, waits for it, or refuses a result whose file
 * stamp changed. Shared pointers keep a dropped running entry alive until the worker is done with
 * it.
 */
#include "Platform/Core/WorkAhead.h"

#include <sys/stat.h>

#include <algorithm>
#include <utility>

namespace platform {

// An empty path or a failed stat gives nothing; the modification time is folded into nanoseconds,
// so two writes within one second still differ.
std::optional<FileStamp> StampOf(const std::string& Path) {
  struct stat Info {};
  if (Path.empty() || ::stat(Path.c_str(), &Info) != 0) return std::nullopt;
  FileStamp Stamp;
  Stamp.Size = static_cast<std::int64_t>(Info.st_size);
  Stamp.ModifiedNs = static_cast<std::int64_t>(Info.st_mtim.tv_sec) * 1000000000 + Info.st_mtim.tv_nsec;
  Stamp.Device = static_cast<std::uint64_t>(Info.st_dev);
  Stamp.Inode = static_cast<std::uint64_t>(Info.st_ino);
  return Stamp;
}

WorkAhead::WorkAhead(AheadLimits Limits) : Limits_(Limits) {}

// Clearing the list and flagging the running entry before the join lets the worker discard its
// result and then see Stopping_ at its next wait.
WorkAhead::~WorkAhead() {
  {
    std::lock_guard Lock(Mutex_);
    Stopping_ = true;
    Entries_.clear();
    if (Running_) Running_->Abandoned = true;
  }
  Wake_.notify_all();
  if (Thread_.joinable()) Thread_.join();
}

void WorkAhead::StartWorkerLocked() {
  if (!Thread_.joinable()) Thread_ = std::thread([this] { Loop(); });
}

void WorkAhead::Want(std::vector<Job> Jobs) {
  std::deque<std::shared_ptr<Entry>> Dropped;
  bool Queued = false;
  {
    std::lock_guard Lock(Mutex_);
    std::deque<std::shared_ptr<Entry>> Kept;
    std::uint64_t Bytes = 0;
    for (Job& J : Jobs) {
      if (Kept.size() >= Limits_.MaxItems) break;
      auto Same = std::find_if(Entries_.begin(), Entries_.end(),
                               [&](const std::shared_ptr<Entry>& E) { return E->Work.Key == J.Key; });
      // The budget left is computed without unsigned underflow: with 256 MiB and 200 MiB already
      // kept, a 100 MiB job is skipped, yet a later 50 MiB one still fits. A skipped job's old
      // entry is then dropped with the rest.
      if (J.Bytes > Limits_.MaxBytes - std::min(Bytes, Limits_.MaxBytes)) continue;
      Bytes += J.Bytes;
      if (Same != Entries_.end()) {
        Kept.push_back(std::move(*Same));
        Entries_.erase(Same);
        continue;
      }
      auto Added = std::make_shared<Entry>();
      Added->Work = std::move(J);
      Kept.push_back(std::move(Added));
      Queued = true;
    }
    // Entries left here were not wanted again; a running one is only flagged, since its work
    // cannot be stopped.
    for (std::shared_ptr<Entry>& E : Entries_) {
      ++Counts_.Dropped;
      if (E->State == Entry::Phase::Running) E->Abandoned = true;
      Dropped.push_back(std::move(E));
    }
    Entries_ = std::move(Kept);
    if (Queued) StartWorkerLocked();
  }
  // Results are freed here, outside the lock.
  Dropped.clear();
  if (Queued) Wake_.notify_one();
}

std::optional<WorkAhead::Outcome> WorkAhead::Take(const std::string& Key) {
  std::shared_ptr<Entry> Found;
  {
    std::unique_lock Lock(Mutex_);
    auto It = std::find_if(Entries_.begin(), Entries_.end(),
                           [&](const std::shared_ptr<Entry>& E) { return E->Work.Key == Key; });
    if (It == Entries_.end()) return std::nullopt;
    Found = *It;
    Entries_.erase(It);
    if (Found->State == Entry::Phase::Queued) {
      // Not begun yet: the caller does it now, on its own thread, rather
      // than wait for the worker to come to it. Either way the result is
      // that of the same work, so which of the two does it never shows.
      ++Counts_.Taken;
      Lock.unlock();
      Outcome Result;
      try {
        Result.Result = Found->Work.Work();
      } catch (...) {
        Result.Error = std::current_exception();
      }
      return Result;
    }
    // The entry is already out of the list, so Want cannot abandon it; the worker notifies
    // Finished_ once it is Done.
    Finished_.wait(Lock, [&] { return Found->State == Entry::Phase::Done; });
  }
  // The file must still be the one that was read.
  if (StampOf(Found->Work.File) != Found->Stamp) {
    std::lock_guard Lock(Mutex_);
    ++Counts_.Stale;
    return std::nullopt;
  }
  {
    std::lock_guard Lock(Mutex_);
    ++Counts_.Taken;
  }
  return std::move(Found->Result);
}

void WorkAhead::DropAll() { Want({}); }

bool WorkAhead::Empty() const {
  std::lock_guard Lock(Mutex_);
  return Entries_.empty();
}

void WorkAhead::WaitIdle() {
  std::unique_lock Lock(Mutex_);
  Finished_.wait(Lock, [&] {
    return !Running_ && std::none_of(Entries_.begin(), Entries_.end(),
                                     [](const std::shared_ptr<Entry>& E) { return E->State != Entry::Phase::Done; });
  });
}

WorkAhead::Counts WorkAhead::Statistics() const {
  std::lock_guard Lock(Mutex_);
  return Counts_;
}

void WorkAhead::Loop() {
  for (;;) {
    std::shared_ptr<Entry> Current;
    {
      std::unique_lock Lock(Mutex_);
      auto Next = [&] {
        return std::find_if(Entries_.begin(), Entries_.end(),
                            [](const std::shared_ptr<Entry>& E) { return E->State == Entry::Phase::Queued; });
      };
      // Stopping_ wins over queued work, so the destructor waits for no more than the piece in
      // flight.
      Wake_.wait(Lock, [&] { return Stopping_ || Next() != Entries_.end(); });
      if (Stopping_) return;
      // The first queued entry is the nearest wanted one, because Want keeps the list in the order
      // asked.
      Current = *Next();
      Current->State = Entry::Phase::Running;
      Running_ = Current;
      ++Counts_.Started;
    }
    // The stamp is taken before the file is read: a change during the read
    // shows as a difference later.
    std::optional<FileStamp> Stamp = StampOf(Current->Work.File);
    Outcome Result;
    try {
      Result.Result = Current->Work.Work();
    } catch (...) {
      Result.Error = std::current_exception();
    }
    Outcome Discarded;
    {
      std::lock_guard Lock(Mutex_);
      Current->Stamp = Stamp;
      if (Current->Abandoned) Discarded = std::move(Result);
      else Current->Result = std::move(Result);
      // Releasing the function frees the values it captured as soon as the work is over.
      Current->Work.Work = nullptr;
      Current->State = Entry::Phase::Done;
      Running_.reset();
    }
    Finished_.notify_all();
    // An abandoned result is freed here, outside the lock.
  }
}

}  // namespace platform
