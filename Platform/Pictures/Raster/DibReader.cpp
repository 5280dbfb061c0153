// Device-independent bitmaps. Every size is checked against the data before
// a pixel is touched, and the pixel count is bounded by the picture limits,
// so a hostile header can neither read outside the bytes nor make us
// allocate without bound.
#include "Platform/Pictures/Raster/DibReader.h"

#include "Platform/Pictures/DecoderSupport.h"
#include "Platform/Core/ByteReader.h"

#include <algorithm>
#include <bit>

namespace platform {

namespace {

// Compression codes as the header's compression field stores them. ReadHeader has already refused
// 3 and 4 in the headers where they mean something else.
constexpr std::uint32_t BiRgb = 0, BiRle8 = 1, BiRle4 = 2, BiBitfields = 3, BiJpeg = 4, BiPng = 5, BiAlphaBitfields = 6;

// The fields the reader needs, from either header form. Width and Height are 64-bit, so negating a
// top-down height and multiplying the two sides cannot overflow.
struct Header {
  std::uint32_t Size = 0;
  std::int64_t Width = 0;
  std::int64_t Height = 0;  // negative: top-down
  int BitCount = 0;
  std::uint32_t Compression = BiRgb;
  std::uint32_t ColorsUsed = 0;
  bool Core = false;  // 12-byte header: 16-bit sizes, colour triples
};

Header ReadHeader(const ByteReader& R) {
  Header H;
  H.Size = R.U32(0);
  // The core header has unsigned 16-bit sides, so its bitmaps are always bottom-up.
  if (H.Size == 12) {
    H.Core = true;
    H.Width = R.U16(4);
    H.Height = R.U16(6);
    H.BitCount = R.U16(10);
  } else if (H.Size >= 16 && H.Size <= 1024) {
    // Info header and its versions; the short second-version headers of the
    // other system end wherever they like, the missing fields are zero.
    H.Width = R.I32(4);
    // Signed: a negative height marks top-down rows.
    H.Height = R.I32(8);
    H.BitCount = R.U16(14);
    // Fields beyond the header's own Size keep their defaults. A 16-byte header reads as
    // uncompressed with a full colour table.
    if (H.Size >= 20) H.Compression = R.U32(16);
    if (H.Size >= 36) H.ColorsUsed = R.U32(32);
    // In those headers (64 bytes or fewer than 40) compression 3 and 4 are
    // Huffman and 24-bit run-length coding, which no one else writes.
    if ((H.Size == 64 || H.Size < 40) && (H.Compression == 3 || H.Compression == 4))
      throw PictureError("Bitmap: Kompression nicht unterstützt");
  } else {
    throw PictureError("Bitmap: ungültiger Kopf");
  }
  return H;
}

bool HasMasks(const Header& H) { return H.Compression == BiBitfields || H.Compression == BiAlphaBitfields; }

// Masks stored after a plain 40-byte header; longer headers hold them inside.
std::size_t MaskBytes(const Header& H) {
  // Only a plain 40-byte header stores its masks after itself (12 bytes, or 16 with alpha).
  // ReadDib reads them from offset 40 for every header length.
  if (H.Size != 40) return 0;
  if (H.Compression == BiBitfields) return 12;
  if (H.Compression == BiAlphaBitfields) return 16;
  return 0;
}

std::uint32_t TableEntries(const Header& H) {
  // Up to 8 bits, a zero ColorsUsed means the full table (4 bits: 16 entries). Otherwise the count
  // is capped at 256.
  if (H.BitCount <= 8) {
    const std::uint32_t Max = 1u << H.BitCount;
    return H.ColorsUsed == 0 ? Max : std::min<std::uint32_t>(H.ColorsUsed, 256);
  }
  return std::min<std::uint32_t>(H.ColorsUsed, 256);
}

// A 40-byte bit-field header puts its colour table at 40 + 12 = 52.
std::size_t TableOffset(const Header& H) { return H.Size + MaskBytes(H); }

// One channel of a masked pixel, scaled to 8 bits with rounding.
std::uint32_t Channel(std::uint32_t Pixel, std::uint32_t Mask) {
  // A zero mask gives channel 0 instead of dividing by zero.
  if (Mask == 0) return 0;
  const int Shift = std::countr_zero(Mask);
  const std::uint64_t Max = Mask >> Shift;
  const std::uint64_t Value = (Pixel & Mask) >> Shift;
  // For mask 0x7C00: shift 10, Max 31. A value of 16 gives (16 * 255 + 15) / 31 = 132, the rounded
  // 8-bit value.
  return static_cast<std::uint32_t>((Value * 255 + Max / 2) / Max);
}

void DecodeRle(std::span<const std::uint8_t> Bits, bool Four, const std::vector<std::uint32_t>& Palette,
               RasterImage& Out) {
  // An index beyond the stored palette reads as opaque black.
  auto Color = [&](unsigned Index) { return Index < Palette.size() ? Palette[Index] : 0xFF000000u; };
  auto Set = [&](std::int64_t X, std::int64_t StoredRow, std::uint32_t V) {
    // Y counts stored rows from the bottom. Set drops anything outside the picture, so deltas and
    // overlong runs never write out of range.
    if (X < 0 || X >= Out.Width || StoredRow < 0 || StoredRow >= Out.Height) return;
    Out.At(static_cast<std::int32_t>(X), static_cast<std::int32_t>(Out.Height - 1 - StoredRow)) = V;
  };
  std::size_t P = 0;
  std::int64_t X = 0, Y = 0;
  // Stops at the end-of-bitmap escape, when fewer than two bytes remain, or when every row is
  // done.
  while (P + 1 < Bits.size() && Y < Out.Height) {
    const unsigned Count = Bits[P], Value = Bits[P + 1];
    P += 2;
    if (Count > 0) {
      for (unsigned I = 0; I < Count; ++I, ++X) {
        // In 4-bit runs the two nibbles alternate, high first: count 5 with value 0x12 gives 1, 2,
        // 1, 2, 1.
        const unsigned Index = Four ? ((I & 1) ? (Value & 0x0F) : (Value >> 4)) : Value;
        Set(X, Y, Color(Index));
      }
    } else if (Value == 0) {
      X = 0;
      ++Y;
    } else if (Value == 1) {
      break;
    } else if (Value == 2) {
      // A delta moves right and up in stored rows. A truncated delta ends decoding.
      if (P + 1 >= Bits.size()) break;
      X += Bits[P];
      Y += Bits[P + 1];
      P += 2;
    } else {
      const unsigned N = Value;
      const std::size_t Bytes = Four ? (N + 1) / 2 : N;
      // A literal run longer than the remaining data ends decoding. Pixels already set stay.
      if (P + Bytes > Bits.size()) break;
      for (unsigned I = 0; I < N; ++I, ++X) {
        const unsigned Index = Four ? ((I & 1) ? (Bits[P + I / 2] & 0x0F) : (Bits[P + I / 2] >> 4)) : Bits[P + I];
        Set(X, Y, Color(Index));
      }
      // Literal bytes are padded to an even count: five 4-bit pixels take 3 bytes, and P advances
      // 4.
      P += (Bytes + 1) & ~std::size_t{1};
    }
  }
}

}  // namespace

std::size_t DibHeaderAndTableSize(std::span<const std::uint8_t> Info) {
  try {
    ByteReader R(Info);
    const Header H = ReadHeader(R);
    // A 40-byte header with 8 bits and ColorsUsed 0 gives 40 + 256 * 4 = 1064. This is computed
    // from the header alone, so callers clip it to the bytes they have.
    return TableOffset(H) + std::size_t{TableEntries(H)} * (H.Core ? 3 : 4);
  } catch (const ShortData&) {
    throw PictureError("Bitmap: Kopf unvollständig");
  }
}

// Decoding order: header, embedded picture, depth and compression checks, size checks, palette,
// masks, then the pixel rows.
DibRaster ReadDib(std::span<const std::uint8_t> Info, std::span<const std::uint8_t> Bits, DibAlpha Alpha) {
  try {
    ByteReader R(Info);
    const Header H = ReadHeader(R);
    DibRaster Out;
    Out.BottomUp = H.Height > 0;
    Out.BitCount = H.BitCount;
    const std::int64_t Width = H.Width, Height = H.Height < 0 ? -H.Height : H.Height;

    if (H.Compression == BiJpeg || H.Compression == BiPng) {
      // The bits are decoded as a whole picture by extension. The header's sides and depth are not
      // compared with the result.
      auto Pic = DecodePicture(H.Compression == BiJpeg ? "jpg" : "png", Bits);
      if (!Pic || !Pic->Raster()) throw PictureError("Bitmap: eingebettetes Bild nicht lesbar");
      Out.Image = *Pic->Raster();
      Out.AlphaChannel = Out.Image.HasAlpha;
      Out.Embedded = true;
      return Out;
    }
    if (H.BitCount != 1 && H.BitCount != 2 && H.BitCount != 4 && H.BitCount != 8 && H.BitCount != 16 &&
        H.BitCount != 24 && H.BitCount != 32)
      throw PictureError("Bitmap: Farbtiefe nicht unterstützt");
    CheckRasterSize(Width, Height);
    const bool Rle = H.Compression == BiRle8 || H.Compression == BiRle4;
    if (Rle && H.BitCount != (H.Compression == BiRle8 ? 8 : 4))
      throw PictureError("Bitmap: Kompression passt nicht zur Farbtiefe");
    // Run-length data must be bottom-up; a negative height is refused.
    if (Rle && !Out.BottomUp) throw PictureError("Bitmap: Lauflängen-Daten von oben nach unten");
    if (!Rle && H.Compression != BiRgb && !HasMasks(H)) throw PictureError("Bitmap: Kompression nicht unterstützt");
    if (HasMasks(H) && H.BitCount != 16 && H.BitCount != 32) throw PictureError("Bitmap: Masken bei dieser Farbtiefe");

    // Rows are padded to 4 bytes: 3 pixels at 24 bits take (72 + 31) / 32 * 4 = 12 bytes.
    const std::size_t RowBytes = ((static_cast<std::size_t>(Width) * H.BitCount + 31) / 32) * 4;
    // Uncompressed rows must all be there; run-length data may skip pixels,
    // but not to a bitmap beyond any plausible compression of its bytes.
    if (!Rle && Bits.size() / RowBytes < static_cast<std::size_t>(Height)) throw PictureError("Bitmap: Daten zu kurz");
    // At most 1024 pixels per data byte, with a floor of 2^20 pixels. For example, 4096 bytes
    // permit 4,194,304 pixels.
    if (Rle && static_cast<std::uint64_t>(Width * Height) > std::max<std::uint64_t>(Bits.size() * 1024, 1u << 20))
      throw PictureError("Bitmap: Daten zu kurz");

    const std::size_t Entry = H.Core ? 3 : 4;
    const std::uint32_t Colors = TableEntries(H);
    // Stops at the first entry not fully inside Info, so a short table yields a shorter palette.
    // Entries are stored blue, green, red.
    for (std::uint32_t I = 0; I < Colors && R.Has(TableOffset(H) + I * Entry, 3); ++I) {
      const std::size_t O = TableOffset(H) + I * Entry;
      Out.Palette.push_back(0xFF000000u | (std::uint32_t{R.U8(O + 2)} << 16) | (std::uint32_t{R.U8(O + 1)} << 8) |
                            R.U8(O));
    }

    std::uint32_t RMask = 0, GMask = 0, BMask = 0, AMask = 0;
    // The defaults are 5-5-5 for 16 bits and 8-8-8 for 32 bits. The fourth byte counts as alpha
    // only under FourthByte.
    if (H.BitCount == 16) RMask = 0x7C00, GMask = 0x03E0, BMask = 0x001F;
    if (H.BitCount == 32) {
      RMask = 0xFF0000, GMask = 0xFF00, BMask = 0xFF;
      if (Alpha == DibAlpha::FourthByte) AMask = 0xFF000000u;
    }
    if (HasMasks(H)) {
      RMask = R.U32(40);
      GMask = R.U32(44);
      BMask = R.U32(48);
      // The alpha mask of alpha bit-fields, or of a header long enough to hold
      // one; where the fourth byte is alpha anyway, it stays so unless the
      // colour masks use it.
      const bool AlphaMask = H.Compression == BiAlphaBitfields || H.Size >= 56;
      // Under None, AMask stays zero. Otherwise a default fourth-byte alpha is dropped when, say,
      // the red mask is 0xFF000000.
      if (AlphaMask && R.Has(52, 4) && Alpha != DibAlpha::None && R.U32(52) != 0) AMask = R.U32(52);
      else if ((RMask | GMask | BMask) & AMask) AMask = 0;
    }

    Out.Image = MakeRaster(Width, Height);
    RasterImage& Image = Out.Image;
    if (Rle) {
      DecodeRle(Bits, H.Compression == BiRle4, Out.Palette, Image);
      UpdateHasAlpha(Image);
      return Out;
    }
    auto Color = [&](unsigned Index) { return Index < Out.Palette.size() ? Out.Palette[Index] : 0xFF000000u; };
    bool AnyAlpha = false;
    for (std::int32_t Y = 0; Y < Image.Height; ++Y) {
      const std::uint8_t* S = Bits.data() + static_cast<std::size_t>(Y) * RowBytes;
      // Stored row 0 of a bottom-up bitmap lands in top-down row Height - 1.
      std::uint32_t* D = &Image.At(0, Out.BottomUp ? Image.Height - 1 - Y : Y);
      for (std::int32_t X = 0; X < Image.Width; ++X) {
        std::uint32_t V;
        switch (H.BitCount) {
          // Packed pixels take the most significant bits first.
          case 1: V = Color((S[X >> 3] >> (7 - (X & 7))) & 1); break;
          case 2: V = Color((S[X >> 2] >> (6 - 2 * (X & 3))) & 3); break;
          case 4: V = Color((X & 1) ? (S[X >> 1] & 0x0F) : (S[X >> 1] >> 4)); break;
          case 8: V = Color(S[X]); break;
          case 24:
            V = 0xFF000000u | (std::uint32_t{S[X * 3 + 2]} << 16) | (std::uint32_t{S[X * 3 + 1]} << 8) | S[X * 3];
            break;
          default: {
            // 16- and 32-bit pixels are little-endian.
            const std::uint32_t P = H.BitCount == 16
                                        ? std::uint32_t(S[X * 2] | (S[X * 2 + 1] << 8))
                                        : std::uint32_t(S[X * 4] | (S[X * 4 + 1] << 8) | (S[X * 4 + 2] << 16) |
                                                        (std::uint32_t(S[X * 4 + 3]) << 24));
            const std::uint32_t A = AMask ? Channel(P, AMask) : 255;
            // AnyAlpha records whether any pixel has nonzero alpha.
            if (A != 0) AnyAlpha = true;
            V = (A << 24) | (Channel(P, RMask) << 16) | (Channel(P, GMask) << 8) | Channel(P, BMask);
          }
        }
        D[X] = V;
      }
    }
    // Alpha that was zero everywhere was never used, so every pixel becomes opaque.
    if (AMask && !AnyAlpha) {
      for (std::uint32_t& P : Image.Pixels) P |= 0xFF000000u;
    }
    Out.AlphaChannel = AMask && AnyAlpha;
    UpdateHasAlpha(Image);
    return Out;
  } catch (const ShortData&) {
    // Any read past Info lands here, for example masks at offset 40 that a 40-byte header does not
    // store.
    throw PictureError("Bitmap: Kopf unvollständig");
  }
}

}  // namespace platform
