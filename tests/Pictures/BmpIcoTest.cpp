// Our bitmap and icon readers: the variants other programs write, built here
// byte by byte, and the questionable bitmap-suite files we read like Windows.
#include "Platform/Pictures/Picture.h"
#include "tests/Pictures/Encoders.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace platform;
using picturetest::ByteVector;

// Corpus root comes from the LMO_CORPUS_DIR macro; the suite test below reads its files relative
// to this path.
const std::filesystem::path Corpus = LMO_CORPUS_DIR;

// Appends the low 16 bits of V least significant byte first, as bitmap and icon headers store
// them; 0x1234 becomes 0x34 then 0x12.
void Put16(ByteVector& B, std::uint32_t V) {
  B.push_back(V & 0xFF);
  B.push_back((V >> 8) & 0xFF);
}
// Writes the low half first through Put16, so 0x00FF0000 comes out as 00 00 FF 00.
void Put32(ByteVector& B, std::uint32_t V) {
  Put16(B, V & 0xFFFF);
  Put16(B, V >> 16);
}

// Four colours on the top row, four on the bottom one (0xRRGGBB).
const std::uint32_t Colours[8] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080, 0xFFFF00, 0x00FFFF};

// Describes one info-header variant; Dib writes the header from it and Pack encodes each pixel to
// match. Compression 3 is used with Masks in the cases below.
struct DibSpec {
  int Bits = 32;
  std::uint32_t Compression = 0;
  std::uint32_t HeaderSize = 40;
  std::vector<std::uint32_t> Masks;  // after a 40-byte header, or inside a longer one
  bool TopDown = false;
  std::uint8_t FourthByte = 0;  // of 32-bit pixels
};

// Pack turns 0xRRGGBB into the stored pixel. A 16-bit spec whose second mask is 0x07E0 keeps the
// top 5-6-5 bits, so 0x808080 becomes (16<<11)|(32<<5)|16 = 0x8410. Any other 16-bit spec gets
// 5-5-5, giving 0x4210. A 32-bit spec puts FourthByte above the colour.
std::uint32_t Pack(std::uint32_t Rgb, const DibSpec& S) {
  const std::uint32_t R = Rgb >> 16, G = (Rgb >> 8) & 0xFF, B = Rgb & 0xFF;
  if (S.Bits == 16 && S.Masks.size() >= 2 && S.Masks[1] == 0x07E0) return ((R >> 3) << 11) | ((G >> 2) << 5) | (B >> 3);
  if (S.Bits == 16) return ((R >> 3) << 10) | ((G >> 3) << 5) | (B >> 3);
  return (std::uint32_t{S.FourthByte} << 24) | Rgb;
}

// The header, masks and rows of a 4x2 bitmap of Colours (no file header).
ByteVector Dib(const DibSpec& S, int ExtraRows = 0) {
  // B receives the info header, then any masks, then the pixel rows, with no 14-byte file header;
  // BmpFile adds that.
  ByteVector B;
  Put32(B, S.HeaderSize);
  Put32(B, 4);
  // A positive height means bottom-up and a negative one top-down; the cast stores -2 as
  // 0xFFFFFFFE. ExtraRows changes only this declared height, because the loop below always writes
  // two rows.
  Put32(B, static_cast<std::uint32_t>(S.TopDown ? -(2 + ExtraRows) : 2 + ExtraRows));
  Put16(B, 1);
  Put16(B, S.Bits);
  Put32(B, S.Compression);
  // Size, width, height, planes, bits and compression take 20 bytes, and these five zero fields
  // fill the rest of a 40-byte header.
  for (int I = 0; I < 5; ++I) Put32(B, 0);
  // With a 40-byte header the masks run past it, so B is already 52 bytes and the padding loop
  // adds nothing. With 108 or 124 they sit inside the header, and zeros pad it to HeaderSize.
  for (std::uint32_t M : S.Masks) Put32(B, M);
  while (B.size() < S.HeaderSize) B.push_back(0);
  // Rows go out in storage order. Bottom-up stores Colours[4..7] first, top-down stores
  // Colours[0..3] first, and Stored picks which half of Colours a row takes.
  for (int Row = 0; Row < 2; ++Row) {
    const int Stored = S.TopDown ? Row : 1 - Row;
    // Start lets the row be padded to a multiple of four bytes. With width 4 the rows are 8 or 16
    // bytes, so no padding is added here.
    std::size_t Start = B.size();
    for (int X = 0; X < 4; ++X) {
      const std::uint32_t P = Pack(Colours[Stored * 4 + X], S);
      if (S.Bits == 16) Put16(B, P);
      else Put32(B, P);
    }
    while ((B.size() - Start) % 4) B.push_back(0);
  }
  return B;
}

// Prefixes the 14-byte file header. HeaderAndTable is the header plus whatever follows it before
// the pixels, so a 40-byte header with three masks puts the pixel data at 14 + 52 = 66.
ByteVector BmpFile(const ByteVector& DibBytes, std::uint32_t HeaderAndTable) {
  ByteVector B = {'B', 'M'};
  // The total file size.
  Put32(B, static_cast<std::uint32_t>(14 + DibBytes.size()));
  // The two 16-bit reserved fields are zero.
  Put32(B, 0);
  Put32(B, 14 + HeaderAndTable);
  B.insert(B.end(), DibBytes.begin(), DibBytes.end());
  return B;
}

TEST(BmpReader, VariantsOfTrueColourBitmaps) {
  struct Case {
    const char* Name;
    DibSpec Spec;
    std::uint32_t Alpha;  // of every pixel
  };
  const std::vector<std::uint32_t> Rgb565 = {0xF800, 0x07E0, 0x001F};
  // Every case expects opaque pixels except the version 5 header with an alpha mask. There the
  // fourth byte 0x80 becomes the alpha; everywhere else it is padding that the reader must ignore.
  const Case Cases[] = {
      {"32-bit plain, fourth byte 0", {32, 0, 40, {}, false, 0x00}, 0xFF},
      {"32-bit plain, fourth byte 0x80 is padding", {32, 0, 40, {}, false, 0x80}, 0xFF},
      {"32-bit bit-fields after a 40-byte header", {32, 3, 40, {0xFF0000, 0xFF00, 0xFF}, false, 0x80}, 0xFF},
      {"32-bit plain, top-down", {32, 0, 40, {}, true, 0x33}, 0xFF},
      {"16-bit 5-5-5", {16, 0, 40, {}, false}, 0xFF},
      {"16-bit 5-6-5 bit-fields", {16, 3, 40, Rgb565, false}, 0xFF},
      {"16-bit 5-6-5 bit-fields, top-down", {16, 3, 40, Rgb565, true}, 0xFF},
      {"16-bit 5-6-5 in a version 4 header, top-down", {16, 3, 108, {0xF800, 0x07E0, 0x001F, 0}, true}, 0xFF},
      {"32-bit with an alpha mask in a version 5 header",
       {32, 3, 124, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, false, 0x80},
       0x80},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Masks count toward the pixel offset only after a 40-byte header; longer headers already hold
    // them. For 16-bit 5-6-5 bit-fields that gives 40 + 12 = 52.
    const ByteVector Bytes =
        BmpFile(Dib(C.Spec), C.Spec.HeaderSize + (C.Spec.HeaderSize == 40 ? 4 * C.Spec.Masks.size() : 0));
    std::unique_ptr<Picture> Pic;
    ASSERT_NO_THROW(Pic = DecodePicture("bmp", Bytes));
    const RasterImage& Image = *Pic->Raster();
    ASSERT_EQ(Image.Width, 4);
    ASSERT_EQ(Image.Height, 2);
    // I / 4 is the row counted from the top and I % 4 the column, so bottom-up and top-down
    // storage must both end up in Colours order.
    for (int I = 0; I < 8; ++I) {
      const std::uint32_t P = Image.At(I % 4, I / 4);
      EXPECT_EQ(P >> 24, C.Alpha) << "pixel " << I;
      // The tolerance of 4 covers widening: 0x80 kept as 5 bits is 16, which widens back to about
      // 132 rather than 128.
      for (int Shift = 0; Shift < 24; Shift += 8)  // 5 and 6 bits widen to the full range
        EXPECT_NEAR(static_cast<int>((P >> Shift) & 0xFF), static_cast<int>((Colours[I] >> Shift) & 0xFF), 4)
            << "pixel " << I << std::hex << " " << P;
    }
  }
}

// Questionable files of the bitmap suite that Windows shows as their reference.
TEST(BmpReader, QuestionableSuiteFilesLookLikeTheirReference) {
  // Each pair is a file from the suite's q folder and the PNG in its html folder that it should
  // look like.
  const std::pair<const char*, const char*> Cases[] = {
      {"rgb32fakealpha.bmp", "rgb24.png"},
      {"rgb32-xbgr.bmp", "rgb24.png"},
      {"rgb32-111110.bmp", "rgb24.png"},
      {"rgb16-231.bmp", "rgb16-231.png"},
      {"rgb16-3103.bmp", "rgb16-3103.png"},
      {"rgba16-4444.bmp", "rgba16-4444.png"},
      {"rgba32-1010102.bmp", "rgba32-1010102.png"},
      {"pal8os2v2.bmp", "pal8.png"},
      {"pal8os2v2-16.bmp", "pal8.png"},
      {"pal8oversizepal.bmp", "pal8.png"},
      {"pal2.bmp", "pal2.png"},
      {"pal8offs.bmp", "pal8.png"},
  };
  for (const auto& [File, Reference] : Cases) {
    SCOPED_TRACE(File);
    std::unique_ptr<Picture> Pic, Ref;
    // Only the suite file's load is asserted not to throw; the reference PNG is assumed to decode.
    ASSERT_NO_THROW(Pic = LoadPictureFile((Corpus / "bmp/bmpsuite/q" / File).string()));
    Ref = LoadPictureFile((Corpus / "bmp/bmpsuite/html" / Reference).string());
    const RasterImage &A = *Pic->Raster(), &B = *Ref->Raster();
    ASSERT_EQ(A.Width, B.Width);
    ASSERT_EQ(A.Height, B.Height);
    // Max is the largest difference of any channel, alpha included, over all pixels that either
    // image shows.
    int Max = 0;
    for (std::size_t I = 0; I < A.Pixels.size(); ++I) {
      // A pixel transparent in both images is skipped, because its colour cannot be seen.
      if ((A.Pixels[I] >> 24) == 0 && (B.Pixels[I] >> 24) == 0) continue;
      for (int Shift = 0; Shift <= 24; Shift += 8)
        Max = std::max(Max, std::abs(static_cast<int>((A.Pixels[I] >> Shift) & 0xFF) -
                                     static_cast<int>((B.Pixels[I] >> Shift) & 0xFF)));
    }
    EXPECT_LE(Max, 2);
  }
}

// ---- icons -------------------------------------------------------------------

struct IconImage {
  // Data holds the entry's bytes exactly as they appear after the directory; Size and Bits fill
  // the directory fields that Icon writes.
  ByteVector Data;
  int Size = 0;  // width and height in the directory
  int Bits = 0;
};

// A square icon bitmap of one colour; mask bits set on the left half.
IconImage BitmapEntry(int Size, int Bits, std::uint32_t Rgb, std::uint8_t Alpha) {
  // Builds the 40-byte header that icon entries use, followed by an optional palette, the colour
  // rows and the AND-mask rows.
  ByteVector B;
  Put32(B, 40);
  Put32(B, Size);
  // The declared height is twice the size because the colour rows and the AND-mask rows are
  // counted together.
  Put32(B, Size * 2);
  Put16(B, 1);
  Put16(B, Bits);
  // These six zero fields complete the 40-byte header after the 16 bytes already written.
  for (int I = 0; I < 6; ++I) Put32(B, 0);
  // 8-bit entries get a full 256-colour table; the Alpha argument is not used for them.
  if (Bits == 8) {  // two colours used: 0 black, 1 the colour
    Put32(B, 0);
    Put32(B, Rgb);
    for (int I = 2; I < 256; ++I) Put32(B, 0);
  }
  for (int Y = 0; Y < Size; ++Y)
    for (int X = 0; X < Size; ++X) {
      // Every 8-bit pixel is index 1, the colour. A 32-bit pixel carries Alpha in its fourth byte.
      // The sizes used (16, 24, 32) keep the rows 4-aligned without padding.
      if (Bits == 8) B.push_back(1);
      else Put32(B, (std::uint32_t{Alpha} << 24) | Rgb);
    }
  // One bit per pixel, padded to 32 bits: Size 24 gives (24 + 31) / 32 * 4 = 4 bytes per mask row.
  const int MaskRow = ((Size + 31) / 32) * 4;
  for (int Y = 0; Y < Size; ++Y)
    for (int I = 0; I < MaskRow; ++I) {
      std::uint8_t Byte = 0;
      for (int Bit = 0; Bit < 8; ++Bit)
        if (I * 8 + Bit < Size / 2) Byte |= 0x80 >> Bit;
      B.push_back(Byte);
    }
  return {B, Size, Bits};
}

// Builds a PNG entry of colour type 6 (8-bit RGBA) in which every pixel is opaque Rgb; the
// directory gives it 32 bits.
IconImage PngEntry(int Size, std::uint32_t Rgb) {
  picturetest::PngSpec S;
  S.Width = S.Height = Size;
  S.ColorType = 6;
  for (int Y = 0; Y < Size; ++Y) {
    ByteVector Row;
    for (int X = 0; X < Size; ++X)
      Row.insert(Row.end(), {std::uint8_t(Rgb >> 16), std::uint8_t(Rgb >> 8), std::uint8_t(Rgb), 255});
    S.Rows.push_back(Row);
  }
  return {picturetest::WritePng(S), Size, 32};
}

// Writes the 6-byte header (reserved 0, type 1, image count), one 16-byte directory entry per
// image, then the images' data in the same order.
ByteVector Icon(const std::vector<IconImage>& Images) {
  ByteVector B;
  Put16(B, 0);
  Put16(B, 1);
  Put16(B, static_cast<std::uint32_t>(Images.size()));
  // The first image starts just past the directory: with two images that is 6 + 32 = 38. Each
  // later offset adds the previous Data size.
  std::uint32_t Offset = static_cast<std::uint32_t>(6 + 16 * Images.size());
  for (const IconImage& I : Images) {
    // Width and height are single bytes, so & 0xFF would store a size of 256 as 0; the sizes here
    // are all below 256.
    B.push_back(static_cast<std::uint8_t>(I.Size & 0xFF));
    B.push_back(static_cast<std::uint8_t>(I.Size & 0xFF));
    // The colour count and the reserved byte are zero.
    B.push_back(0);
    B.push_back(0);
    Put16(B, 1);
    Put16(B, I.Bits);
    Put32(B, static_cast<std::uint32_t>(I.Data.size()));
    Put32(B, Offset);
    Offset += static_cast<std::uint32_t>(I.Data.size());
  }
  for (const IconImage& I : Images) B.insert(B.end(), I.Data.begin(), I.Data.end());
  return B;
}

TEST(IcoReader, ShowsTheLargestEntryWithTheMostColours) {
  struct Case {
    const char* Name;
    std::vector<IconImage> Entries;
    int Size;
    std::uint32_t Left, Right;  // pixels left (masked) and right of the middle
  };
  // Left is pixel (1,1), inside the masked left half; Right is (Size-2, Size-2), outside it. In
  // the third case the 32-pixel 8-bit entry beats the 16-pixel 32-bit one, and having no alpha it
  // takes the mask, so its left pixel is fully transparent.
  const Case Cases[] = {
      {"PNG entry among bitmaps is the largest",
       {BitmapEntry(16, 8, 0x0000FF, 0), PngEntry(48, 0x00FF00), BitmapEntry(32, 32, 0xFF0000, 255)},
       48,
       0xFF00FF00,
       0xFF00FF00},
      {"of equal sizes the 32-bit entry; its alpha, not the mask, decides",
       {BitmapEntry(32, 8, 0x0000FF, 0), BitmapEntry(32, 32, 0xFF0000, 255), BitmapEntry(16, 32, 0x00FF00, 255)},
       32,
       0xFFFF0000,
       0xFFFF0000},
      {"an entry without alpha takes the AND mask",
       {BitmapEntry(16, 32, 0xFF0000, 255), BitmapEntry(32, 8, 0x0000FF, 0)},
       32,
       0x00000000,
       0xFF0000FF},
      {"a 32-bit entry whose fourth bytes are all zero takes the AND mask",
       {BitmapEntry(24, 32, 0xFF0000, 0)},
       24,
       0x00000000,
       0xFFFF0000},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::unique_ptr<Picture> Pic;
    ASSERT_NO_THROW(Pic = DecodePicture("ico", Icon(C.Entries)));
    const RasterImage& Image = *Pic->Raster();
    ASSERT_EQ(Image.Width, C.Size);
    ASSERT_EQ(Image.Height, C.Size);
    // (1,1) lies in the left half and (Size-2, Size-2) in the right half for every size used.
    EXPECT_EQ(Image.At(1, 1), C.Left);
    EXPECT_EQ(Image.At(C.Size - 2, C.Size - 2), C.Right);
  }
}

TEST(IcoReader, BadEntriesAreSkippedOrRefused) {
  IconImage Good = BitmapEntry(16, 32, 0xFF0000, 255);
  IconImage Huge = Good;
  // Bytes 4-5 and 8-9 are the low halves of the header's width and height fields, so both read
  // 65535 while the directory still says 16.
  Huge.Data[4] = Huge.Data[5] = 0xFF;  // header claims 65535 wide
  Huge.Data[8] = Huge.Data[9] = 0xFF;
  // A 64x64 32-bit entry cut to 200 bytes keeps its header but loses almost all its pixels.
  IconImage Cut = BitmapEntry(64, 32, 0x00FF00, 255);
  Cut.Data.resize(200);
  // A broken larger entry gives way to the next one that reads.
  EXPECT_EQ(DecodePicture("ico", Icon({Good, Huge, Cut}))->Width(), 16);
  // Without Good no entry reads, so the icon is refused as a whole; an empty directory is refused
  // too.
  EXPECT_THROW(DecodePicture("ico", Icon({Huge, Cut})), PictureError);
  EXPECT_THROW(DecodePicture("ico", Icon({})), PictureError);
}

}  // namespace
