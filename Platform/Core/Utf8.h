#pragma once
// The UTF-8 encoder every text conversion of ours uses.
#include <string>

namespace platform {

// Appends the UTF-8 form of CodePoint (1 to 4 bytes) to Out. A surrogate
// code point is written as its 3-byte form; code points above 0x10FFFF are
// not expected.
void AppendUtf8(std::string& Out, char32_t CodePoint);

}  // namespace platform
