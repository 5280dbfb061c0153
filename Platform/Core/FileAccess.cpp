/*
 * Refuses anything but a regular file before reading it. NotARegularFileReason checks the path
 * with stat. OpenRegularFileForReading runs that check first, opens without blocking, checks the
 * opened descriptor again with fstat, and only then clears O_NONBLOCK.
 */
#include "Platform/Core/FileAccess.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::string ReasonFor(mode_t Mode) {
  if (S_ISREG(Mode)) return {};
  if (S_ISDIR(Mode)) return "is a folder";
  if (S_ISFIFO(Mode)) return "is a named pipe (FIFO)";
  if (S_ISSOCK(Mode)) return "is a socket";
  if (S_ISCHR(Mode) || S_ISBLK(Mode)) return "is a device";
  return "is not a regular file";
}

}  // namespace

std::string NotARegularFileReason(const std::string& Path) {
  struct stat Info {};
  // A failed stat gives an empty reason, so a missing path goes on to open, and open's errno text
  // becomes the reason.
  if (::stat(Path.c_str(), &Info) != 0) return {};
  return ReasonFor(Info.st_mode);
}

int OpenRegularFileForReading(const std::string& Path, std::string& Reason) {
  // Checked before the open too, so that not even opening touches a device.
  Reason = NotARegularFileReason(Path);
  if (!Reason.empty()) return -1;
  int Fd;
  // The open is retried while a signal interrupts it.
  do {
    Fd = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (Fd < 0 && errno == EINTR);
  if (Fd < 0) {
    Reason = std::strerror(errno);
    return -1;
  }
  // What was opened counts (the name may have been replaced meanwhile).
  struct stat Info {};
  if (::fstat(Fd, &Info) != 0) {
    Reason = std::strerror(errno);
    ::close(Fd);
    return -1;
  }
  Reason = ReasonFor(Info.st_mode);
  if (!Reason.empty()) {
    ::close(Fd);
    return -1;
  }
  const int Flags = ::fcntl(Fd, F_GETFL);
  // If F_GETFL fails, the descriptor is returned still non-blocking.
  if (Flags >= 0) ::fcntl(Fd, F_SETFL, Flags & ~O_NONBLOCK);
  return Fd;
}

}  // namespace platform
