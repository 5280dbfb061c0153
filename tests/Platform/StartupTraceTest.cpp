// The start-up timeline: lines only when asked, counted from the launch time
// the variable gives, a point marked once stays marked once.
#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "Platform/Core/StartupTrace.h"

namespace {

TEST(StartupTrace, MarksCountFromTheGivenLaunchAndOnceMeansOnce) {
  timespec Now{};
  clock_gettime(CLOCK_REALTIME, &Now);
  // Launched 250 ms ago.
  const long long Launch = static_cast<long long>(Now.tv_sec) * 1000000000LL + Now.tv_nsec - 250000000LL;
  ::setenv("LMO_STARTUP_TRACE", std::to_string(Launch).c_str(), 1);
  testing::internal::CaptureStderr();
  platform::StartupMark("main");
  platform::StartupMarkOnce("first frame");
  platform::StartupMarkOnce("first frame");
  const std::string Lines = testing::internal::GetCapturedStderr();
  ::unsetenv("LMO_STARTUP_TRACE");
  ASSERT_EQ(std::count(Lines.begin(), Lines.end(), '\n'), 2) << Lines;
  EXPECT_EQ(Lines.rfind("startup ", 0), 0u) << Lines;
  EXPECT_NE(Lines.find(" ms  main\n"), std::string::npos) << Lines;
  EXPECT_NE(Lines.find(" ms  first frame\n"), std::string::npos) << Lines;
  const double Ms = std::stod(Lines.substr(8));
  EXPECT_GE(Ms, 250.0);
  EXPECT_LT(Ms, 5000.0);
}

}  // namespace
