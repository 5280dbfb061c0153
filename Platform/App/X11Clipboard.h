#pragma once
// The X11 CLIPBOARD selection without a helper program: a background process
// of ours owns the selection and serves the data under several target names;
// reading asks the owner directly. Used by the clipboard service
// (Clipboard.h); errors are ClipboardError.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Starts a detached process that owns CLIPBOARD on $DISPLAY and answers
// TARGETS, TIMESTAMP, MULTIPLE and each of Targets with Data (large data in
// increments). Returns once the selection is owned; the process ends when
// another client takes the selection or the display closes.
void OwnX11Clipboard(const std::vector<std::string>& Targets, const std::vector<std::uint8_t>& Data);

// The data of the first of Targets (in this order of preference) that the
// CLIPBOARD owner offers. Throws when there is no owner, it offers none of
// them, or it does not answer in time.
std::vector<std::uint8_t> ReadX11Clipboard(const std::vector<std::string>& Targets);

}  // namespace platform
