// Truevision Targa (also under its Vista, ICB and Windows extensions):
// colour-mapped, true-colour and grey pictures, raw or run-length encoded,
// at 8, 15, 16, 24 and 32 bits, in any of the four row and column orders.
#include "Platform/Core/ByteReader.h"
#include "Platform/Pictures/DecoderSupport.h"

#include <algorithm>
#include <vector>

namespace platform {

namespace {

// Widens a 5-bit channel to 8 bits with rounding, so 0 gives 0, 16 gives (4080 + 15) / 31 = 132
// and 31 gives 255.
std::uint32_t Expand5(std::uint32_t V) { return (V * 255 + 15) / 31; }

// One stored pixel or colour-map entry of Bits bits as 0xAARRGGBB.
std::uint32_t ColourOf(const std::uint8_t* P, int Bits, bool Grey) {
  // Grey pixels are opaque at 8 bits; at 16 bits the second byte is their alpha.
  if (Grey) {
    const std::uint32_t G = P[0] * 0x010101u;
    return (Bits == 16 ? std::uint32_t{P[1]} << 24 : 0xFF000000u) | G;
  }
  switch (Bits) {
    case 15:
    case 16: {
      // Little-endian word: red in bits 10 to 14, green in 5 to 9, blue in 0 to 4. Bit 15 makes
      // alpha either 0 or 255, and 15-bit pixels are read the same way.
      const std::uint32_t V = P[0] | (std::uint32_t{P[1]} << 8);
      const std::uint32_t A = (V & 0x8000) ? 0xFFu : 0u;
      return (A << 24) | (Expand5((V >> 10) & 31) << 16) | (Expand5((V >> 5) & 31) << 8) | Expand5(V & 31);
    }
    // Stored byte order is blue, green, red.
    case 24: return 0xFF000000u | (std::uint32_t{P[2]} << 16) | (std::uint32_t{P[1]} << 8) | P[0];
    // Every other depth reaching here is 32 bits, stored as blue, green, red, alpha.
    default: return (std::uint32_t{P[3]} << 24) | (std::uint32_t{P[2]} << 16) | (std::uint32_t{P[1]} << 8) | P[0];
  }
}

}  // namespace

std::unique_ptr<Picture> DecodeTarga(Bytes Data, const DecodeHints&) {
  if (Data.size() < 18) throw PictureError("Keine Targa-Datei");
  const ByteReader H(Data);
  const int IdLength = H.U8(0), MapType = H.U8(1), Type = H.U8(2);
  const int MapFirst = H.U16(3), MapLength = H.U16(5), MapBits = H.U8(7);
  const int Width = H.U16(12), Height = H.U16(14);
  const int Bits = H.U8(16), Descriptor = H.U8(17);
  const int Kind = Type & 7;  // 1 colour-mapped, 2 true colour, 3 grey
  const bool Rle = Type & 8;
  // Only bits 0, 1 and 3 may be set, so types 1 to 3 and their run-length forms 9 to 11 pass. A
  // type of 4 or any higher flag bit is refused.
  if ((Type & ~0xB) != 0 || Kind == 0) throw PictureError("Targa: Bildtyp nicht unterstützt");
  // A colour-mapped picture needs a map. A true-colour or grey file may carry one too; it is then
  // read but its entries are never used.
  if (MapType > 1 || (Kind == 1 && MapType != 1)) throw PictureError("Targa: ungültige Farbtabelle");
  const bool BitsOk = Kind == 1   ? (Bits == 8 || Bits == 16)
                      : Kind == 2 ? (Bits == 15 || Bits == 16 || Bits == 24 || Bits == 32)
                                  : (Bits == 8 || Bits == 16);
  if (!BitsOk) throw PictureError("Targa: Farbtiefe nicht unterstützt");
  CheckRasterSize(Width, Height);

  // Image data, or the colour map, begins after the 18-byte header and the ID field.
  std::size_t Pos = 18 + static_cast<std::size_t>(IdLength);
  std::vector<std::uint32_t> Map;
  if (MapType == 1) {
    if (MapBits != 15 && MapBits != 16 && MapBits != 24 && MapBits != 32)
      throw PictureError("Targa: ungültige Farbtabelle");
    const std::size_t EntryBytes = static_cast<std::size_t>(MapBits + 7) / 8;
    const std::size_t MapBytes = EntryBytes * static_cast<std::size_t>(MapLength);
    // The first test keeps the subtraction from wrapping when the ID field already runs past the
    // end.
    if (Pos > Data.size() || MapBytes > Data.size() - Pos) throw PictureError("Targa: Datei zu kurz");
    for (int I = 0; I < MapLength; ++I) Map.push_back(ColourOf(Data.data() + Pos + EntryBytes * I, MapBits, false));
    Pos += MapBytes;
  }
  // Also catches an ID field longer than the file when there is no map.
  if (Pos > Data.size()) throw PictureError("Targa: Datei zu kurz");

  // Bytes per stored pixel: 1 for 8 bits, 2 for 15 and 16, 3 for 24, 4 for 32.
  const std::size_t PixelBytes = static_cast<std::size_t>(Bits + 7) / 8;
  auto Convert = [&](const std::uint8_t* P) -> std::uint32_t {
    if (Kind != 1) return ColourOf(P, Bits, Kind == 3);
    // Indices count from MapFirst: with MapFirst 16, a stored 20 reads Map[4]. Indices outside the
    // map give opaque black.
    const int Index = (Bits == 16 ? (P[0] | (P[1] << 8)) : P[0]) - MapFirst;
    return Index >= 0 && Index < static_cast<int>(Map.size()) ? Map[static_cast<std::size_t>(Index)] : 0xFF000000u;
  };

  // Pixels in file order, then placed by the origin bits.
  const std::size_t Count = static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height);
  std::vector<std::uint32_t> Stored;
  Stored.reserve(Count);
  if (!Rle) {
    if (Count * PixelBytes > Data.size() - Pos) throw PictureError("Targa: Datei zu kurz");
    for (std::size_t I = 0; I < Count; ++I) Stored.push_back(Convert(Data.data() + Pos + I * PixelBytes));
  } else {
    // Packets may run across scan lines.
    while (Stored.size() < Count) {
      if (Pos >= Data.size()) throw PictureError("Targa: Datei zu kurz");
      const int Header = Data[Pos++];
      // The low seven bits plus one give the run length, so a header of 0x85 means six pixels. The
      // run is cut at the pixels still missing, so a packet reaching past the image ends there.
      const std::size_t Run = std::min<std::size_t>(static_cast<std::size_t>(Header & 0x7F) + 1, Count - Stored.size());
      // Bit 7 set: one stored pixel repeated Run times. Clear: Run stored pixels follow one after
      // another.
      if (Header & 0x80) {
        if (PixelBytes > Data.size() - Pos) throw PictureError("Targa: Datei zu kurz");
        Stored.insert(Stored.end(), Run, Convert(Data.data() + Pos));
        Pos += PixelBytes;
      } else {
        if (Run * PixelBytes > Data.size() - Pos) throw PictureError("Targa: Datei zu kurz");
        for (std::size_t I = 0; I < Run; ++I) Stored.push_back(Convert(Data.data() + Pos + I * PixelBytes));
        Pos += Run * PixelBytes;
      }
    }
  }

  // Writers often leave the alpha of 16- and 32-bit pixels at zero; a
  // picture that would be wholly invisible is shown opaque.
  if (std::all_of(Stored.begin(), Stored.end(), [](std::uint32_t P) { return (P >> 24) == 0; })) {
    // A single pixel with non-zero alpha keeps every alpha as stored.
    for (std::uint32_t& P : Stored) P |= 0xFF000000u;
  }

  RasterImage Image = MakeRaster(Width, Height);
  // Descriptor bit 5 means the first stored row is the top one; bit 4 means each row runs from
  // right to left.
  const bool TopDown = Descriptor & 0x20, RightToLeft = Descriptor & 0x10;
  for (int Y = 0; Y < Height; ++Y) {
    // Without bit 5 the file starts at the bottom, so stored row 0 lands on the picture's last
    // row.
    const int Row = TopDown ? Y : Height - 1 - Y;
    const std::uint32_t* Source = Stored.data() + static_cast<std::size_t>(Y) * Width;
    std::uint32_t* Target = Image.Pixels.data() + static_cast<std::size_t>(Row) * Width;
    if (RightToLeft) std::reverse_copy(Source, Source + Width, Target);
    else std::copy(Source, Source + Width, Target);
  }
  UpdateHasAlpha(Image);
  return MakeRasterPicture(std::move(Image));
}

}  // namespace platform
