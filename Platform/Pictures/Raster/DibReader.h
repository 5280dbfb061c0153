#pragma once
// Device-independent bitmaps: the header (core, info or one of its longer
// versions, with colour masks and colour table) and the pixel rows, as BMP
// files, icon entries and metafile records hold them. Shared by the BMP and
// icon readers and by the metafile renderer.
#include "Platform/Pictures/Picture.h"

#include <cstdint>
#include <span>
#include <vector>

namespace platform {

// Where the alpha of a pixel comes from.
enum class DibAlpha {
  None,        // every pixel is opaque (metafile blits: the device ignores alpha)
  Masks,       // an alpha mask of a version 4/5 header or of alpha bit-fields; the
               // fourth byte of plain 32-bit pixels is not alpha (BMP files)
  FourthByte,  // also the fourth byte of plain 32-bit pixels (icons, alpha blends)
};

struct DibRaster {
  RasterImage Image;  // top-down, 0xAARRGGBB as stored (see DibAlpha)
  bool BottomUp = true;
  int BitCount = 0;
  bool AlphaChannel = false;           // alpha came from the data (not all zero)
  std::vector<std::uint32_t> Palette;  // 0xFFRRGGBB, the stored colour table
  bool Embedded = false;               // the bits were a JPEG or PNG picture (straight alpha)
};

// The bytes from the start of the header up to the pixel rows (header, masks,
// colour table).
std::size_t DibHeaderAndTableSize(std::span<const std::uint8_t> Info);

// Info: the header and what follows it up to the bits; Bits: the pixel rows
// (bottom-up unless the height is negative). Alpha of a pixel whose alpha
// source is all zero is 255: such a bitmap never used its fourth byte.
// Pixels skipped by run-length data stay transparent black.
// Throws PictureError when the bitmap is malformed, truncated or too large.
DibRaster ReadDib(std::span<const std::uint8_t> Info, std::span<const std::uint8_t> Bits, DibAlpha Alpha);

}  // namespace platform
