#include "Platform/App/ChildrenGuard.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr int Guarded[3] = {SIGINT, SIGTERM, SIGHUP};

// Appends the decimal digits of Value to Out (async-signal-safe).
char* AppendNumber(char* Out, long Value) {
  char Digits[24];
  int N = 0;
  do {
    Digits[N++] = static_cast<char>('0' + Value % 10);
    Value /= 10;
  } while (Value > 0);
  while (N > 0) *Out++ = Digits[--N];
  return Out;
}

// Kills every child the process's main thread started, as the kernel lists
// them (SIGKILL: a child inherits this handler and would otherwise run the
// program's own handler and stay). Only system calls: it runs inside a
// signal handler.
void EndChildren() {
  char Path[64] = "/proc/self/task/";
  char* End = Path + sizeof("/proc/self/task/") - 1;
  End = AppendNumber(End, static_cast<long>(::getpid()));
  const char Tail[] = "/children";
  for (const char C : Tail) *End++ = C;
  const int Fd = ::open(Path, O_RDONLY | O_CLOEXEC);
  if (Fd < 0) return;
  char Buffer[512];
  long Pid = 0;
  bool InNumber = false;
  for (;;) {
    const ssize_t Got = ::read(Fd, Buffer, sizeof Buffer);
    if (Got <= 0) break;
    for (ssize_t I = 0; I < Got; ++I) {
      const char C = Buffer[I];
      if (C >= '0' && C <= '9') {
        Pid = Pid * 10 + (C - '0');
        InNumber = true;
      } else if (InNumber) {
        ::kill(static_cast<pid_t>(Pid), SIGKILL);
        Pid = 0;
        InNumber = false;
      }
    }
  }
  if (InNumber) ::kill(static_cast<pid_t>(Pid), SIGKILL);
  ::close(Fd);
}

// What each guarded signal did before the guard: called after the children
// are ended. Written only while no guard's handler is installed.
struct sigaction Chained[3]{};

int SlotOf(int Signal) {
  for (int I = 0; I < 3; ++I)
    if (Guarded[I] == Signal) return I;
  return 0;
}

// Ends the children, then lets the signal have the effect it had before:
// the default one (the program ends), or the program's own handler (SDL
// turns SIGINT and SIGTERM into a quit event, which ends the show once the
// box is gone).
extern "C" void EndChildrenFirst(int Signal, siginfo_t* Info, void* Context) {
  EndChildren();
  const struct sigaction& Before = Chained[SlotOf(Signal)];
  if (Before.sa_flags & SA_SIGINFO) {
    Before.sa_sigaction(Signal, Info, Context);
  } else if (Before.sa_handler == SIG_DFL) {
    ::signal(Signal, SIG_DFL);
    ::raise(Signal);
  } else {
    Before.sa_handler(Signal);
  }
}

bool IsIgnored(const struct sigaction& Action) {
  return !(Action.sa_flags & SA_SIGINFO) && Action.sa_handler == SIG_IGN;
}

bool IsOurs(const struct sigaction& Action) {
  return (Action.sa_flags & SA_SIGINFO) && Action.sa_sigaction == EndChildrenFirst;
}

}  // namespace

ChildrenGuard::ChildrenGuard() {
  struct sigaction Action {};
  Action.sa_sigaction = EndChildrenFirst;
  Action.sa_flags = SA_SIGINFO;
  sigemptyset(&Action.sa_mask);
  for (int I = 0; I < 3; ++I) {
    sigaction(Guarded[I], nullptr, &Previous_[I]);
    // A signal the program ignores stays ignored; a guard inside another
    // leaves the outer one in place.
    if (IsIgnored(Previous_[I]) || IsOurs(Previous_[I])) continue;
    Chained[I] = Previous_[I];
    sigaction(Guarded[I], &Action, nullptr);
  }
}

ChildrenGuard::~ChildrenGuard() {
  for (int I = 0; I < 3; ++I) sigaction(Guarded[I], &Previous_[I], nullptr);
}

}  // namespace platform
