#pragma once
// Opening files for reading without ever blocking. A named pipe (FIFO) with
// no writer, a socket or a device given where a file is expected would make
// a plain open or read wait forever (or read without end): every reader of
// presentations, pictures, sounds, program data and JSON goes through these,
// so anything but a regular file is refused with a clear reason first.
#include <string>

namespace platform {

// Why Path cannot be read as a file: "" when it names a regular file (or
// names nothing, which the caller's own open reports); otherwise a short
// English reason ("is a folder", "is a named pipe (FIFO)", "is a socket",
// "is a device").
std::string NotARegularFileReason(const std::string& Path);

// Opens Path read-only without blocking (O_NONBLOCK for the open itself,
// cleared afterwards), then checks what it opened. Returns the descriptor
// (close-on-exec), or -1 with Reason set: the reason above for anything but
// a regular file, else the system's error text.
int OpenRegularFileForReading(const std::string& Path, std::string& Reason);

}  // namespace platform
