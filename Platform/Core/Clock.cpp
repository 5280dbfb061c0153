#include "Clock.h"

#include <chrono>
#include <thread>

namespace platform {
namespace {
RealClock& TheRealClock() {
  static RealClock Instance;
  return Instance;
}
Clock* Current = nullptr;
std::function<void()>& YieldHook() {
  static std::function<void()> Hook;
  return Hook;
}
std::int64_t SteadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

RealClock::RealClock() : Origin_(SteadyNanoseconds()) {}

std::uint32_t RealClock::TickCount() { return static_cast<std::uint32_t>((SteadyNanoseconds() - Origin_) / 1000000); }

void RealClock::Sleep(std::uint32_t Milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
}

Clock& CurrentClock() { return Current ? *Current : TheRealClock(); }
void SetCurrentClock(Clock* NewClock) { Current = NewClock; }
void SetYieldHook(std::function<void()> Hook) { YieldHook() = std::move(Hook); }

}  // namespace platform

std::uint32_t GetTickCount() { return platform::CurrentClock().TickCount(); }

void Sleep(std::uint32_t Milliseconds) {
  platform::Clock& Clock = platform::CurrentClock();
  auto& Hook = platform::YieldHook();
  if (!Hook) {
    Clock.Sleep(Milliseconds);
    return;
  }
  if (Clock.IsVirtual()) {
    Hook();
    Clock.Sleep(Milliseconds);
    return;
  }
  // On the real clock the time the hook took (putting a frame on the screen)
  // is part of the sleep: a step that sleeps 10 ms comes 10 ms after the last
  // one, not 10 ms plus the presenting.
  const std::int64_t Start = platform::SteadyNanoseconds();
  Hook();
  const std::int64_t Left = std::int64_t{Milliseconds} * 1000000 - (platform::SteadyNanoseconds() - Start);
  if (Left > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(Left));
}
