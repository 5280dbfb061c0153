#pragma once
// While a message box or a dialog helper runs in a child process (SDL shows
// its message box from a forked child; the file chooser runs a desktop
// program), a SIGINT, SIGTERM or SIGHUP to the program must not leave that
// child behind on the screen, nor be held up by it. While a ChildrenGuard
// exists, such a signal first ends every child of the process, then has the
// effect it had before: the default one, or the program's own handler.
#include <csignal>

namespace platform {

class ChildrenGuard {
public:
  ChildrenGuard();
  ~ChildrenGuard();
  ChildrenGuard(const ChildrenGuard&) = delete;
  ChildrenGuard& operator=(const ChildrenGuard&) = delete;

private:
  struct sigaction Previous_[3]{};
};

}  // namespace platform
