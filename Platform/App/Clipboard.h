#pragma once
// The desktop clipboard for binary data of one MIME type. Holding the
// clipboard needs a process that keeps a live display connection and serves
// requests after we have ended, so the data goes through a helper program
// found on PATH when needed: wl-copy / wl-paste on Wayland (WAYLAND_DISPLAY
// set), xclip on X11 (DISPLAY set; also under Wayland when the Wayland
// helpers are missing).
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

// Offers Data on the clipboard under MimeType (the clipboard's own copy
// outlives this process). Throws ClipboardError.
void SetClipboardData(const std::string& MimeType, const std::vector<std::uint8_t>& Data);
// The clipboard's data of MimeType. Throws ClipboardError, also when the
// clipboard holds nothing of that type.
std::vector<std::uint8_t> GetClipboardData(const std::string& MimeType);

}  // namespace platform
