#pragma once
// The long-tail decoder through GraphicsMagick lives in a module of its own,
// lmo-magick.so, loaded the first time such a picture is decoded: the
// programs do not load GraphicsMagick (and what it pulls in) at start.
#include "Platform/Pictures/DecoderSupport.h"

namespace platform {

using MagickDecoder = std::unique_ptr<Picture> (*)(const char* Magick, Bytes Data, bool Premultiplied);

inline constexpr char MagickModuleFile[] = "lmo-magick.so";
// Returns the MagickDecoder.
inline constexpr char MagickModuleEntry[] = "lmo_magick_decoder";

// The decoder itself, in the module.
std::unique_ptr<Picture> DecodeThroughMagick(const char* Magick, Bytes Data, bool Premultiplied);

}  // namespace platform
