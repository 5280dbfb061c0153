#pragma once
// The start-up timeline, for finding where the time to the first frame goes:
// with LMO_STARTUP_TRACE set, each mark writes one line to stderr,
//   startup  12.345 ms  main
// counted from the launch when the variable holds the launch time in
// nanoseconds of the real-time clock (LMO_STARTUP_TRACE=$(date +%s%N)),
// else from the first mark. Without the variable a mark costs one test.
namespace platform {

void StartupMark(const char* What);
// Marks What the first time only (a point reached again later: the first
// show tick, the first frame).
void StartupMarkOnce(const char* What);

}  // namespace platform
