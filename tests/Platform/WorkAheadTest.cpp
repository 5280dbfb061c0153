// The worker that prepares pictures ahead: its limits, what Take hands over
// and when it refuses a result.
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <stdexcept>
#include <thread>

#include "Platform/Core/WorkAhead.h"
#include "tests/Support/TempFolder.h"

namespace {

using platform::WorkAhead;

struct Number final : platform::Prepared {
  explicit Number(int V) : Value(V) {}
  int Value;
};

WorkAhead::Job JobOf(const std::string& Key, int Value, std::uint64_t Bytes = 1, std::string File = {},
                     std::shared_future<void> Gate = {}) {
  WorkAhead::Job J;
  J.Key = Key;
  J.File = std::move(File);
  J.Bytes = Bytes;
  J.Work = [Value, Gate]() -> std::unique_ptr<platform::Prepared> {
    if (Gate.valid()) Gate.wait();
    if (Value < 0) throw std::runtime_error("kaputt");
    return std::make_unique<Number>(Value);
  };
  return J;
}

int ValueOf(const std::optional<WorkAhead::Outcome>& O) {
  return O && O->Result ? static_cast<const Number&>(*O->Result).Value : -1;
}

TEST(WorkAhead, KeepsToItsLimitsAndKeepsWhatIsStillWanted) {
  WorkAhead Ahead(platform::AheadLimits{2, 100});
  // The third piece is beyond the count, the 200-byte one beyond the memory.
  std::vector<WorkAhead::Job> Jobs;
  Jobs.push_back(JobOf("a", 1, 60));
  Jobs.push_back(JobOf("huge", 2, 200));
  Jobs.push_back(JobOf("b", 3, 40));
  Jobs.push_back(JobOf("c", 4, 1));
  Ahead.Want(std::move(Jobs));
  Ahead.WaitIdle();
  EXPECT_EQ(Ahead.Statistics().Started, 2u);
  EXPECT_FALSE(Ahead.Take("huge"));
  EXPECT_FALSE(Ahead.Take("c"));

  // Asked again with "b" still wanted: "a" is dropped, "b" kept, not redone.
  Jobs.clear();
  Jobs.push_back(JobOf("b", 30, 40));
  Jobs.push_back(JobOf("d", 5, 1));
  Ahead.Want(std::move(Jobs));
  Ahead.WaitIdle();
  EXPECT_EQ(Ahead.Statistics().Started, 3u);
  EXPECT_EQ(Ahead.Statistics().Dropped, 1u);
  EXPECT_FALSE(Ahead.Take("a"));
  EXPECT_EQ(ValueOf(Ahead.Take("b")), 3);
  EXPECT_FALSE(Ahead.Take("b")) << "a result is handed over once";
  Ahead.DropAll();
  EXPECT_FALSE(Ahead.Take("d"));
  EXPECT_EQ(Ahead.Statistics().Taken, 1u);
}

TEST(WorkAhead, TakeWaitsForRunningWorkHandsOverItsErrorAndRefusesAChangedFile) {
  TempFolder Folder;
  const std::string File = Folder.File("bild.png", "first");
  WorkAhead Ahead;
  std::promise<void> Open;
  std::vector<WorkAhead::Job> Jobs;
  Jobs.push_back(JobOf("slow", 7, 1, File, Open.get_future().share()));
  Jobs.push_back(JobOf("broken", -1));
  Ahead.Want(std::move(Jobs));
  while (Ahead.Statistics().Started == 0) std::this_thread::yield();
  auto Taking = std::async(std::launch::async, [&] { return ValueOf(Ahead.Take("slow")); });
  Open.set_value();
  EXPECT_EQ(Taking.get(), 7);

  Ahead.WaitIdle();
  const std::optional<WorkAhead::Outcome> Broken = Ahead.Take("broken");
  ASSERT_TRUE(Broken);
  EXPECT_FALSE(Broken->Result);
  EXPECT_THROW(std::rethrow_exception(Broken->Error), std::runtime_error);

  // The file is rewritten after it was read (here: longer): the result is
  // refused, so the caller reads the file again.
  Jobs.clear();
  Jobs.push_back(JobOf("again", 8, 1, File));
  Ahead.Want(std::move(Jobs));
  Ahead.WaitIdle();
  std::ofstream(File, std::ios::binary) << "second, longer";
  EXPECT_FALSE(Ahead.Take("again"));
  EXPECT_EQ(Ahead.Statistics().Stale, 1u);
}

}  // namespace
