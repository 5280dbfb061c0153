// Bitmap decoding for metafile records: the shared bitmap reader, then the
// pixels as a premultiplied Cairo surface.
#include "Platform/Pictures/MetafileDib.h"

#include "Platform/Pictures/DibReader.h"
#include "Platform/Pictures/MetafileBytes.h"
#include "Platform/Pictures/Picture.h"

#include <algorithm>

namespace platform::metafile {

SurfacePtr MakeSurface(int Width, int Height) {
  // On failure Cairo returns an error surface, not null. The status check turns that into a null
  // SurfacePtr for callers.
  SurfacePtr S(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Width, Height));
  if (cairo_surface_status(S.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  return S;
}

std::optional<Dib> DecodeDib(std::span<const std::uint8_t> Info, std::span<const std::uint8_t> Bits,
                             bool KeepAlpha) {
  try {
    DibRaster Raster = ReadDib(Info, Bits, KeepAlpha ? DibAlpha::FourthByte : DibAlpha::None);
    const RasterImage& Image = Raster.Image;
    Dib Out;
    Out.Width = Image.Width;
    Out.Height = Image.Height;
    Out.BottomUp = Raster.BottomUp;
    // Bitmaps with straight alpha report 32 bits, whatever depth the reader found.
    Out.BitCount = Raster.Embedded ? 32 : Raster.BitCount;
    Out.Palette = std::move(Raster.Palette);
    Out.Surface = MakeSurface(Image.Width, Image.Height);
    if (!Out.Surface) return std::nullopt;
    cairo_surface_flush(Out.Surface.get());
    auto* Data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(Out.Surface.get()));
    const int Stride = cairo_image_surface_get_stride(Out.Surface.get()) / 4;
    for (int Y = 0; Y < Image.Height; ++Y)
      for (int X = 0; X < Image.Width; ++X) {
        // For example, R = 200 with A = 128 becomes (25600 + 127) / 255 = 100 when premultiplied.
        // Pixels that are already premultiplied have each channel clamped to at most their alpha,
        // which Cairo's format needs.
        const std::uint32_t P = Image.At(X, Y), A = P >> 24;
        std::uint32_t R = (P >> 16) & 0xFF, G = (P >> 8) & 0xFF, B = P & 0xFF;
        if (Raster.Embedded) {
          // Straight alpha: premultiply.
          R = (R * A + 127) / 255, G = (G * A + 127) / 255, B = (B * A + 127) / 255;
        } else if (A != 255) {
          // Alpha-blended bitmaps store premultiplied pixels: keep colour within alpha.
          R = std::min(R, A), G = std::min(G, A), B = std::min(B, A);
        }
        Data[static_cast<std::size_t>(Y) * Stride + X] = (A << 24) | (R << 16) | (G << 8) | B;
      }
    cairo_surface_mark_dirty(Out.Surface.get());
    return Out;
  } catch (const PictureError&) {
    return std::nullopt;
  }
}

std::optional<Dib> DecodePackedDib(std::span<const std::uint8_t> Packed, bool KeepAlpha) {
  try {
    // The bits start right after the header and colour table. An offset past the end yields no
    // bitmap, and reader errors are also turned into nullopt.
    const std::size_t BitsOffset = DibHeaderAndTableSize(Packed);
    if (BitsOffset > Packed.size()) return std::nullopt;
    return DecodeDib(Packed.first(BitsOffset), Packed.subspan(BitsOffset), KeepAlpha);
  } catch (const PictureError&) {
    return std::nullopt;
  }
}

}  // namespace platform::metafile
