// Windows metafiles (WMF), with or without the placeable header. Decoding
// checks the header and walks the record chain once; drawing replays the
// records onto a GdiCanvas whose window maps onto the target rectangle, the
// way a program plays a metafile into a rectangle of its own.
#include "Platform/Core/ByteReader.h"
#include "Platform/Pictures/Metafile/MetafileCanvas.h"
#include "Platform/Pictures/Metafile/MetafilePicture.h"
#include "Platform/Pictures/Metafile/MetafileText.h"
#include "Platform/Pictures/RareDecoders.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace platform {

namespace {

using namespace metafile;

constexpr std::uint32_t PlaceableKey = 0x9AC6CDD7;

// Frame and UnitsPerInch come from the placeable header when it has a usable box, otherwise from
// the first window records or the drawn bounds. FirstRecord is the byte offset just past the
// 18-byte metafile header.
struct WmfLayout {
  std::size_t FirstRecord = 0;
  RectD Frame;  // logical units
  double UnitsPerInch = 96;
};

class WmfCanvas final : public GdiCanvas {
public:
  // X, Y, W and H are the target rectangle in Cairo user space. They are kept so that the
  // logical-to-target matrix can be rebuilt from whatever window the records have set by then.
  WmfCanvas(cairo_t* Cr, double X, double Y, double W, double H)
      : GdiCanvas(Cr, X, Y, W, H), X_(X), Y_(Y), W_(W), H_(H) {}
  // Maps the current window onto the target rectangle. For example, with origin (0,0), extent
  // (1000,500) and target (10,20,200,100), Sx = 0.2 and Sy = 0.2, so logical (500,250) lands at
  // (110,70). A zero extent is treated as 1 so that the division stays finite.
  cairo_matrix_t LogicalToTarget() const override {
    const DcState& D = const_cast<WmfCanvas*>(this)->Dc();
    double Ex = D.WindowExt.X == 0 ? 1 : D.WindowExt.X, Ey = D.WindowExt.Y == 0 ? 1 : D.WindowExt.Y;
    double Sx = W_ / Ex, Sy = H_ / Ey;
    cairo_matrix_t M;
    cairo_matrix_init(&M, Sx, 0, 0, Sy, X_ - D.WindowOrg.X * Sx, Y_ - D.WindowOrg.Y * Sy);
    return M;
  }

private:
  double X_, Y_, W_, H_;
};

// Keeps the low 24 colour bits, dropping the top byte of the stored colour value.
std::uint32_t Rgb(std::uint32_t ColorRef) { return ColorRef & 0xFFFFFF; }

// A region record: scans of left/right pairs, or its bounding box when the
// scans do not fit the record.
Region ReadRegion(const ByteReader& R) {
  // Each scan holds a count of x values, top and bottom, the x values, and a trailing word, hence
  // the +2. For example, Count 4 with x = 0,10,20,30 yields the rectangles [0,10] and [20,30]
  // across Top..Bottom. If there are no scans, or any scan runs past the record, only a non-empty
  // box is used; an empty box leaves the region empty.
  Region Out;
  RectD Box{double(R.I16(20)), double(R.I16(22)), double(R.I16(24)), double(R.I16(26))};
  std::uint16_t Scans = R.U16(16);
  std::size_t At = 28;
  std::vector<RectD> Rects;
  bool Ok = true;
  for (std::uint16_t S = 0; S < Scans && Ok; ++S) {
    if (!R.Has(At, 6)) {
      Ok = false;
      break;
    }
    std::uint16_t Count = R.U16(At);
    double Top = R.I16(At + 2), Bottom = R.I16(At + 4);
    At += 6;
    if (!R.Has(At, std::size_t{Count} * 2 + 2)) {
      Ok = false;
      break;
    }
    for (std::uint16_t I = 0; I + 1 < Count; I += 2)
      Rects.push_back({double(R.I16(At + I * 2)), Top, double(R.I16(At + I * 2 + 2)), Bottom});
    At += std::size_t{Count} * 2 + 2;
  }
  if (Ok && Scans > 0) Out.Rects = std::move(Rects);
  else if (Box.Right > Box.Left && Box.Bottom > Box.Top) Out.Rects.push_back(Box);
  return Out;
}

// Old-style (device-dependent) pattern brushes: only monochrome ones are
// understood; 0 bits take the text colour, 1 bits the background.
Brush ReadBitmap16Brush(const ByteReader& R) {
  // This fallback (first field Style 0, colour 0x808080, no pattern) is what the caller stores for
  // any bitmap it cannot read. The object table therefore still gains an entry at the index the
  // metafile expects.
  Brush B{0, 0x808080, 0, nullptr};
  int Width = R.I16(8), Height = R.I16(10), RowBytes = R.I16(12);
  // Planes and bits per pixel must both be 1, the size at most 64×64, and each row must hold Width
  // bits. All rows, starting at offset 20, must lie inside the record.
  if (R.U8(14) != 1 || R.U8(15) != 1 || Width <= 0 || Height <= 0 || Width > 64 || Height > 64 ||
      RowBytes * 8 < Width || !R.Has(20, std::size_t(RowBytes) * Height))
    return B;
  SurfacePtr S = MakeSurface(Width, Height);
  if (!S) return B;
  cairo_surface_flush(S.get());
  auto* P = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(S.get()));
  int Stride = cairo_image_surface_get_stride(S.get()) / 4;
  // Bits are read most significant first: for X = 9 the byte is X/8 = 1 and the shift is 7 − 9%8 =
  // 6. Both colours are opaque, so the surface is already premultiplied.
  for (int Y = 0; Y < Height; ++Y)
    for (int X = 0; X < Width; ++X)
      P[Y * Stride + X] = ((R.U8(20 + Y * RowBytes + X / 8) >> (7 - X % 8)) & 1) ? 0xFFFFFFFFu : 0xFF000000u;
  cairo_surface_mark_dirty(S.get());
  B.Style = 3;
  B.Monochrome = true;
  // Ownership moves from the SurfacePtr into a shared_ptr that destroys the surface with Cairo, so
  // brush copies can share the pattern.
  B.Pattern = std::shared_ptr<cairo_surface_t>(S.release(), cairo_surface_destroy);
  return B;
}

// A device-dependent bitmap as the old blit records carry it: only
// monochrome ones can be read without the recording device; their 1 bits are
// white and 0 bits black, which the blit turns into the background and text
// colours.
std::optional<Dib> ReadBitmap16(const ByteReader& R, std::size_t At) {
  // The fields are relative to At: width at +2, height at +4, bytes per row at +6, planes and bits
  // per pixel at +8 and +9, and the rows from +10. Up to 4096 pixels per side are accepted here,
  // against 64 for brushes.
  const int Width = R.I16(At + 2), Height = R.I16(At + 4), RowBytes = R.I16(At + 6);
  if (R.U8(At + 8) != 1 || R.U8(At + 9) != 1 || Width <= 0 || Height <= 0 || Width > 4096 || Height > 4096 ||
      RowBytes * 8 < Width || !R.Has(At + 10, std::size_t(RowBytes) * Height))
    return std::nullopt;
  Dib Out;
  Out.Width = Width;
  Out.Height = Height;
  Out.BottomUp = false;
  Out.BitCount = 1;
  // Index 0 is black and index 1 is white, matching the pixels written below, so a blit can tell
  // the two kinds of bits apart.
  Out.Palette = {0xFF000000u, 0xFFFFFFFFu};
  Out.Surface = MakeSurface(Width, Height);
  if (!Out.Surface) return std::nullopt;
  cairo_surface_flush(Out.Surface.get());
  auto* P = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(Out.Surface.get()));
  const int Stride = cairo_image_surface_get_stride(Out.Surface.get()) / 4;
  const auto Bits = R.Sub(At + 10, std::size_t(RowBytes) * Height);
  for (int Y = 0; Y < Height; ++Y)
    for (int X = 0; X < Width; ++X)
      P[Y * Stride + X] = ((Bits[std::size_t(Y) * RowBytes + X / 8] >> (7 - X % 8)) & 1) ? 0xFFFFFFFFu : 0xFF000000u;
  cairo_surface_mark_dirty(Out.Surface.get());
  return Out;
}

// A missing or unreadable bitmap gives the same grey style-0 fallback as ReadBitmap16Brush. A
// readable one becomes a style-5 brush that owns the bitmap's surface.
Brush PatternBrush(std::optional<Dib> Bitmap) {
  if (!Bitmap) return Brush{0, 0x808080, 0, nullptr};
  return Brush{5, 0, 0, std::shared_ptr<cairo_surface_t>(Bitmap->Surface.release(), cairo_surface_destroy)};
}

// Source rectangle of a StretchDIBits-style call: y counts from the bottom
// of a bottom-up bitmap.
RectD DibSource(const Dib& D, double X, double Y, double W, double H) {
  // For example, with Height 100, Y 10 and H 30, the source rows become 60..90 counted from the
  // top of the stored surface.
  if (D.BottomUp) Y = D.Height - (Y + H);
  return {X, Y, X + W, Y + H};
}

class WmfPlayer {
public:
  WmfPlayer(std::span<const std::uint8_t> Bytes, const WmfLayout& Layout, WmfCanvas& Canvas)
      : Bytes_(Bytes), Layout_(Layout), C_(Canvas) {}

  // The window is first set from the layout frame, so a metafile that never sets its own window
  // still fills the target. Records that set a window later override it.
  void Play() {
    DcState& D = C_.Dc();
    D.WindowOrg = {Layout_.Frame.Left, Layout_.Frame.Top};
    D.WindowExt = {Layout_.Frame.Right - Layout_.Frame.Left, Layout_.Frame.Bottom - Layout_.Frame.Top};
    ByteReader All(Bytes_);
    std::size_t At = Layout_.FirstRecord;
    while (All.Has(At, 6)) {
      // The record size is stored in 16-bit words. It is widened to 64 bits before doubling so
      // that a huge count cannot wrap around.
      std::uint64_t Size = std::uint64_t{All.U32(At)} * 2;
      std::uint16_t Function = All.U16(At + 4);
      // Has(At, 6) guarantees At ≤ size, so the subtraction cannot underflow. A function of 0 is
      // the end record. Decoding has already rejected bad sizes, so this break only guards replay.
      if (Size < 6 || Size > Bytes_.size() - At || Function == 0) break;
      try {
        Record(ByteReader(All.Sub(At, static_cast<std::size_t>(Size))), Function);
      } catch (const ShortData&) {
        // A record shorter than its contents is skipped.
      }
      At += static_cast<std::size_t>(Size);
    }
  }

private:
  // The record stores y first and x in the following word.
  PointD Pt(const ByteReader& R, std::size_t YOffset) { return {double(R.I16(YOffset + 2)), double(R.I16(YOffset))}; }
  RectD Box(const ByteReader& R, std::size_t Offset) {  // bottom, right, top, left
    return {double(R.I16(Offset + 6)), double(R.I16(Offset + 4)), double(R.I16(Offset + 2)), double(R.I16(Offset))};
  }
  // The whole range is requested before the vector is sized, so a count larger than the record
  // fails up front instead of partway through.
  std::vector<PointD> Points(const ByteReader& R, std::size_t Offset, std::size_t Count) {
    R.Sub(Offset, Count * 4);
    std::vector<PointD> P(Count);
    for (std::size_t I = 0; I < Count; ++I) P[I] = {double(R.I16(Offset + I * 4)), double(R.I16(Offset + I * 4 + 2))};
    return P;
  }
  // Objects are appended in record order. Later records refer to them through the canvas's object
  // indices.
  void Store(GdiObject Object) { C_.AddObject(std::move(Object)); }
  const Region* RegionAt(std::uint16_t Index) {
    const GdiObject* O = C_.FindObject(Index);
    return O ? std::get_if<Region>(O) : nullptr;
  }
  const Brush* BrushAt(std::uint16_t Index) {
    const GdiObject* O = C_.FindObject(Index);
    return O ? std::get_if<Brush>(O) : nullptr;
  }

  void Text(PointD At, std::span<const std::uint8_t> String, std::vector<double> Dx, std::uint32_t Options,
            const RectD* Rect) {
    auto Units = DecodeAnsiText(String, C_.Dc().CurrentFont.CharSet);
    // Double-byte character sets carry one advance per byte; the advance of
    // a trail byte belongs to its character.
    C_.Text(At, Units, Dx, Options, Rect);
  }

  void Blit(const ByteReader& R, RectD Dest, RectD Src, std::size_t DibOffset, std::uint32_t Rop, bool FromBottom) {
    auto Bitmap = DecodePackedDib(R.From(DibOffset));
    if (!Bitmap) return;
    if (FromBottom) Src = DibSource(*Bitmap, Src.Left, Src.Top, Src.Right - Src.Left, Src.Bottom - Src.Top);
    C_.StretchBitmap(Dest, Src, *Bitmap, Rop);
  }

  void Record(const ByteReader& R, std::uint16_t Function) {
    DcState& D = C_.Dc();
    // Several blit records have the same function with or without a bitmap. Their length in words
    // tells the two forms apart.
    std::size_t Words = R.Size() / 2;
    switch (Function) {
      case 0x0102: D.BkMode = R.U16(6); break;
      case 0x0103: D.MapMode = R.U16(6); break;
      case 0x0104: D.Rop2 = R.U16(6); break;
      case 0x0106: D.FillMode = R.U16(6); break;
      case 0x0108: D.CharExtra = R.I16(6); break;
      case 0x012E: D.TextAlign = R.U16(6); break;
      case 0x0201: D.BkColor = Rgb(R.U32(6)); break;
      case 0x0209: D.TextColor = Rgb(R.U32(6)); break;
      case 0x020B: D.WindowOrg = Pt(R, 6); break;
      // A zero extent is ignored, so later scaling and the target mapping keep a non-zero divisor.
      case 0x020C: {
        PointD E = Pt(R, 6);
        if (E.X != 0 && E.Y != 0) D.WindowExt = E;
        break;
      }
      // Offsets the current window origin by the stored x and y.
      case 0x020F: {
        PointD O = Pt(R, 6);
        D.WindowOrg.X += O.X;
        D.WindowOrg.Y += O.Y;
        break;
      }
      // Each extent is multiplied by its numerator and divided by its denominator. For example,
      // extent 1000 with 2/1 becomes 2000, which halves the drawing scale. Any zero term leaves
      // the window as it is.
      case 0x0410: {
        double YDen = R.I16(6), YNum = R.I16(8), XDen = R.I16(10), XNum = R.I16(12);
        if (XDen != 0 && YDen != 0 && XNum != 0 && YNum != 0) {
          D.WindowExt.X = D.WindowExt.X * XNum / XDen;
          D.WindowExt.Y = D.WindowExt.Y * YNum / YDen;
        }
        break;
      }
      // Viewport records are left to the player of the metafile: the target
      // rectangle is the viewport.
      case 0x001E: C_.SaveDc(); break;
      // The signed argument is passed through unchanged to the canvas.
      case 0x0127: C_.RestoreDc(R.I16(6)); break;
      case 0x0214: C_.MoveTo(Pt(R, 6)); break;
      case 0x0213: C_.LineTo(Pt(R, 6)); break;
      case 0x0324:
      case 0x0325: {
        std::uint16_t Count = R.U16(6);
        auto P = Points(R, 8, Count);
        if (Function == 0x0324) C_.Polygon(P);
        else C_.Polyline(P, false);
        break;
      }
      // A count per polygon comes first, then all the points of all polygons in one run. Total is
      // the sum of the counts.
      case 0x0538: {
        std::uint16_t Polys = R.U16(6);
        std::vector<std::uint32_t> Counts(Polys);
        std::size_t Total = 0;
        for (std::uint16_t I = 0; I < Polys; ++I) Total += Counts[I] = R.U16(8 + I * 2);
        C_.PolyPolygon(Points(R, 8 + std::size_t{Polys} * 2, Total), Counts);
        break;
      }
      case 0x041B: C_.Rectangle(Box(R, 6)); break;
      case 0x0418: C_.Ellipse(Box(R, 6)); break;
      // The two corner sizes come before the box in the record: the word at 8 is passed first,
      // then the one at 6.
      case 0x061C: C_.RoundRect(Box(R, 10), R.I16(8), R.I16(6)); break;
      case 0x0817:
      case 0x081A:
      case 0x0830: {
        ArcKind Kind = Function == 0x0817 ? ArcKind::Arc : Function == 0x081A ? ArcKind::Pie : ArcKind::Chord;
        // The two points are stored in reverse: the one at offset 10 is passed first, then the one
        // at 6.
        C_.Arc(Kind, Box(R, 14), Pt(R, 10), Pt(R, 6));
        break;
      }
      case 0x041F: C_.SetPixel(Pt(R, 10), Rgb(R.U32(6))); break;
      // The raster op is at 6, then height and width, then the corner at 14 (y) and 16 (x).
      case 0x061D: {
        double H = R.I16(10), W = R.I16(12);
        PointD P = Pt(R, 14);
        C_.PatBlt({P.X, P.Y, P.X + W, P.Y + H}, R.U32(6));
        break;
      }
      case 0x0521: {
        std::uint16_t Count = R.U16(6);
        // The string is padded to an even length. For example, Count 5 gives After = 8 + 6 = 14,
        // with y at 14 and x at 16.
        std::size_t After = 8 + ((std::size_t{Count} + 1) & ~std::size_t{1});
        Text(Pt(R, After), R.Sub(8, Count), {}, 0, nullptr);
        break;
      }
      case 0x0A32: {
        PointD P = Pt(R, 6);
        std::uint16_t Count = R.U16(10), Options = R.U16(12);
        std::size_t At = 14;
        RectD Rect;
        // Either option bit 0x02 or 0x04 means a left, top, right, bottom rectangle follows the
        // options, which moves the string from 14 to 22.
        bool HasRect = (Options & 0x06) != 0;
        if (HasRect) {
          Rect = {double(R.I16(14)), double(R.I16(16)), double(R.I16(18)), double(R.I16(20))};
          At = 22;
        }
        auto String = R.Sub(At, Count);
        // The advances follow the padded string and are used only when all Count of them are
        // present; otherwise Dx stays empty.
        At += (std::size_t{Count} + 1) & ~std::size_t{1};
        std::vector<double> Dx;
        if (R.Has(At, std::size_t{Count} * 2))
          for (std::uint16_t I = 0; I < Count; ++I) Dx.push_back(R.I16(At + I * 2));
        Text(P, String, std::move(Dx), Options, HasRect ? &Rect : nullptr);
        break;
      }
      case 0x02FA: {
        Pen P;
        P.Style = R.U16(6);
        // Width is stored as a signed value and its magnitude is used. The colour is read from
        // offset 12.
        P.Width = std::abs(R.I16(8));
        P.Color = Rgb(R.U32(12));
        Store(P);
        break;
      }
      case 0x02FC: Store(Brush{R.U16(6), Rgb(R.U32(8)), R.U16(12), nullptr}); break;
      case 0x02FB: {
        Font F;
        F.Height = R.I16(6);
        F.Width = R.I16(8);
        F.Escapement = R.I16(10);
        F.Weight = R.I16(14);
        F.Italic = R.U8(16) != 0;
        F.Underline = R.U8(17) != 0;
        F.StrikeOut = R.U8(18) != 0;
        F.CharSet = R.U8(19);
        std::size_t End = 24;
        while (End < 56 && R.Has(End, 1) && R.U8(End) != 0) ++End;
        for (const std::string& Unit : DecodeAnsiText(R.Sub(24, End - 24), 0)) F.Face += Unit;
        Store(F);
        break;
      }
      case 0x0142: {
        // The colour table holds RGB values, or palette indices (usage 1).
        const auto Packed = R.From(10);
        // The usage word at 8 selects the colour table kind, and the packed bitmap starts at 10.
        Store(PatternBrush(R.U16(8) == 1 ? DecodePackedDibWithPaletteIndices(Packed) : DecodePackedDib(Packed)));
        break;
      }
      case 0x01F9: Store(ReadBitmap16Brush(R)); break;
      case 0x00F7: Store(Palette{}); break;
      case 0x06FF: Store(ReadRegion(R)); break;
      case 0x012D: {
        const GdiObject* O = C_.FindObject(R.U16(6));
        if (!O) break;
        // A region picked this way replaces the clip instead of being selected like a pen, brush
        // or font.
        if (auto* Rg = std::get_if<Region>(O)) C_.ClipRects(Rg->Rects, ClipCopy, true);
        else C_.SelectObject(*O);
        break;
      }
      case 0x01F0: C_.DeleteObject(R.U16(6)); break;
      case 0x012C: {
        // An index that is not a region, including a deleted one, clears the clip.
        if (const Region* Rg = RegionAt(R.U16(6))) C_.ClipRects(Rg->Rects, ClipCopy, true);
        else C_.ResetClip();
        break;
      }
      case 0x0416: C_.IntersectClip(Box(R, 6)); break;
      case 0x0415: C_.ExcludeClip(Box(R, 6)); break;
      case 0x0228: {
        const Region* Rg = RegionAt(R.U16(6));
        const Brush* B = BrushAt(R.U16(8));
        // Nothing is drawn unless both indices name objects of the right kind.
        if (Rg && B) C_.FillRegion(Rg->Rects, *B, true);
        break;
      }
      case 0x012B:
        if (const Region* Rg = RegionAt(R.U16(6))) C_.FillRegion(Rg->Rects, D.CurrentBrush, true);
        break;
      case 0x0429: {
        const Region* Rg = RegionAt(R.U16(6));
        const Brush* B = BrushAt(R.U16(8));
        // The frame sizes are stored height first: the word at 12 is passed before the one at 10.
        if (Rg && B) C_.FrameRegion(Rg->Rects, *B, R.I16(12), R.I16(10), true);
        break;
      }
      case 0x0F43: {  // StretchDIBits
        double SrcH = R.I16(12), SrcW = R.I16(14), SrcY = R.I16(16), SrcX = R.I16(18);
        double DstH = R.I16(20), DstW = R.I16(22), DstY = R.I16(24), DstX = R.I16(26);
        // The raster op is at 6, the source and destination fields follow from 12, and the packed
        // bitmap starts at 28. FromBottom flips the source y for bottom-up bitmaps.
        Blit(R, {DstX, DstY, DstX + DstW, DstY + DstH}, {SrcX, SrcY, SrcX + SrcW, SrcY + SrcH}, 28, R.U32(6), true);
        break;
      }
      case 0x0B41: {  // StretchBlt from a bitmap, or a pattern fill without one
        std::uint32_t Rop = R.U32(6);
        // Without a bitmap the record is 14 words long and its destination fields start at 20
        // instead of 18.
        if (Words == 14) {
          double H = R.I16(20), W = R.I16(22), Y = R.I16(24), X = R.I16(26);
          C_.PatBlt({X, Y, X + W, Y + H}, Rop);
        } else {
          double SrcH = R.I16(10), SrcW = R.I16(12), SrcY = R.I16(14), SrcX = R.I16(16);
          double DstH = R.I16(18), DstW = R.I16(20), DstY = R.I16(22), DstX = R.I16(24);
          Blit(R, {DstX, DstY, DstX + DstW, DstY + DstH}, {SrcX, SrcY, SrcX + SrcW, SrcY + SrcH}, 26, Rop, false);
        }
        break;
      }
      case 0x0940: {  // BitBlt
        std::uint32_t Rop = R.U32(6);
        // A 12-word record carries no bitmap. Source and destination share one size, given by W
        // and H.
        if (Words == 12) {
          double H = R.I16(16), W = R.I16(18), Y = R.I16(20), X = R.I16(22);
          C_.PatBlt({X, Y, X + W, Y + H}, Rop);
        } else {
          double SrcY = R.I16(10), SrcX = R.I16(12), H = R.I16(14), W = R.I16(16), Y = R.I16(18), X = R.I16(20);
          Blit(R, {X, Y, X + W, Y + H}, {SrcX, SrcY, SrcX + W, SrcY + H}, 22, Rop, false);
        }
        break;
      }
      case 0x0B23:  // device-dependent blits: a pattern, or a monochrome bitmap
        // The 15-word form is a pattern blit. Otherwise the monochrome bitmap at 26 is used, and a
        // bitmap it cannot read draws nothing.
        if (Words == 15) {
          double H = R.I16(20), W = R.I16(22), Y = R.I16(24), X = R.I16(26);
          C_.PatBlt({X, Y, X + W, Y + H}, R.U32(6));
        } else if (auto Bitmap = ReadBitmap16(R, 26)) {
          double SrcH = R.I16(10), SrcW = R.I16(12), SrcY = R.I16(14), SrcX = R.I16(16);
          double DstH = R.I16(18), DstW = R.I16(20), DstY = R.I16(22), DstX = R.I16(24);
          C_.StretchBitmap({DstX, DstY, DstX + DstW, DstY + DstH}, {SrcX, SrcY, SrcX + SrcW, SrcY + SrcH}, *Bitmap,
                           R.U32(6));
        }
        break;
      case 0x0922:
        if (Words == 12) {
          double H = R.I16(16), W = R.I16(18), Y = R.I16(20), X = R.I16(22);
          C_.PatBlt({X, Y, X + W, Y + H}, R.U32(6));
        } else if (auto Bitmap = ReadBitmap16(R, 22)) {
          double SrcY = R.I16(10), SrcX = R.I16(12), H = R.I16(14), W = R.I16(16), Y = R.I16(18), X = R.I16(20);
          C_.StretchBitmap({X, Y, X + W, Y + H}, {SrcX, SrcY, SrcX + W, SrcY + H}, *Bitmap, R.U32(6));
        }
        break;
      case 0x0D33: {  // SetDIBitsToDevice
        double H = R.I16(16), W = R.I16(18), SrcY = R.I16(12), SrcX = R.I16(14), Y = R.I16(20), X = R.I16(22);
        // This record carries no raster op of its own, so a fixed code is passed. The source size
        // equals the destination size.
        Blit(R, {X, Y, X + W, Y + H}, {SrcX, SrcY, SrcX + W, SrcY + H}, 24, 0x00CC0020, true);
        break;
      }
      default: break;  // palettes, escapes and unknown records draw nothing
    }
  }

  std::span<const std::uint8_t> Bytes_;
  const WmfLayout& Layout_;
  WmfCanvas& C_;
};

void PlayWmf(std::span<const std::uint8_t> Bytes, const WmfLayout& Layout, cairo_t* Target, double X, double Y,
             double W, double H, double PixelScale) {
  // The canvas lives only for this call, so replays share no device context state.
  WmfCanvas Canvas(Target, X, Y, W, H);
  Canvas.PixelScale = PixelScale;
  WmfPlayer(Bytes, Layout, Canvas).Play();
}

// The extent of what a metafile without a placeable header or window draws.
void Include(RectD& Box, bool& Any, double X, double Y) {
  // The first point starts the box, so the box never includes a point that was not drawn.
  if (!Any) {
    Box = {X, Y, X, Y};
    Any = true;
  }
  Box.Left = std::min(Box.Left, X);
  Box.Top = std::min(Box.Top, Y);
  Box.Right = std::max(Box.Right, X);
  Box.Bottom = std::max(Box.Bottom, Y);
}

// For example, 1440 units at 1440 per inch gives 96 pixels. The result is clamped to at least 1
// and at most MaxPictureSide.
std::int32_t Pixels(double Units, double UnitsPerInch) {
  double Px = std::round(std::fabs(Units) * 96 / UnitsPerInch);
  return static_cast<std::int32_t>(std::clamp(Px, 1.0, double(MaxPictureSide)));
}

}  // namespace

std::unique_ptr<Picture> DecodeWmf(std::span<const std::uint8_t> Bytes, const DecodeHints&) {
  try {
    ByteReader R(Bytes);
    WmfLayout Layout;
    // The placeable header is 22 bytes. Its box is at 6..12 and its units per inch at 14, where 0
    // is read as 1440.
    bool Placeable = R.Has(0, 4) && R.U32(0) == PlaceableKey;
    std::size_t Header = Placeable ? 22 : 0;
    if (Placeable) {
      Layout.Frame = {double(R.I16(6)), double(R.I16(8)), double(R.I16(10)), double(R.I16(12))};
      Layout.UnitsPerInch = R.U16(14) == 0 ? 1440 : R.U16(14);
    }
    std::uint16_t Type = R.U16(Header), HeaderWords = R.U16(Header + 2);
    // The type must be 1 or 2 and the header exactly 9 words (18 bytes), which is where the first
    // record begins.
    if ((Type != 1 && Type != 2) || HeaderWords != 9) throw PictureError("Kein Windows-Metafile");
    Layout.FirstRecord = Header + 18;

    // A placeable header whose box has no width or height says nothing about
    // the extent: the records decide, as for a file without that header.
    const bool BoxUsable =
        Placeable && Layout.Frame.Right != Layout.Frame.Left && Layout.Frame.Bottom != Layout.Frame.Top;

    // Walk the chain: every record must lie inside the file. On the way,
    // note the window and the bounds of what the records draw.
    bool WindowOrg = false, WindowExt = false, Any = false;
    RectD Window, Drawn;
    double FontHeight = 12;  // of the font most recently created, for text bounds
    std::uint16_t TextAlign = 0;
    std::size_t At = Layout.FirstRecord;
    while (R.Has(At, 6)) {
      std::uint64_t Size = std::uint64_t{R.U32(At)} * 2;
      std::uint16_t Function = R.U16(At + 4);
      // A zero size ends the walk quietly. Any other size below 6 bytes or past the file end
      // rejects the whole picture.
      if (Size == 0) break;  // zero padding after the last record ends the picture too
      if (Size < 6 || Size > Bytes.size() - At) throw PictureError("Metafile-Datensatz außerhalb der Datei");
      if (Function == 0) break;
      ByteReader Rec(R.Sub(At, static_cast<std::size_t>(Size)));
      At += static_cast<std::size_t>(Size);
      // With a usable box, the walk only checks that the chain is well formed.
      if (BoxUsable) continue;
      try {
        auto Point = [&](std::size_t YOffset) { Include(Drawn, Any, Rec.I16(YOffset + 2), Rec.I16(YOffset)); };
        // A rectangle stored as height, width, y, x.
        auto Sized = [&](std::size_t HOffset) {
          const double H = Rec.I16(HOffset), W = Rec.I16(HOffset + 2), Y = Rec.I16(HOffset + 4),
                       X = Rec.I16(HOffset + 6);
          Include(Drawn, Any, X, Y);
          Include(Drawn, Any, X + W, Y + H);
        };
        auto Text = [&](double X, double Y, std::size_t Count) {
          // Without the font's metrics: a cell of the font's height, 0.6 of
          // it wide per character, placed by the text alignment.
          const double W = FontHeight * 0.6 * static_cast<double>(Count);
          // For example, with FontHeight 12 and Count 5, W = 36. With both bits of 6 set, Left = X
          // − 18; with only bit 2, Left = X − 36. Bits 24 both set move Top up by 9; bit 8 alone
          // moves it up by 12.
          const double Left = (TextAlign & 6) == 6 ? X - W / 2 : (TextAlign & 6) == 2 ? X - W : X;
          const double Top = (TextAlign & 24) == 24  ? Y - FontHeight * 0.75
                             : (TextAlign & 24) == 8 ? Y - FontHeight
                                                     : Y;
          Include(Drawn, Any, Left, Top);
          Include(Drawn, Any, Left + W, Top + FontHeight);
        };
        switch (Function) {
          case 0x020B:
            // Only the first origin counts. The window record stores y before x.
            if (!WindowOrg) Window.Left = Rec.I16(8), Window.Top = Rec.I16(6), WindowOrg = true;
            break;
          case 0x020C:
            if (!WindowExt) {
              Window.Right = Rec.I16(8), Window.Bottom = Rec.I16(6);
              // Right and Bottom hold the extent, not the far edges. A zero extent leaves
              // WindowExt false, so a later record may still set it.
              WindowExt = Window.Right != 0 && Window.Bottom != 0;
            }
            break;
          case 0x0324:
          case 0x0325: {
            std::uint16_t Count = Rec.U16(6);
            for (std::uint16_t I = 0; I < Count && Rec.Has(8 + I * 4, 4); ++I)
              Include(Drawn, Any, Rec.I16(8 + I * 4), Rec.I16(10 + I * 4));
            break;
          }
          case 0x0538: {
            std::uint16_t Polys = Rec.U16(6);
            std::size_t Total = 0;
            for (std::uint16_t I = 0; I < Polys; ++I) Total += Rec.U16(8 + I * 2);
            const std::size_t First = 8 + std::size_t{Polys} * 2;
            for (std::size_t I = 0; I < Total && Rec.Has(First + I * 4, 4); ++I)
              Include(Drawn, Any, Rec.I16(First + I * 4), Rec.I16(First + I * 4 + 2));
            break;
          }
          case 0x041B:  // rectangle, ellipse: bottom, right, top, left
          case 0x0418: Point(6), Point(10); break;
          case 0x061C: Point(10), Point(14); break;  // round rectangle
          case 0x0817:
          case 0x081A:
          case 0x0830: Point(14), Point(18); break;  // arcs: their box
          case 0x0213:
          case 0x0214: Point(6); break;                     // line to, move to
          case 0x061D: Sized(10); break;                    // pattern blit
          // The size in bytes chooses the form: a 24-byte record has no bitmap and keeps its
          // height at 16 instead of 14. The same applies to 0x0922, and to 0x0B41 and 0x0B23 at 28
          // and 30 bytes.
          case 0x0940: Sized(Size == 24 ? 16 : 14); break;  // bitmap blit (without a bitmap: pattern)
          case 0x0B41: Sized(Size == 28 ? 20 : 18); break;  // stretched bitmap blit
          case 0x0F43: Sized(20); break;                    // stretched DIB
          case 0x0922: Sized(Size == 24 ? 16 : 14); break;  // old bitmap blit
          case 0x0B23: Sized(Size == 30 ? 20 : 18); break;  // old stretched blit
          case 0x0D33: Sized(16); break;                    // DIB to device
          case 0x012E: TextAlign = Rec.U16(6); break;
          case 0x02FB: {
            const double H = std::fabs(Rec.I16(6));
            if (H > 0) FontHeight = H;
            break;
          }
          case 0x0521: {
            std::uint16_t Count = Rec.U16(6);
            std::size_t After = 8 + ((std::size_t{Count} + 1) & ~std::size_t{1});
            Text(Rec.I16(After + 2), Rec.I16(After), Count);
            break;
          }
          case 0x0A32: Text(Rec.I16(8), Rec.I16(6), Rec.U16(10)); break;
          default: break;
        }
      } catch (const ShortData&) {
      }
    }

    if (!BoxUsable) {
      if (WindowExt) {
        // The extent is added to the origin to form the right and bottom edges.
        Layout.Frame = {Window.Left, Window.Top, Window.Left + Window.Right, Window.Top + Window.Bottom};
      } else if (Any && Drawn.Right > Drawn.Left && Drawn.Bottom > Drawn.Top) {
        Layout.Frame = Drawn;
      } else {
        throw PictureError("Metafile ohne Ausdehnung");
      }
      // Without a header the unit is unknown: large extents are taken as
      // twips (as word processors write them), small ones as screen pixels.
      if (!Placeable) {
        double Longer = std::max(std::fabs(Layout.Frame.Right - Layout.Frame.Left),
                                 std::fabs(Layout.Frame.Bottom - Layout.Frame.Top));
        // For example, a longer side of 8640 is read as twips, giving 6 inches or 576 pixels. A
        // longer side of 800 is read as 800 pixels.
        Layout.UnitsPerInch = Longer > 3000 ? 1440 : 96;
      }
    }
    double FrameW = Layout.Frame.Right - Layout.Frame.Left, FrameH = Layout.Frame.Bottom - Layout.Frame.Top;
    // A placeable box can still be empty or flat here only if BoxUsable was false and the
    // fallbacks supplied it. This check keeps Pixels from sizing a picture with no extent.
    if (FrameW == 0 || FrameH == 0) throw PictureError("Metafile ohne Ausdehnung");
    std::int32_t Width = Pixels(FrameW, Layout.UnitsPerInch), Height = Pixels(FrameH, Layout.UnitsPerInch);
    return std::make_unique<MetafilePicture<WmfLayout>>(std::vector<std::uint8_t>(Bytes.begin(), Bytes.end()), Layout,
                                                        Width, Height, &PlayWmf);
  } catch (const ShortData&) {
    // A read past the end anywhere in the header or the walk is reported as an incomplete file.
    throw PictureError("Windows-Metafile unvollständig");
  }
}

}  // namespace platform
