// Windows metafiles and enhanced metafiles: drawn as vectors at the size they
// are drawn, with their mapping, state, clipping, brushes, text and bitmaps.
#include "Platform/Pictures/RareDecoders.h"
#include "tests/Metafile/RenderSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace platform;
using namespace metafiletest;

namespace {

constexpr std::uint32_t Red = 0xFF0000, Blue = 0x0000FF, Green = 0x00FF00, WhiteRgb = 0xFFFFFF, Black = 0;
// COLORREF (0x00BBGGRR) of an 0xRRGGBB colour.
std::uint32_t Ref(std::uint32_t Rgb) { return ((Rgb & 0xFF) << 16) | (Rgb & 0xFF00) | ((Rgb >> 16) & 0xFF); }

std::unique_ptr<Picture> Wmf(const WmfBuilder& B) {
  auto Bytes = B.Bytes();
  return DecodeWmf(Bytes, {});
}

TEST(Metafile, InkscapeClipArtDrawsItsShapesInBothKinds) {
  // clipart.svg exported by Inkscape: a blue square, a red disc, a green
  // curve and a yellow triangle on white, 200 x 150 pixels.
  for (const char* Name : {"clipart.wmf", "clipart.emf"}) {
    SCOPED_TRACE(Name);
    auto Bytes = ReadFile(Fixture(Name));
    auto P = std::string(Name).ends_with("wmf") ? DecodeWmf(Bytes, {}) : DecodeEmf(Bytes, {});
    EXPECT_NEAR(P->Width(), 200, 1);
    EXPECT_NEAR(P->Height(), 150, 1);
    EXPECT_EQ(P->Raster(), nullptr);
    Surface S = Render(*P, 400, 300);
    EXPECT_TRUE(Near(S.At(100, 80), 0x1E64C8));   // square
    EXPECT_TRUE(Near(S.At(290, 90), 0xE03020));   // disc
    EXPECT_TRUE(Near(S.At(120, 250), 0x20A040));  // curve
    EXPECT_TRUE(Near(S.At(320, 260), 0xF0C020));  // triangle
    EXPECT_TRUE(Near(S.At(250, 200), WhiteRgb));
    EXPECT_TRUE(Near(S.At(20, 60), Black));  // the square's 2-unit outline, 4 pixels here
  }
}

// Pixels on a row that are none of the given colours: edge pixels.
int Blended(const Surface& S, int Y, int X0, int X1, std::initializer_list<std::uint32_t> Pure) {
  int Count = 0;
  for (int X = X0; X < X1; ++X) {
    bool IsPure = false;
    for (std::uint32_t C : Pure) IsPure |= Near(S.At(X, Y), C, 24);
    Count += !IsPure;
  }
  return Count;
}

TEST(Metafile, DrawnSharpAtTwoSizes) {
  auto Bytes = ReadFile(Fixture("clipart.emf"));
  auto P = DecodeEmf(Bytes, {});
  // Across the square's left edge: white, black outline, blue fill. A vector
  // rendering has at most a pixel of blending per edge at any size; a
  // stretched raster would smear each edge over several pixels.
  for (int Scale : {1, 5}) {
    SCOPED_TRACE(Scale);
    Surface S = Render(*P, 200 * Scale, 150 * Scale);
    int Y = 40 * Scale;
    EXPECT_LE(Blended(S, Y, 0, 50 * Scale, {WhiteRgb, Black, 0x1E64C8}), 4);
    // The outline is 2 units wide at every size.
    int Dark = 0;
    for (int X = 0; X < 50 * Scale; ++X) Dark += Near(S.At(X, Y), Black, 60);
    EXPECT_NEAR(Dark, 2 * Scale, 1);
  }
}

TEST(Metafile, PlaceableFrameSetsTheNaturalSize) {
  // 1200 units per inch, 2400 x 1200 units: 2 x 1 inches, 192 x 96 pixels.
  WmfBuilder B(2400, 1200, 1200);
  auto P = Wmf(B.Rectangle(0, 0, 10, 10));
  EXPECT_EQ(P->Width(), 192);
  EXPECT_EQ(P->Height(), 96);
}

TEST(Metafile, WindowMapsOntoTheTarget) {
  // The window (100, 100)-(300, 300) fills the target; a y-down window and a
  // y-up window show the rectangle at the top left and at the bottom left.
  struct Case {
    std::int16_t Y, H;
    int ExpectY;
  } Cases[] = {{100, 200, 20}, {300, -200, 80}};
  for (const Case& C : Cases) {
    WmfBuilder B(200, 200);
    B.Window(100, C.Y, 200, C.H).SolidBrush(Ref(Red)).Select(0).NullPen().Select(1).Rectangle(100, 100, 150, 150);
    Surface S = Render(*Wmf(B), 100, 100);
    EXPECT_TRUE(Near(S.At(10, C.ExpectY), Red)) << C.H;
    EXPECT_TRUE(Near(S.At(60, 50), WhiteRgb)) << C.H;
  }
}

TEST(Metafile, PolyPolygonFillModes) {
  // Two nested squares in the same direction: alternate leaves a hole,
  // winding fills it.
  for (std::uint16_t Mode : {1, 2}) {
    WmfBuilder B(100, 100);
    B.Window(0, 0, 100, 100).SolidBrush(Ref(Blue)).Select(0).NullPen().Select(1).Record(0x0106, {Mode});
    B.Record(0x0538, {2, 4, 4, 0, 0, 100, 0, 100, 100, 0, 100, 30, 30, 70, 30, 70, 70, 30, 70});
    Surface S = Render(*Wmf(B), 100, 100);
    EXPECT_TRUE(Near(S.At(10, 10), Blue));
    EXPECT_TRUE(Near(S.At(50, 50), Mode == 1 ? WhiteRgb : Blue)) << Mode;
  }
}

TEST(Metafile, SaveAndRestoreBringBackBrushAndClip) {
  WmfBuilder B(100, 100);
  B.Window(0, 0, 100, 100).SolidBrush(Ref(Red)).SolidBrush(Ref(Green)).NullPen();
  B.Select(0).Select(2).Record(0x001E, {});    // red brush, save
  B.Select(1).Record(0x0416, {10, 10, 0, 0});  // green, clip to (0,0)-(10,10)
  B.Rectangle(0, 0, 100, 50);                  // green only inside the clip
  B.Record(0x0127, {0xFFFF});                  // restore: red, no clip
  B.Rectangle(0, 50, 100, 100);
  Surface S = Render(*Wmf(B), 100, 100);
  EXPECT_TRUE(Near(S.At(5, 5), Green));
  EXPECT_TRUE(Near(S.At(50, 20), WhiteRgb));
  EXPECT_TRUE(Near(S.At(50, 80), Red));
}

TEST(Metafile, ExcludedClipAndHatchedBrush) {
  WmfBuilder B(80, 80);
  B.Window(0, 0, 80, 80).HatchBrush(Ref(Blue), 4).Select(0).NullPen().Select(1);
  B.Record(0x0415, {60, 60, 20, 20});  // exclude the middle
  B.Rectangle(0, 0, 80, 80);
  Surface S = Render(*Wmf(B), 80, 80);
  int BlueOutside = 0, WhiteOutside = 0, BlueInside = 0;
  for (int Y = 0; Y < 80; ++Y)
    for (int X = 0; X < 80; ++X) {
      bool Inside = X >= 21 && X < 59 && Y >= 21 && Y < 59;
      bool IsBlue = Near(S.At(X, Y), Blue, 200) && !Near(S.At(X, Y), WhiteRgb, 60);
      if (Inside) BlueInside += IsBlue;
      else if (IsBlue) ++BlueOutside;
      else ++WhiteOutside;
    }
  EXPECT_EQ(BlueInside, 0);
  EXPECT_GT(BlueOutside, 300);    // hatch lines ...
  EXPECT_GT(WhiteOutside, 1500);  // ... over the opaque white background
}

TEST(Metafile, StretchedBitmapKeepsItsOrientation) {
  // A 2 x 2 bottom-up 24-bit DIB: bottom row blue, green; top row red, white.
  std::vector<std::uint16_t> Dib = {40, 0, 2, 0, 2, 0, 1, 24, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::vector<std::uint8_t> Pixels = {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0};
  for (std::size_t I = 0; I < Pixels.size(); I += 2)
    Dib.push_back(static_cast<std::uint16_t>(Pixels[I] | (Pixels[I + 1] << 8)));
  std::vector<std::uint16_t> Params = {0x0020, 0x00CC, 0, 2, 2, 0, 0, 100, 100, 0, 0};
  Params.insert(Params.end(), Dib.begin(), Dib.end());
  WmfBuilder B(100, 100);
  B.Window(0, 0, 100, 100).Record(0x0F43, Params);
  Surface S = Render(*Wmf(B), 100, 100);
  EXPECT_TRUE(Near(S.At(20, 20), Red));
  EXPECT_TRUE(Near(S.At(80, 20), WhiteRgb));
  EXPECT_TRUE(Near(S.At(20, 80), Blue));
  EXPECT_TRUE(Near(S.At(80, 80), Green));
}

// Ink columns of a rendered text line.
std::pair<int, int> InkSpan(const Surface& S) {
  int First = S.Width, Last = -1;
  for (int Y = 0; Y < S.Height; ++Y)
    for (int X = 0; X < S.Width; ++X)
      if (!Near(S.At(X, Y), WhiteRgb, 90)) First = std::min(First, X), Last = std::max(Last, X);
  return {First, Last};
}

TEST(Metafile, TextAlignmentAroundTheReferencePoint) {
  // "Lumora" at x = 100 in a -20 unit Arial, transparent background.
  struct Case {
    std::uint16_t Align;
    int MinFirst, MaxLast;
  } Cases[] = {{0, 100, 200}, {2, 0, 100}, {6, 60, 140}};
  for (const Case& C : Cases) {
    WmfBuilder B(200, 60);
    B.Window(0, 0, 200, 60);
    std::vector<std::uint16_t> Font = {static_cast<std::uint16_t>(-20), 0, 0, 0, 400, 0, 0, 0, 0};
    for (std::size_t I = 0; I < 16; ++I) Font.push_back(0);
    Font[9] = 'A' | ('r' << 8), Font[10] = 'i' | ('a' << 8), Font[11] = 'l';
    B.Record(0x02FB, Font).Select(0).Record(0x0102, {1}).Record(0x012E, {C.Align});
    B.Record(0x0521, {6, 'L' | ('u' << 8), 'm' | ('o' << 8), 'r' | ('a' << 8), 30, 100});
    Surface S = Render(*Wmf(B), 200, 60);
    auto [First, Last] = InkSpan(S);
    EXPECT_GE(First, C.MinFirst) << C.Align;
    EXPECT_LE(Last, C.MaxLast) << C.Align;
    EXPECT_GT(Last - First, 40) << C.Align;
  }
}

TEST(Metafile, BrokenAndHostileRecords) {
  // A record running past the end of the file is refused at decoding.
  auto Bytes = WmfBuilder(10, 10).Rectangle(0, 0, 5, 5).Bytes();
  Bytes[22 + 18] = 0xFF;  // first record's size
  Bytes[22 + 19] = 0x7F;
  EXPECT_THROW(DecodeWmf(Bytes, {}), PictureError);
  // Not a metafile, a truncated header, a zero frame.
  std::vector<std::uint8_t> Junk(40, 0x41);
  EXPECT_THROW(DecodeWmf(Junk, {}), PictureError);
  EXPECT_THROW(DecodeWmf(std::span(Bytes).first(25), {}), PictureError);
  EXPECT_THROW(DecodeWmf(WmfBuilder(0, 10).Bytes(), {}), PictureError);
  EXPECT_THROW(DecodeEmf(Junk, {}), PictureError);
  // Counts larger than their record, unknown records and objects that do not
  // exist are skipped; what follows still draws.
  WmfBuilder B(50, 50);
  B.Window(0, 0, 50, 50).Record(0x0324, {30000, 1, 2}).Record(0x0538, {60000, 1}).Record(0x7777, {1, 2, 3});
  B.Select(40).Delete(41).Record(0x0F43, {0x20, 0xCC, 0, 2, 2, 0, 0, 50, 50, 0, 0, 40, 0, 0xFFFF, 0x7FFF});
  B.SolidBrush(Ref(Red)).Select(0).Rectangle(0, 0, 50, 50);
  Surface S = Render(*Wmf(B), 50, 50);
  EXPECT_TRUE(Near(S.At(25, 25), Red));
}

TEST(Metafile, EnhancedMetafileAgreesWithWindowsRendering) {
  // Pillow's Inkscape EMF (a Bezier path under a world transform) against
  // Windows' own rendering at 72 dpi. (Its WMF twin draws beyond its
  // placeable frame; that reference was made from the drawn extent instead,
  // so it is not compared.)
  auto P = DecodeEmf(ReadFile(Corpus("wmf/pillow/drawing.emf")), {});
  Surface Want = LoadPng(Corpus("wmf/pillow/drawing_emf_ref.png"));
  ASSERT_GT(Want.Width, 0);
  Surface Got = Render(*P, Want.Width, Want.Height);
  double Sum = 0;
  for (int Y = 0; Y < Want.Height; ++Y)
    for (int X = 0; X < Want.Width; ++X) Sum += Distance(Got.At(X, Y), Want.At(X, Y)) / 3.0;
  EXPECT_LE(Sum / (Want.Width * Want.Height), 6);
}

TEST(Metafile, MappingModesDrawTheSameDrawing) {
  // libUEMF writes one drawing in the text mode and in 0.1 mm units (y up).
  auto Text = DecodeEmf(ReadFile(Corpus("wmf/libuemf/test_mm_text_ref.emf")), {});
  auto Metric = DecodeEmf(ReadFile(Corpus("wmf/libuemf/test_mm_lometric_ref.emf")), {});
  Surface A = Render(*Text, 280, 198), B = Render(*Metric, 280, 198);
  int Differ = 0, Ink = 0;
  for (int Y = 0; Y < A.Height; ++Y)
    for (int X = 0; X < A.Width; ++X) {
      Differ += Distance(A.At(X, Y), B.At(X, Y)) > 120;
      Ink += Near(A.At(X, Y), Red, 60);
    }
  EXPECT_GT(Ink, 500);
  EXPECT_LT(Differ, A.Width * A.Height / 100);
}

}  // namespace

namespace {

// A minimal EMF: a 100 x 100 pixel reference device of 100 x 100 mm.
struct EmfBuilder {
  std::vector<std::uint8_t> Records;
  void U32(std::vector<std::uint8_t>& B, std::uint32_t V) {
    for (int I = 0; I < 4; ++I) B.push_back(static_cast<std::uint8_t>(V >> (8 * I)));
  }
  EmfBuilder& Record(std::uint32_t Type, std::vector<std::uint32_t> Params) {
    U32(Records, Type);
    U32(Records, static_cast<std::uint32_t>(8 + Params.size() * 4));
    for (std::uint32_t P : Params) U32(Records, P);
    return *this;
  }
  std::vector<std::uint8_t> Bytes() {
    std::vector<std::uint8_t> B;
    std::vector<std::uint32_t> Header = {1,       88, 0, 0, 99, 99, 0, 0,   10000, 10000, 0x464D4520,
                                         0x10000, 0,  0, 4, 0,  0,  0, 100, 100,   100,   100};
    for (std::uint32_t V : Header) U32(B, V);
    B.insert(B.end(), Records.begin(), Records.end());
    Record(14, {0, 0, 20});
    B.insert(B.end(), Records.end() - 20, Records.end());
    return B;
  }
};

TEST(Metafile, EnhancedTextWithGlyphIndicesKeepsOnlyItsBackground) {
  // "WW" in a 40-pixel Arial over a red opaque rectangle; as glyph indices
  // the characters are not drawn, the rectangle is.
  for (std::uint32_t GlyphIndex : {0u, 0x10u}) {
    EmfBuilder E;
    std::vector<std::uint32_t> Font = {1, static_cast<std::uint32_t>(-40), 0, 0, 0, 400, 0, 0, 0, 0};
    Font.resize(8 + 16, 0);  // the face name, 32 UTF-16 units, from offset 40
    Font[8] = 'A' | ('r' << 16), Font[9] = 'i' | ('a' << 16), Font[10] = 'l';
    E.Record(82, Font).Record(37, {1}).Record(25, {Ref(Red)}).Record(22, {0});
    // bounds, graphics mode, scales, reference, count, string offset, options, rectangle, dx offset, string
    E.Record(84, {0, 0, 100, 100, 1, 0, 0, 20, 20, 2, 76, 0x02 | GlyphIndex, 10, 10, 90, 90, 0, 'W' | ('W' << 16)});
    auto P = DecodeEmf(E.Bytes(), {});
    EXPECT_EQ(P->Width(), 378);
    Surface S = Render(*P, 100, 100);
    int Ink = 0;
    for (int Y = 0; Y < 100; ++Y)
      for (int X = 0; X < 100; ++X) Ink += Near(S.At(X, Y), Black, 150);
    EXPECT_TRUE(Near(S.At(12, 85), Red)) << GlyphIndex;
    EXPECT_TRUE(Near(S.At(5, 5), WhiteRgb)) << GlyphIndex;
    if (GlyphIndex) EXPECT_EQ(Ink, 0);
    else EXPECT_GT(Ink, 100);
  }
}

TEST(Metafile, TextAtAnyEscapementDraws) {
  // The escapement of a damaged font may be any 32-bit value; the text is
  // turned by it and its opaque background still drawn.
  for (std::uint32_t Escapement : {0x80000000u, 0x7FFFFFFFu, 900u}) {
    EmfBuilder E;
    std::vector<std::uint32_t> Font = {1, static_cast<std::uint32_t>(-40), 0, Escapement, 0, 400, 0, 0, 0, 0};
    Font.resize(8 + 16, 0);
    Font[8] = 'A' | ('r' << 16), Font[9] = 'i' | ('a' << 16), Font[10] = 'l';
    E.Record(82, Font).Record(37, {1}).Record(25, {Ref(Red)}).Record(22, {0});
    E.Record(84, {0, 0, 100, 100, 1, 0, 0, 50, 50, 2, 76, 0x02, 10, 10, 90, 90, 0, 'W' | ('W' << 16)});
    Surface S = Render(*DecodeEmf(E.Bytes(), {}), 100, 100);
    int Reddish = 0;
    for (int Y = 0; Y < 100; ++Y)
      for (int X = 0; X < 100; ++X) Reddish += Near(S.At(X, Y), Red);
    EXPECT_GT(Reddish, 100) << Escapement;
  }
}

// ---- rules checked on small fixtures (fixtures/make-fixtures.py) -------------

struct InkBox {
  int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1;
  int Width() const { return Right - Left + 1; }
  int Height() const { return Bottom - Top + 1; }
};

InkBox DarkBox(const Surface& S) {
  InkBox B;
  for (int Y = 0; Y < S.Height; ++Y)
    for (int X = 0; X < S.Width; ++X)
      if (!Near(S.At(X, Y), WhiteRgb, 300))
        B.Left = std::min(B.Left, X), B.Top = std::min(B.Top, Y), B.Right = std::max(B.Right, X),
        B.Bottom = std::max(B.Bottom, Y);
  return B;
}

// CREATEFONTINDIRECT words: height, width, escapement, orientation, weight,
// then the flag bytes and the face "Arial".
std::vector<std::uint16_t> FontWords(std::int16_t Height, std::int16_t Escapement) {
  std::vector<std::uint16_t> F = {static_cast<std::uint16_t>(Height),
                                  0,
                                  static_cast<std::uint16_t>(Escapement),
                                  static_cast<std::uint16_t>(Escapement),
                                  400,
                                  0,
                                  0,
                                  0,
                                  0};
  F.resize(9 + 16, 0);
  F[9] = 'A' | ('r' << 8), F[10] = 'i' | ('a' << 8), F[11] = 'l';
  return F;
}

TEST(MetafileText, HeightIsTheCharacterOrTheCellHeightInLogicalUnits) {
  // "H" on its baseline, 1000 logical units drawn at 500 pixels. A character
  // height of 200 is a 100-pixel em; a cell height of 200 holds ascent and
  // descent (1.15 em for this face), so the em is 87 pixels. The cap height
  // of the face is 0.69 em.
  const std::pair<std::int16_t, double> Cases[] = {{-200, 100.0}, {200, 100.0 / 1.149}};
  for (const auto& [Height, Em] : Cases) {
    SCOPED_TRACE(Height);
    WmfBuilder B(1000, 1000);
    B.Window(0, 0, 1000, 1000).Record(0x02FB, FontWords(Height, 0)).Select(0).Record(0x0102, {1});
    B.Record(0x012E, {24}).Record(0x0521, {1, 'H', 600, 400});
    InkBox Box = DarkBox(Render(*Wmf(B), 500, 500));
    EXPECT_NEAR(Box.Height(), 0.69 * Em, 0.05 * Em);
    EXPECT_NEAR(Box.Bottom, 300, 2);  // on the baseline
  }
}

TEST(MetafileText, AFontWidthSetsTheAverageCharacterWidth) {
  // The same "HHHH" without a width (the face's own, about 0.44 em on
  // average for this face) and with twice and half that average.
  auto InkWidth = [](std::int16_t Width) {
    WmfBuilder B(1000, 500);
    auto Font = FontWords(-100, 0);
    Font[1] = static_cast<std::uint16_t>(Width);
    B.Window(0, 0, 1000, 500).Record(0x02FB, Font).Select(0).Record(0x0102, {1});
    B.Record(0x0521, {4, 'H' | ('H' << 8), 'H' | ('H' << 8), 100, 50});
    return DarkBox(Render(*Wmf(B), 1000, 500)).Width();
  };
  const double Natural = InkWidth(0);
  EXPECT_NEAR(InkWidth(88) / Natural, 2.0, 0.25);
  EXPECT_NEAR(InkWidth(22) / Natural, 0.5, 0.1);
}

TEST(MetafileText, StringsAt90And270DegreesTurnAroundTheirAlignment) {
  // "HHHH" centred on its baseline at (250, 250): at 90 degrees it reads
  // upwards with the letters left of the reference point, at 270 downwards
  // with them on its right.
  for (std::int16_t Escapement : {900, 2700}) {
    SCOPED_TRACE(Escapement);
    WmfBuilder B(500, 500);
    B.Window(0, 0, 500, 500).Record(0x02FB, FontWords(-40, Escapement)).Select(0).Record(0x0102, {1});
    B.Record(0x012E, {24 | 6}).Record(0x0521, {4, 'H' | ('H' << 8), 'H' | ('H' << 8), 250, 250});
    InkBox Box = DarkBox(Render(*Wmf(B), 500, 500));
    EXPECT_GT(Box.Height(), 2 * Box.Width());
    EXPECT_NEAR((Box.Top + Box.Bottom) / 2.0, 250, 3);
    if (Escapement == 900) {
      EXPECT_NEAR(Box.Right, 250, 2);
    } else {
      EXPECT_NEAR(Box.Left, 250, 2);
    }
  }
}

std::uint32_t FloatBits(float F) {
  std::uint32_t B;
  std::memcpy(&B, &F, 4);
  return B;
}

TEST(MetafileText, TheWorldTransformTurnsText) {
  // A world transform turning by -90 degrees on the screen and moving the
  // origin to (50, 50): "HHHH" there reads upwards, centred on (50, 50).
  EmfBuilder E;
  E.Record(35, {FloatBits(0), FloatBits(-1), FloatBits(1), FloatBits(0), FloatBits(50), FloatBits(50)});
  std::vector<std::uint32_t> Font = {1, static_cast<std::uint32_t>(-10), 0, 0, 0, 400, 0, 0, 0, 0};
  Font.resize(8 + 16, 0);
  Font[8] = 'A' | ('r' << 16), Font[9] = 'i' | ('a' << 16), Font[10] = 'l';
  E.Record(82, Font).Record(37, {1}).Record(18, {1}).Record(22, {24 | 6});
  E.Record(84, {0, 0, 100, 100, 1, 0, 0, 0, 0, 4, 76, 0, 0, 0, 0, 0, 0, 'H' | ('H' << 16), 'H' | ('H' << 16)});
  InkBox Box = DarkBox(Render(*DecodeEmf(E.Bytes(), {}), 100, 100));
  EXPECT_GT(Box.Height(), 2 * Box.Width());
  EXPECT_NEAR((Box.Top + Box.Bottom) / 2.0, 50, 2);
  EXPECT_NEAR(Box.Right, 50, 2);
}

TEST(MetafileBitmaps, RasterOperationsCombineAsTheDeviceDoes) {
  // Four bands (blue, green, red, grey), each with a blit above and a pattern
  // operation below; the disc of the bitmaps is centred in each upper box.
  auto P = DecodeWmf(ReadFile(Fixture("raster-operations.wmf")), {});
  ASSERT_EQ(P->Width(), 800);
  Surface S = Render(*P, 800, 400);
  const struct {
    int X, Y;
    std::uint32_t Rgb;
    const char* What;
  } Cases[] = {
      {100, 100, Red, "monochrome bitmap: 0 bits in the text colour"},
      {30, 30, 0xFFFF00, "monochrome bitmap: 1 bits in the background colour"},
      {300, 100, 0x00FFFF, "mask blit: the picture inside the mask"},
      {230, 30, Green, "mask blit: the destination outside it"},
      {500, 100, WhiteRgb, "source xor destination"},
      {430, 30, Red, "black source xor destination"},
      {700, 100, Red, "inverted source"},
      {630, 30, WhiteRgb, "inverted black source"},
      {100, 300, 0xFFFF00, "pattern xor destination"},
      {300, 300, 0xFF00FF, "inverted destination"},
      {500, 260, Black, "blackness"},
      {500, 340, WhiteRgb, "whiteness"},
      {700, 300, WhiteRgb, "pattern copy"},
      {10, 10, Blue, "untouched"},
  };
  for (const auto& C : Cases)
    EXPECT_TRUE(Near(S.At(C.X, C.Y), C.Rgb, 10)) << C.What << std::hex << " " << S.At(C.X, C.Y);
}

TEST(MetafileBitmaps, OldMonochromeBlitTakesTheTextAndBackgroundColours) {
  // The device-dependent form of a bit blit: an 8 x 8 monochrome bitmap whose
  // left half is 1 bits, copied onto the whole picture.
  WmfBuilder B(80, 80);
  B.Window(0, 0, 80, 80).Record(0x0209, {WmfBuilder::lo(Ref(Red)), WmfBuilder::hi(Ref(Red))});
  B.Record(0x0201, {WmfBuilder::lo(Ref(0xFFFF00)), WmfBuilder::hi(Ref(0xFFFF00))});
  std::vector<std::uint16_t> Blit = {0x0020, 0x00CC, 0, 0, 8, 8, 0, 0, 0, 8, 8, 2, 0x0101};
  for (int Row = 0; Row < 8; ++Row) Blit.push_back(0x00F0);
  B.Record(0x0922, Blit);
  // Drawn into 80 x 80 pixels, the 8 logical units become 8 pixels.
  Surface S = Render(*Wmf(B), 80, 80);
  EXPECT_TRUE(Near(S.At(2, 4), 0xFFFF00));
  EXPECT_TRUE(Near(S.At(6, 4), Red));
  EXPECT_TRUE(Near(S.At(40, 40), WhiteRgb));
}

TEST(MetafileBitmaps, DibPatternBrushesFillWithTheirPattern) {
  // Left: a red and white checker in RGB colours; right: stripes whose table
  // holds palette indices 4 (dark blue) and 13 (red) of the default palette.
  auto P = DecodeWmf(ReadFile(Fixture("dib-pattern-brush.wmf")), {});
  Surface S = Render(*P, 400, 200);
  auto Count = [&](int X0, int X1, std::uint32_t Rgb) {
    int N = 0;
    for (int Y = 20; Y < 180; ++Y)
      for (int X = X0; X < X1; ++X) N += Near(S.At(X, Y), Rgb, 10);
    return N;
  };
  const int Area = 160 * 160;
  EXPECT_NEAR(Count(20, 180, Red), Area / 2, Area / 10);
  EXPECT_NEAR(Count(20, 180, WhiteRgb), Area / 2, Area / 10);
  EXPECT_NEAR(Count(220, 380, 0x000080), Area / 2, Area / 10);
  EXPECT_NEAR(Count(220, 380, Red), Area / 2, Area / 10);
}

TEST(MetafileBitmaps, EnhancedMonochromeAndPaletteIndexBrushes) {
  // An 8 x 8 1-bit bitmap, the left half 1 bits, as a monochrome brush (in
  // the text and background colours of the moment) and as a DIB brush whose
  // table holds palette indices 4 (dark blue) and 13 (red).
  const std::vector<std::uint32_t> Header = {40, 8, 8, 1 | (1u << 16), 0, 0, 0, 0, 2, 0};
  struct Case {
    std::uint32_t Type, Usage;
    std::vector<std::uint32_t> Table;  // padded to whole words
    std::uint32_t TableBytes;
    std::uint32_t First, Second;  // 0xRRGGBB expected
  } Cases[] = {
      {93, 0, {0x000000, 0xFFFFFF}, 8, 0xFFFF00, Red},
      {94, 1, {4 | (13u << 16), 0}, 4, 0x000080, Red},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Type);
    std::vector<std::uint32_t> Brush = {1, C.Usage, 32, 40 + C.TableBytes, 80, 32};
    Brush.insert(Brush.end(), Header.begin(), Header.end());
    Brush.insert(Brush.end(), C.Table.begin(), C.Table.end());
    for (int Row = 0; Row < 8; ++Row) Brush.push_back(0xF0);
    EmfBuilder E;
    E.Record(C.Type, Brush).Record(37, {1}).Record(24, {Ref(Red)}).Record(25, {Ref(0xFFFF00)});
    E.Record(43, {0, 0, 100, 100});
    Surface S = Render(*DecodeEmf(E.Bytes(), {}), 100, 100);
    int First = 0, Second = 0;
    for (int Y = 5; Y < 95; ++Y)
      for (int X = 5; X < 95; ++X) First += Near(S.At(X, Y), C.First, 10), Second += Near(S.At(X, Y), C.Second, 10);
    EXPECT_GT(First, 2000);
    EXPECT_GT(Second, 2000);
  }
}

TEST(MetafileBitmaps, AlphaBlendWithBitFieldsKeepsItsAlpha) {
  // A document icon blended from a 32-bit bit-field bitmap whose fourth byte
  // is alpha: its transparent corners show the white below, not black.
  auto P = DecodeEmf(ReadFile(Corpus("wmf/poi/SimpleEMF_windows.emf")), {});
  Surface S = Render(*P, 240, 179);  // the frame's device size: 1:1
  EXPECT_TRUE(Near(S.At(82, 4), WhiteRgb)) << std::hex << S.At(82, 4);
  EXPECT_TRUE(Near(S.At(157, 80), WhiteRgb)) << std::hex << S.At(157, 80);
  int Red = 0;  // the icon's red label
  for (int Y = 2; Y < 82; ++Y)
    for (int X = 80; X < 160; ++X) Red += Near(S.At(X, Y), 0xC02020, 90);
  EXPECT_GT(Red, 100);
}

TEST(MetafileExtent, WithoutWindowOrBoxTheRecordsDecide) {
  // A pattern blit (100, 50)-(400, 150), a stretched bitmap (100, 150)-(400, 250)
  // and text below; once without a placeable header, once with a box of no size.
  for (const char* Name : {"records-extent.wmf", "zero-box.wmf"}) {
    SCOPED_TRACE(Name);
    auto P = DecodeWmf(ReadFile(Fixture(Name)), {});
    ASSERT_EQ(P->Width(), 300);
    ASSERT_EQ(P->Height(), 250);
    Surface S = Render(*P, 300, 250);
    EXPECT_TRUE(Near(S.At(150, 40), Green));
    EXPECT_TRUE(Near(S.At(50, 150), Blue));
    EXPECT_TRUE(Near(S.At(250, 150), Red));
  }
  // Only a line of text, without a header.
  auto P = DecodeWmf(ReadFile(Fixture("text-only.wmf")), {});
  EXPECT_GT(P->Width(), P->Height());
  InkBox Box = DarkBox(Render(*P, P->Width(), P->Height()));
  EXPECT_GT(Box.Height(), P->Height() / 2);
  EXPECT_GT(Box.Top, 0) << "the text is not cut";
  EXPECT_LT(Box.Bottom, P->Height() - 1);
}

}  // namespace
