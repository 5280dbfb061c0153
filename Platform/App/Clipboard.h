#pragma once
// The desktop clipboard for binary data under one or more type names.
// Holding the clipboard needs a process that keeps a live display connection
// and serves requests after we have ended. On X11 (DISPLAY set; also under
// Wayland when the Wayland helpers are missing) that is a process of our own
// (X11Clipboard.h), which offers every name. On Wayland (WAYLAND_DISPLAY set)
// it is wl-copy, found on PATH, which serves one type per process: only the
// first name is offered there; wl-paste reads.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// No display, no helper program, or the helper failed; the text says which.
class ClipboardError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Offers Data on the clipboard under each of Types, the MIME type first (the
// clipboard's own copy outlives this process); returns once the clipboard
// holds it. Throws ClipboardError.
void SetClipboardData(const std::vector<std::string>& Types, const std::vector<std::uint8_t>& Data);
// The clipboard's data of the first of Types it holds. Throws
// ClipboardError, also when the clipboard holds none of them.
std::vector<std::uint8_t> GetClipboardData(const std::vector<std::string>& Types);

}  // namespace platform
