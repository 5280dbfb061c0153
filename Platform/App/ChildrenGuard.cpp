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

// Sends SIGTERM to every child the process's main thread started, as the
// kernel lists them. Only system calls: it runs inside a signal handler.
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
        ::kill(static_cast<pid_t>(Pid), SIGTERM);
        Pid = 0;
        InNumber = false;
      }
    }
  }
  if (InNumber) ::kill(static_cast<pid_t>(Pid), SIGTERM);
  ::close(Fd);
}

extern "C" void EndChildrenThenDie(int Signal) {
  EndChildren();
  ::signal(Signal, SIG_DFL);
  ::raise(Signal);
}

}  // namespace

ChildrenGuard::ChildrenGuard() {
  struct sigaction Action {};
  Action.sa_handler = EndChildrenThenDie;
  sigemptyset(&Action.sa_mask);
  for (int I = 0; I < 3; ++I) {
    sigaction(Guarded[I], nullptr, &Previous_[I]);
    // A signal the program ignores stays ignored; one it handles itself is
    // left to its handler.
    if (Previous_[I].sa_handler == SIG_DFL) sigaction(Guarded[I], &Action, nullptr);
  }
}

ChildrenGuard::~ChildrenGuard() {
  for (int I = 0; I < 3; ++I) sigaction(Guarded[I], &Previous_[I], nullptr);
}

}  // namespace platform
