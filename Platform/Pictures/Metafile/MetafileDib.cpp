// Bitmap decoding for metafile records: the shared bitmap reader, then the
// pixels as a premultiplied Cairo surface.
#include "Platform/Pictures/Metafile/MetafileDib.h"

#include "Platform/Pictures/Raster/DibReader.h"
#include "Platform/Core/ByteReader.h"
#include "Platform/Pictures/Picture.h"

#include <algorithm>
#include <vector>

namespace platform::metafile {

// Returns null when Cairo reports an error for the new surface, so callers test only for null. The
// failed surface is still destroyed by S's deleter.
SurfacePtr MakeSurface(int Width, int Height) {
  SurfacePtr S(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Width, Height));
  if (cairo_surface_status(S.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  return S;
}

// Decodes through ReadDib and copies each pixel into a new ARGB32 surface. The fourth byte is read
// as alpha only when KeepAlpha is set. A PictureError from the reader, or a surface Cairo cannot
// create, yields nothing.
std::optional<Dib> DecodeDib(std::span<const std::uint8_t> Info, std::span<const std::uint8_t> Bits, bool KeepAlpha) {
  try {
    DibRaster Raster = ReadDib(Info, Bits, KeepAlpha ? DibAlpha::FourthByte : DibAlpha::None);
    const RasterImage& Image = Raster.Image;
    Dib Out;
    Out.Width = Image.Width;
    Out.Height = Image.Height;
    Out.BottomUp = Raster.BottomUp;
    // Embedded rasters are reported as 32 bits per pixel, whatever their stored depth.
    Out.BitCount = Raster.Embedded ? 32 : Raster.BitCount;
    Out.Palette = std::move(Raster.Palette);
    Out.Surface = MakeSurface(Image.Width, Image.Height);
    if (!Out.Surface) return std::nullopt;
    // Cairo needs a flush before its pixel data is written directly and mark_dirty afterwards;
    // otherwise it may keep stale cached content.
    cairo_surface_flush(Out.Surface.get());
    auto* Data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(Out.Surface.get()));
    // The stride is in bytes. Dividing by 4 gives the row pitch in 32-bit pixels, which may exceed
    // Width because of row padding.
    const int Stride = cairo_image_surface_get_stride(Out.Surface.get()) / 4;
    for (int Y = 0; Y < Image.Height; ++Y)
      for (int X = 0; X < Image.Width; ++X) {
        // P is read as 0xAARRGGBB, with alpha in the top byte.
        const std::uint32_t P = Image.At(X, Y), A = P >> 24;
        std::uint32_t R = (P >> 16) & 0xFF, G = (P >> 8) & 0xFF, B = P & 0xFF;
        // Embedded example: R=200 and A=128 give (25600+127)/255 = 100, rounded to nearest.
        // Otherwise, with A=100 and R=150, R is clamped to 100, since Cairo's premultiplied
        // channels may not exceed alpha. Opaque pixels pass unchanged.
        if (Raster.Embedded) {
          // Straight alpha: premultiply.
          R = (R * A + 127) / 255, G = (G * A + 127) / 255, B = (B * A + 127) / 255;
        } else if (A != 255) {
          // Alpha-blended bitmaps store premultiplied pixels: keep colour within alpha.
          R = std::min(R, A), G = std::min(G, A), B = std::min(B, A);
        }
        // The size_t product keeps Y*Stride from overflowing int on tall surfaces.
        Data[static_cast<std::size_t>(Y) * Stride + X] = (A << 24) | (R << 16) | (G << 8) | B;
      }
    cairo_surface_mark_dirty(Out.Surface.get());
    return Out;
  } catch (const PictureError&) {
    return std::nullopt;
  }
}

// DibHeaderAndTableSize gives the offset where the pixel rows start. Everything before it goes to
// DecodeDib as Info and the rest as Bits. An offset past the end yields nothing.
std::optional<Dib> DecodePackedDib(std::span<const std::uint8_t> Packed, bool KeepAlpha) {
  try {
    const std::size_t BitsOffset = DibHeaderAndTableSize(Packed);
    if (BitsOffset > Packed.size()) return std::nullopt;
    return DecodeDib(Packed.first(BitsOffset), Packed.subspan(BitsOffset), KeepAlpha);
  } catch (const PictureError&) {
    return std::nullopt;
  }
}

namespace {

// The default palette: the 20 static colours, as RGBQUAD bytes (blue, green, red).
constexpr std::uint8_t DefaultPalette[20][3] = {
    {0, 0, 0},       {0, 0, 128},     {0, 128, 0},     {0, 128, 128},   {128, 0, 0},     {128, 0, 128},   {128, 128, 0},
    {192, 192, 192}, {192, 220, 192}, {240, 202, 166}, {240, 251, 255}, {164, 160, 160}, {128, 128, 128}, {0, 0, 255},
    {0, 255, 0},     {0, 255, 255},   {255, 0, 0},     {255, 0, 255},   {255, 255, 0},   {255, 255, 255}};

// The header with a colour table of RGB quads made from the index table.
std::vector<std::uint8_t> WithColours(std::span<const std::uint8_t> Info, std::size_t HeaderEnd, std::size_t Entries) {
  // Copies the header bytes unchanged, then appends one four-byte entry per index. The result is
  // HeaderEnd + 4 * Entries bytes, the size the table would have held as colours.
  std::vector<std::uint8_t> Out(Info.begin(), Info.begin() + HeaderEnd);
  for (std::size_t I = 0; I < Entries; ++I) {
    std::uint16_t Index = 0;
    // Each index is a little-endian 16-bit value at HeaderEnd + 2I. An index whose two bytes are
    // not both inside Info counts as 0.
    if (HeaderEnd + I * 2 + 1 < Info.size()) Index = Info[HeaderEnd + I * 2] | (Info[HeaderEnd + I * 2 + 1] << 8);
    // Indices of 20 and above fall back to entry 0. Index 13 takes row 13, written in its stored
    // byte order followed by a zero byte.
    const auto& C = DefaultPalette[Index < 20 ? Index : 0];
    Out.insert(Out.end(), {C[0], C[1], C[2], 0});
  }
  return Out;
}

}  // namespace

// DibHeaderAndTableSize measures the table as if it held quads, and the first field is the header
// size. Example: header 40 and Table 1064 give (1064-40)/4 = 256 entries, whose 512 bytes of
// indices are rebuilt into a 1024-byte colour table. A header size of 12, one past Info, or one
// beyond Table yields nothing, as does a ShortData.
std::optional<Dib> DecodeDibWithPaletteIndices(std::span<const std::uint8_t> Info, std::span<const std::uint8_t> Bits) {
  try {
    const std::size_t Table = DibHeaderAndTableSize(Info);
    ByteReader R(Info);
    const std::size_t HeaderEnd = R.U32(0);
    if (HeaderEnd == 12 || HeaderEnd > Info.size() || Table < HeaderEnd) return std::nullopt;
    const std::size_t Entries = (Table - HeaderEnd) / 4;  // quads the table would hold
    return DecodeDib(WithColours(Info, HeaderEnd, Entries), Bits, false);
  } catch (const PictureError&) {
    return std::nullopt;
  } catch (const ShortData&) {
    return std::nullopt;
  }
}

// In the packed form each index takes two bytes, so the bits start at HeaderEnd + 2 * Entries
// rather than at Table. With header 40 and 256 entries they start at 552 instead of 1064. Table
// itself must also fit inside Packed.
std::optional<Dib> DecodePackedDibWithPaletteIndices(std::span<const std::uint8_t> Packed) {
  try {
    const std::size_t Table = DibHeaderAndTableSize(Packed);
    ByteReader R(Packed);
    const std::size_t HeaderEnd = R.U32(0);
    if (HeaderEnd == 12 || Table < HeaderEnd || Table > Packed.size()) return std::nullopt;
    const std::size_t Entries = (Table - HeaderEnd) / 4;
    const std::size_t BitsAt = HeaderEnd + Entries * 2;  // two bytes an entry
    if (BitsAt > Packed.size()) return std::nullopt;
    return DecodeDib(WithColours(Packed, HeaderEnd, Entries), Packed.subspan(BitsAt), false);
  } catch (const PictureError&) {
    return std::nullopt;
  } catch (const ShortData&) {
    return std::nullopt;
  }
}

}  // namespace platform::metafile
