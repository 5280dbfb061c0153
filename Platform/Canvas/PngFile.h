#pragma once
// Writing pixels to a PNG file (lmotool's rendered frames).
#include <cstdint>
#include <string>

#include "Platform/Core/Types.h"

namespace platform {

// Writes Width x Height pixels (top-down rows, Width per row) to Path as an
// opaque RGB PNG; the alpha bytes are ignored. Throws std::runtime_error when
// the picture cannot be made or the file not written.
void WriteOpaquePng(const std::string& Path, const TColor32* Pixels, std::int32_t Width, std::int32_t Height);

}  // namespace platform
