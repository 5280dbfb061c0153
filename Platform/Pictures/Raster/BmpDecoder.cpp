// Windows bitmaps (bmp and its rle, dib and msk names) and Windows icons, by
// our own reader: the library coders take the fourth byte of plain 32-bit
// pixels for alpha (it is padding: such files would show transparent),
// refuse top-down bit-field files and widen 5-bit channels without rounding.
#include "Platform/Core/ByteReader.h"
#include "Platform/Pictures/DecoderSupport.h"
#include "Platform/Pictures/Raster/DibReader.h"

#include <algorithm>
#include <vector>

namespace platform {

namespace {

bool IsPng(Bytes D) {
  static constexpr std::uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return D.size() >= 8 && std::equal(Signature, Signature + 8, D.begin());
}

// One icon image as the directory points at it, sized from its own header.
struct IconEntry {
  Bytes Data;
  std::int64_t Width = 0, Height = 0;
  int Depth = 0;  // bits per pixel
};

bool Describe(IconEntry& E) {
  const ByteReader R(E.Data);
  if (IsPng(E.Data)) {
    if (E.Data.size() < 26) return false;
    E.Width = R.U32BE(16);
    E.Height = R.U32BE(20);
    static constexpr int Channels[7] = {1, 0, 3, 1, 2, 0, 4};
    const int Type = E.Data[25];
    E.Depth = E.Data[24] * (Type < 7 ? Channels[Type] : 0);
    return true;
  }
  if (E.Data.size() < 16) return false;
  const std::uint32_t Size = R.U32(0);
  if (Size == 12) {
    E.Width = R.U16(4);
    E.Height = R.U16(6) / 2;
    E.Depth = R.U16(10);
  } else {
    E.Width = static_cast<std::int32_t>(R.U32(4));
    E.Height = static_cast<std::int32_t>(R.U32(8)) / 2;
    E.Depth = R.U16(14);
  }
  return E.Width > 0 && E.Height > 0;
}

// An icon entry in bitmap form: the colour bitmap (its header counts the
// mask's rows too), then the 1-bit AND mask, both bottom-up.
RasterImage DecodeIconBitmap(Bytes Data) {
  const ByteReader R(Data);
  std::vector<std::uint8_t> Info(Data.begin(), Data.begin() + std::min(DibHeaderAndTableSize(Data), Data.size()));
  const bool Core = R.U32(0) == 12;
  std::int64_t Width, Height;
  if (Core) {
    Width = R.U16(4);
    Height = R.U16(6) / 2;
    Info[6] = static_cast<std::uint8_t>(Height & 0xFF);
    Info[7] = static_cast<std::uint8_t>(Height >> 8);
  } else {
    Width = static_cast<std::int32_t>(R.U32(4));
    Height = static_cast<std::int32_t>(R.U32(8)) / 2;
    if (Height <= 0) throw PictureError("Symbol: ungültige Höhe");
    for (int I = 0; I < 4; ++I) Info[8 + I] = static_cast<std::uint8_t>(Height >> (8 * I));
  }
  CheckRasterSize(Width, Height);
  const Bytes Bits = Data.subspan(Info.size());
  DibRaster Colour = ReadDib(Info, Bits, DibAlpha::FourthByte);
  RasterImage& Image = Colour.Image;
  if (Colour.AlphaChannel) return std::move(Image);

  // Without alpha the AND mask says which pixels are transparent.
  const std::size_t ColourRow = ((static_cast<std::size_t>(Width) * Colour.BitCount + 31) / 32) * 4;
  const std::size_t MaskRow = ((static_cast<std::size_t>(Width) + 31) / 32) * 4;
  const std::size_t MaskAt = ColourRow * static_cast<std::size_t>(Height);
  if (MaskAt > Bits.size() || (Bits.size() - MaskAt) / MaskRow < static_cast<std::size_t>(Height))
    return std::move(Image);  // no mask stored: the icon is opaque
  for (std::int32_t Y = 0; Y < Image.Height; ++Y) {
    const std::uint8_t* M = Bits.data() + MaskAt + static_cast<std::size_t>(Image.Height - 1 - Y) * MaskRow;
    for (std::int32_t X = 0; X < Image.Width; ++X)
      if ((M[X >> 3] >> (7 - (X & 7))) & 1) Image.At(X, Y) = 0;
  }
  UpdateHasAlpha(Image);
  return std::move(Image);
}

}  // namespace

std::unique_ptr<Picture> DecodeBmp(Bytes Data, const DecodeHints&) {
  if (Data.size() < 18 || Data[0] != 'B' || Data[1] != 'M') throw PictureError("Keine Windows-Bitmap");
  const ByteReader R(Data);
  const Bytes Dib = Data.subspan(14);
  const std::size_t HeaderSize = R.U32(14);
  // The offset of the bits decides where the colour table ends; an offset
  // that points into the header or beyond the file is ignored.
  std::size_t InfoEnd = std::min(DibHeaderAndTableSize(Dib), Dib.size());
  const std::uint32_t Offset = R.U32(10);
  if (Offset >= 14 + HeaderSize && Offset <= Data.size()) InfoEnd = Offset - 14;
  DibRaster Result = ReadDib(Dib.first(InfoEnd), Dib.subspan(InfoEnd), DibAlpha::Masks);
  return MakeRasterPicture(std::move(Result.Image));
}

std::unique_ptr<Picture> DecodeIco(Bytes Data, const DecodeHints&) {
  const ByteReader R(Data);
  if (Data.size() < 6 || R.U16(0) != 0 || (R.U16(2) != 1 && R.U16(2) != 2)) throw PictureError("Keine Symboldatei");
  const std::size_t Count = R.U16(4);
  std::vector<IconEntry> Entries;
  for (std::size_t I = 0; I < Count && 6 + I * 16 + 16 <= Data.size(); ++I) {
    const std::size_t Dir = 6 + I * 16;
    const std::uint32_t Size = R.U32(Dir + 8), Offset = R.U32(Dir + 12);
    if (Offset >= Data.size()) continue;
    IconEntry E;
    // A size running past the end is cut to the file: the pixels decide.
    E.Data = Data.subspan(Offset, std::min<std::size_t>(Size, Data.size() - Offset));
    if (Describe(E)) Entries.push_back(E);
  }
  // The largest picture, and of equal sizes the one with the most colours;
  // when it cannot be read, the next best.
  // Both sides are below 2^32 (a PNG header's fields are 32-bit), so the
  // area fits an unsigned 64-bit number.
  auto Area = [](const IconEntry& E) {
    return static_cast<std::uint64_t>(E.Width) * static_cast<std::uint64_t>(E.Height);
  };
  std::stable_sort(Entries.begin(), Entries.end(), [&](const IconEntry& A, const IconEntry& B) {
    if (Area(A) != Area(B)) return Area(A) > Area(B);
    return A.Depth > B.Depth;
  });
  std::string Error = "Symboldatei ohne Bild";
  for (const IconEntry& E : Entries) {
    try {
      if (IsPng(E.Data)) return DecodePicture("png", E.Data);
      return MakeRasterPicture(DecodeIconBitmap(E.Data));
    } catch (const PictureError& Ex) {
      Error = Ex.what();
    }
  }
  throw PictureError(Error);
}

}  // namespace platform
