// Passes shared between the calling thread and the helper thread: every
// part is run once, the helper takes a share, errors come back to the
// caller and end the pass, and a warmed helper that gets no pass goes back to sleep.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Platform/Core/PixelBands.h"

namespace {

using platform::ForEachPart;
using platform::ParallelPixelThreshold;

TEST(PixelBands, EveryPartRunsOnceAndBothThreadsTakeParts) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core: every pass runs on the caller";
  std::vector<std::atomic<int>> Runs(64);
  std::mutex Mutex;
  std::set<std::thread::id> Threads;
  // Slow parts, so that the helper wakes before the caller has taken them all.
  ForEachPart(64, ParallelPixelThreshold, [&](std::int32_t Part) {
    ++Runs[static_cast<std::size_t>(Part)];
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::lock_guard Lock(Mutex);
    Threads.insert(std::this_thread::get_id());
  });
  for (std::size_t I = 0; I < Runs.size(); ++I) EXPECT_EQ(Runs[I].load(), 1) << "part " << I;
  EXPECT_EQ(Threads.size(), 2u);
}

TEST(PixelBands, SmallPassesRunOnTheCallerInOrder) {
  std::vector<std::int32_t> Order;
  ForEachPart(5, ParallelPixelThreshold - 1, [&](std::int32_t Part) { Order.push_back(Part); });
  EXPECT_EQ(Order, (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
}

TEST(PixelBands, AnErrorInAPartEndsThePassAndReachesTheCaller) {
  for (const std::int64_t Pixels : {ParallelPixelThreshold - 1, ParallelPixelThreshold}) {
    std::atomic<int> Done{0};
    EXPECT_THROW(ForEachPart(1000, Pixels,
                             [&](std::int32_t Part) {
                               if (Part == 3) throw std::runtime_error("part 3");
                               std::this_thread::sleep_for(std::chrono::microseconds(200));
                               ++Done;
                             }),
                 std::runtime_error);
    // Parts started before the failure finish; the rest are not started.
    EXPECT_LT(Done.load(), 200) << Pixels << " pixels";
  }
}

TEST(PixelBands, AWarmedHelperRunsTheNextPassAndOneWithoutAPassIsHarmless) {
  platform::WarmPixelHelper();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));  // longer than it waits awake
  platform::WarmPixelHelper();
  platform::WarmPixelHelper();
  std::atomic<int> Done{0};
  ForEachPart(8, ParallelPixelThreshold, [&](std::int32_t) { ++Done; });
  EXPECT_EQ(Done.load(), 8);
  std::vector<std::int32_t> Rows(100, 0);
  platform::ForEachRowBand(100, ParallelPixelThreshold, [&](std::int32_t Begin, std::int32_t End) {
    for (std::int32_t Y = Begin; Y < End; ++Y) ++Rows[static_cast<std::size_t>(Y)];
  });
  EXPECT_EQ(Rows, std::vector<std::int32_t>(100, 1));
}

}  // namespace
