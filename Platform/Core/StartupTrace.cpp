/*
 * Prints elapsed-time marks to stderr while LMO_STARTUP_TRACE is set. One Trace, built on first
 * use, holds the switch, the zero time and the texts already marked once. Both marks test the
 * switch before locking, so with tracing off nothing locks; the mutex keeps lines from several
 * threads whole.
 */
#include "Platform/Core/StartupTrace.h"

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

namespace platform {

namespace {

long long RealNs() {
  timespec Now{};
  clock_gettime(CLOCK_REALTIME, &Now);
  return static_cast<long long>(Now.tv_sec) * 1000000000LL + Now.tv_nsec;
}

struct Trace {
  bool On = false;
  long long ZeroNs = 0;
  std::mutex Mutex;
  std::set<std::string> Once;

  Trace() {
    const char* Value = std::getenv("LMO_STARTUP_TRACE");
    On = Value != nullptr;
    if (!On) return;
    char* End = nullptr;
    const long long Launch = std::strtoll(Value, &End, 10);
    // Only a whole positive decimal number is taken as the launch time; anything else, such as
    // "yes", starts the count at this first use.
    ZeroNs = End != Value && *End == '\0' && Launch > 0 ? Launch : RealNs();
  }
};

Trace& TheTrace() {
  static Trace T;
  return T;
}

void Write(Trace& T, const char* What) {
  std::fprintf(stderr, "startup %8.3f ms  %s\n", static_cast<double>(RealNs() - T.ZeroNs) / 1e6, What);
}

}  // namespace

void StartupMark(const char* What) {
  Trace& T = TheTrace();
  if (!T.On) return;
  std::lock_guard Lock(T.Mutex);
  Write(T, What);
}

void StartupMarkOnce(const char* What) {
  Trace& T = TheTrace();
  if (!T.On) return;
  std::lock_guard Lock(T.Mutex);
  // insert reports true only for a text not seen before, so a repeat prints nothing.
  if (T.Once.insert(What).second) Write(T, What);
}

}  // namespace platform
