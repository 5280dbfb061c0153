/*
 * Saves a top-down buffer of 32-bit pixels as a PNG through a Cairo RGB24 image surface, throwing
 * std::runtime_error when the surface cannot be made or the file cannot be written.
 */
#include "Platform/Canvas/PngFile.h"

#include <cairo.h>

#include <cstddef>
#include <memory>
#include <stdexcept>

namespace platform {

void WriteOpaquePng(const std::string& Path, const TColor32* Pixels, std::int32_t Width, std::int32_t Height) {
  std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> Surface(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, Width, Height), cairo_surface_destroy);
  if (cairo_surface_status(Surface.get()) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("cannot make a picture of " + std::to_string(Width) + "x" + std::to_string(Height));
  // Cairo needs a flush before its pixel memory is written directly, and mark_dirty after, so it
  // sees the new contents.
  cairo_surface_flush(Surface.get());
  unsigned char* Data = cairo_image_surface_get_data(Surface.get());
  const int Stride = cairo_image_surface_get_stride(Surface.get());
  for (std::int32_t Y = 0; Y < Height; ++Y) {
    // Rows lie Stride bytes apart, which can be more than Width * 4.
    auto* Row = reinterpret_cast<std::uint32_t*>(Data + static_cast<std::ptrdiff_t>(Y) * Stride);
    const TColor32* Source = Pixels + static_cast<std::size_t>(Y) * Width;
    // The unused top byte of each RGB24 pixel is set to 0xFF.
    for (std::int32_t X = 0; X < Width; ++X) Row[X] = Source[X] | 0xFF000000u;
  }
  cairo_surface_mark_dirty(Surface.get());
  if (cairo_surface_write_to_png(Surface.get(), Path.c_str()) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("cannot write " + Path);
}

}  // namespace platform
