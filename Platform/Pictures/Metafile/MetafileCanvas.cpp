// Drawing of metafile records with Cairo. Shapes are built in logical units
// under the logical-to-target matrix and stroked in target units, so pens keep
// their width under anisotropic mappings and nothing is ever rasterised at
// the metafile's own size.
#include "Platform/Pictures/Metafile/MetafileCanvas.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform::metafile {

namespace {

constexpr double Pi = std::numbers::pi;

// Colours are stored as 0x00BBGGRR: 0x0000FF sets pure red.
void SetColor(cairo_t* Cr, std::uint32_t Color, double Alpha = 1) {
  cairo_set_source_rgba(Cr, (Color & 0xFF) / 255.0, ((Color >> 8) & 0xFF) / 255.0, ((Color >> 16) & 0xFF) / 255.0,
                        Alpha);
}

// Swaps edges so Left <= Right and Top <= Bottom; callers build rectangles from the result with
// non-negative sizes.
RectD Normalized(RectD R) {
  if (R.Left > R.Right) std::swap(R.Left, R.Right);
  if (R.Top > R.Bottom) std::swap(R.Top, R.Bottom);
  return R;
}

// Also rejects magnitudes of 1e9 and above, not only NaN and infinities.
bool Finite(double V) { return std::isfinite(V) && std::fabs(V) < 1e9; }

// Square root of the absolute determinant, a single length scale for the matrix: scaling by 2 in x
// and 8 in y gives 4.
double MatrixScale(const cairo_matrix_t& M) { return std::sqrt(std::fabs(M.xx * M.yy - M.xy * M.yx)); }

// Needs a finite, non-negligible determinant and a finite translation; callers skip drawing or
// keep the previous matrix when this fails.
bool UsableMatrix(const cairo_matrix_t& M) {
  double Det = M.xx * M.yy - M.xy * M.yx;
  return std::isfinite(Det) && std::fabs(Det) > 1e-12 && Finite(M.x0) && Finite(M.y0);
}

// An 8x8 hatch cell in the brush colour over the background.
std::shared_ptr<cairo_surface_t> HatchCell(std::uint32_t Hatch, std::uint32_t Color, bool Opaque, std::uint32_t Bk) {
  SurfacePtr S = MakeSurface(8, 8);
  if (!S) return nullptr;
  // The surface is flushed before its memory is written and marked dirty afterwards, so cairo sees
  // the direct writes.
  cairo_surface_flush(S.get());
  auto* P = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(S.get()));
  int Stride = cairo_image_surface_get_stride(S.get()) / 4;
  // Turns 0x00BBGGRR into an opaque ARGB32 pixel: 0x0000FF becomes 0xFFFF0000.
  auto Argb = [](std::uint32_t C) { return 0xFF000000u | ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF); };
  for (int Y = 0; Y < 8; ++Y)
    for (int X = 0; X < 8; ++X) {
      bool On = false;
      switch (Hatch) {
        case 0: On = Y == 3; break;                 // horizontal
        case 1: On = X == 3; break;                 // vertical
        case 2: On = X == Y; break;                 // forward diagonal
        case 3: On = X + Y == 7; break;             // backward diagonal
        case 4: On = X == 3 || Y == 3; break;       // cross
        // Any hatch index above 4 falls back to the diagonal cross.
        default: On = X == Y || X + Y == 7; break;  // diagonal cross
      }
      // Off pixels take the background colour when Opaque is set, and are fully transparent
      // otherwise.
      P[Y * Stride + X] = On ? Argb(Color) : (Opaque ? Argb(Bk) : 0);
    }
  cairo_surface_mark_dirty(S.get());
  // Ownership moves into the shared pointer, which destroys the surface with
  // cairo_surface_destroy.
  return std::shared_ptr<cairo_surface_t>(S.release(), cairo_surface_destroy);
}

}  // namespace

// Every output pixel is opaque. The sum of a pixel's three components decides its colour: below
// 384 gives Text, otherwise Back, so 0x404040 (sum 192) becomes Text.
std::shared_ptr<cairo_surface_t> Recolored(cairo_surface_t* Mask, std::uint32_t Text, std::uint32_t Back) {
  const int W = cairo_image_surface_get_width(Mask), H = cairo_image_surface_get_height(Mask);
  SurfacePtr S = MakeSurface(W, H);
  if (!S) return nullptr;
  cairo_surface_flush(Mask);
  cairo_surface_flush(S.get());
  const auto* From = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(Mask));
  auto* To = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(S.get()));
  const int FromStride = cairo_image_surface_get_stride(Mask) / 4,
            ToStride = cairo_image_surface_get_stride(S.get()) / 4;
  auto Argb = [](std::uint32_t C) { return 0xFF000000u | ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF); };
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      const std::uint32_t P = From[Y * FromStride + X];
      // Dark pixels are the 0 bits.
      const bool Zero = ((P >> 16) & 0xFF) + ((P >> 8) & 0xFF) + (P & 0xFF) < 3 * 128;
      To[Y * ToStride + X] = Argb(Zero ? Text : Back);
    }
  cairo_surface_mark_dirty(S.get());
  return std::shared_ptr<cairo_surface_t>(S.release(), cairo_surface_destroy);
}

// An empty palette also counts as monochrome, since all_of holds for no entries.
bool IsMonochrome(const Dib& Bitmap) {
  if (Bitmap.BitCount != 1) return false;
  return std::all_of(Bitmap.Palette.begin(), Bitmap.Palette.end(),
                     [](std::uint32_t C) { return (C & 0xFFFFFF) == 0 || (C & 0xFFFFFF) == 0xFFFFFF; });
}

GdiObject StockObject(std::uint32_t Index) {
  auto SolidBrush = [](std::uint32_t Color) { return GdiObject(Brush{0, Color, 0, nullptr}); };
  auto StockPen = [](std::uint32_t Style, std::uint32_t Color) { return GdiObject(Pen{Style, 0, Color, {}}); };
  // The high bit is masked off, so an index with the stock flag maps to the same object. Index 9
  // and any index above 19 give an empty object.
  switch (Index & 0x7FFFFFFF) {
    case 0: return SolidBrush(0xFFFFFF);
    case 1: return SolidBrush(0xC0C0C0);
    case 2: return SolidBrush(0x808080);
    case 3: return SolidBrush(0x404040);
    case 4: return SolidBrush(0x000000);
    case 5: return GdiObject(Brush{1, 0, 0, nullptr});
    case 6: return StockPen(0, 0xFFFFFF);
    case 7: return StockPen(0, 0x000000);
    case 8: return StockPen(5, 0);
    case 10:
    case 11:
    case 16: return GdiObject(Font{-13, 0, 0, 400, false, false, false, 0, "Courier New"});
    case 12:
    case 13:
    case 14:
    case 17: return GdiObject(Font{-13, 0, 0, 400, false, false, false, 0, "Arial"});
    case 15: return GdiObject(Palette{});
    case 18: return SolidBrush(0xFFFFFF);
    case 19: return StockPen(0, 0x000000);
    default: return GdiObject(std::monostate{});
  }
}

// The constructor's cairo_save is undone by the destructor. Base_ is the caller's matrix, onto
// which every logical mapping is later multiplied. The clip keeps all drawing inside the given
// box.
GdiCanvas::GdiCanvas(cairo_t* Cr, double X, double Y, double W, double H) : Cr_(Cr) {
  cairo_save(Cr_);
  cairo_get_matrix(Cr_, &Base_);
  Bounds_ = {X, Y, X + W, Y + H};
  cairo_new_path(Cr_);
  cairo_rectangle(Cr_, X, Y, W, H);
  cairo_clip(Cr_);
  // A height of 0 makes Text fall back to its default size.
  Dc_.CurrentFont = Font{0, 0, 0, 400, false, false, false, 0, "Arial"};
}

GdiCanvas::~GdiCanvas() {
  // One restore for each SaveDc still open, then the one matching the constructor, so the caller's
  // cairo state comes back whole.
  for (std::size_t I = 0; I < Saved_.size(); ++I) cairo_restore(Cr_);
  cairo_new_path(Cr_);
  cairo_restore(Cr_);
}

// The logical mapping is applied first, then the caller's matrix; an unusable product leaves the
// current matrix in place.
void GdiCanvas::UseLogical() {
  cairo_matrix_t M = LogicalToTarget();
  cairo_matrix_t Full;
  cairo_matrix_multiply(&Full, &M, &Base_);
  if (UsableMatrix(Full)) cairo_set_matrix(Cr_, &Full);
}

// ---- objects ---------------------------------------------------------------

std::uint32_t GdiCanvas::AddObject(GdiObject Object) {
  // Takes the lowest unused index at or above LowestFree_.
  std::uint32_t Index = LowestFree_;
  while (Objects_.count(Index)) ++Index;
  LowestFree_ = Index + 1;
  // Such an index is returned but nothing is stored, so later lookups of it find nothing.
  if (Index > 0xFFFF) return Index;  // WMF object indices are 16 bits
  Objects_[Index] = std::move(Object);
  return Index;
}

void GdiCanvas::PutObject(std::uint32_t Index, GdiObject Object) {
  // Indices with the high bit set are ignored here.
  if (Index & 0x80000000u) return;  // stock objects cannot be replaced
  Objects_[Index] = std::move(Object);
}

const GdiObject* GdiCanvas::FindObject(std::uint32_t Index) const {
  auto It = Objects_.find(Index);
  return It == Objects_.end() ? nullptr : &It->second;
}

void GdiCanvas::DeleteObject(std::uint32_t Index) {
  // Lowering LowestFree_ lets the next AddObject reuse the freed slot.
  if (Objects_.erase(Index)) LowestFree_ = std::min(LowestFree_, Index);
}

void GdiCanvas::SelectObject(const GdiObject& Object) {
  // Only pens, brushes and fonts change the selection; other kinds have no effect.
  if (auto* P = std::get_if<Pen>(&Object)) Dc_.CurrentPen = *P;
  if (auto* B = std::get_if<Brush>(&Object)) Dc_.CurrentBrush = *B;
  if (auto* F = std::get_if<Font>(&Object)) Dc_.CurrentFont = *F;
}

// ---- sources ---------------------------------------------------------------

// Curves far larger than any target would cost unbounded time to flatten and
// cannot be seen as curves: such boxes are not drawn.
bool GdiCanvas::Drawable(RectD Box) const {
  cairo_matrix_t L = LogicalToTarget(), M;
  cairo_matrix_multiply(&M, &L, &Base_);
  // About four million target units. The negated comparisons also reject NaN coordinates.
  constexpr double Limit = 1 << 22;
  for (double X : {Box.Left, Box.Right})
    for (double Y : {Box.Top, Box.Bottom}) {
      double Tx = X, Ty = Y;
      cairo_matrix_transform_point(&M, &Tx, &Ty);
      if (!(std::fabs(Tx) < Limit) || !(std::fabs(Ty) < Limit)) return false;
    }
  return true;
}

double GdiCanvas::PenWidthInTarget() const {
  // E.g. a logical width of 3 under a logical scale of 2 and a base scale of 1.5 gives 9.
  double Scale = MatrixScale(LogicalToTarget()) * MatrixScale(Base_);
  double Width = Dc_.CurrentPen.Width * Scale;
  // Widths below one unit, including width 0, become one unit; the result is capped at 1e5.
  if (!std::isfinite(Width) || Width < 1) Width = 1;
  return std::min(Width, 1e5);
}

bool GdiCanvas::SetPenSource() {
  const Pen& P = Dc_.CurrentPen;
  // Returning false tells the caller to skip stroking.
  if ((P.Style & 0xF) == 5 || Dc_.Rop2 == 11) return false;  // null pen, or the "no operation" mix
  std::uint32_t Color = P.Color;
  // Mix mode 1 draws in black and mode 16 in white, whatever the pen colour.
  if (Dc_.Rop2 == 1) Color = 0;
  if (Dc_.Rop2 == 16) Color = 0xFFFFFF;
  SetColor(Cr_, Color);
  double Width = PenWidthInTarget();
  cairo_set_line_width(Cr_, Width);
  // Lines up to 1.5 units wide use butt caps and miter joins, whatever style bits the pen has.
  bool Thin = Width <= 1.5;
  std::uint32_t Cap = P.Style & 0xF00, Join = P.Style & 0xF000;
  cairo_set_line_cap(Cr_, Thin           ? CAIRO_LINE_CAP_BUTT
                          : Cap == 0x100 ? CAIRO_LINE_CAP_SQUARE
                          : Cap == 0x200 ? CAIRO_LINE_CAP_BUTT
                                         : CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(Cr_, Thin             ? CAIRO_LINE_JOIN_MITER
                           : Join == 0x1000 ? CAIRO_LINE_JOIN_BEVEL
                           : Join == 0x2000 ? CAIRO_LINE_JOIN_MITER
                                            : CAIRO_LINE_JOIN_ROUND);
  std::vector<double> Dashes;
  // Wide pens scale the dash lengths by a third of their width; custom dashes (style 7) count in
  // whole pen widths. Style 1 at width 6 gives dashes of 36 and 12.
  double Unit = Thin ? 1 : Width / 3;
  switch (P.Style & 0xF) {
    case 1: Dashes = {18, 6}; break;
    case 2: Dashes = {3, 3}; break;
    case 3: Dashes = {9, 6, 3, 6}; break;
    case 4: Dashes = {9, 3, 3, 3, 3, 3}; break;
    case 7:
      Dashes = P.Dashes;
      Unit = Width;
      break;
    default: break;
  }
  double Sum = 0;
  for (double& D : Dashes) {
    D = std::clamp(D * Unit, 0.0, 1e5);
    Sum += D;
  }
  // Dash patterns finer than a few pixels, or along paths far beyond the
  // target, would only cost time: such lines are drawn solid.
  double X1, Y1, X2, Y2;
  // Uses the path already built, so this must be called after the shape's path is complete.
  cairo_path_extents(Cr_, &X1, &Y1, &X2, &Y2);
  bool Huge = !(X2 - X1 < 1e5) || !(Y2 - Y1 < 1e5);
  // A pattern totalling under 4 units is drawn solid.
  if (Sum >= 4 && !Huge) cairo_set_dash(Cr_, Dashes.data(), static_cast<int>(Dashes.size()), 0);
  else cairo_set_dash(Cr_, nullptr, 0, 0);
  return true;
}

bool GdiCanvas::SetBrushSource(const Brush& B, cairo_t* On) {
  // A null context means the canvas's own; RasterOperation passes its own layer context instead.
  if (!On) On = Cr_;
  // Style 1 paints nothing, and the false result makes callers skip the fill.
  if (B.Style == 1) return false;
  std::shared_ptr<cairo_surface_t> Cell;
  // Style 2 builds a hatch cell; styles 3, 5 and 6 use the brush's stored pattern surface.
  if (B.Style == 2) Cell = HatchCell(B.Hatch, B.Color, Dc_.BkMode == 2, Dc_.BkColor);
  if (B.Style == 3 || B.Style == 5 || B.Style == 6) Cell = B.Pattern;
  if (Cell && B.Monochrome) Cell = Recolored(Cell.get(), Dc_.TextColor, Dc_.BkColor);
  if (!Cell) {
    SetColor(On, B.Color);
    return true;
  }
  cairo_pattern_t* Pattern = cairo_pattern_create_for_surface(Cell.get());
  cairo_pattern_set_extend(Pattern, CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(Pattern, CAIRO_FILTER_NEAREST);
  cairo_matrix_t M;
  // Sets the cell's size in target units from PixelScale and the base scale, at least 1e-3,
  // independent of the logical mapping.
  double Scale = std::max(PixelScale * MatrixScale(Base_), 1e-3);
  cairo_matrix_init_scale(&M, 1 / Scale, 1 / Scale);
  cairo_matrix_t BaseInverse = Base_;
  if (cairo_matrix_invert(&BaseInverse) == CAIRO_STATUS_SUCCESS) cairo_matrix_multiply(&M, &BaseInverse, &M);
  cairo_pattern_set_matrix(Pattern, &M);
  cairo_set_source(On, Pattern);
  cairo_pattern_destroy(Pattern);
  return true;
}

void GdiCanvas::StrokeCurrent() {
  // The path is preserved so callers can clear it themselves, or stroke after filling.
  if (SetPenSource()) cairo_stroke_preserve(Cr_);
}

void GdiCanvas::FillCurrent(const Brush& B) {
  if (!SetBrushSource(B)) return;
  // Fill mode 2 means winding; any other value means even-odd.
  cairo_set_fill_rule(Cr_, Dc_.FillMode == 2 ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  cairo_fill_preserve(Cr_);
}

void GdiCanvas::StartShape() {
  // Inside a path bracket the shape is added to the path being recorded instead of replacing it.
  if (!InPath_) cairo_new_path(Cr_);
  UseLogical();
}

void GdiCanvas::FinishShape(bool Closed) {
  // Back in target units before stroking, so pen widths come out as PenWidthInTarget computed
  // them.
  UseTarget();
  if (InPath_) return;
  // The fill comes before the stroke so the outline lies on top.
  if (Closed) FillCurrent(Dc_.CurrentBrush);
  StrokeCurrent();
  cairo_new_path(Cr_);
}

// ---- lines and shapes ------------------------------------------------------

void GdiCanvas::MoveTo(PointD P) {
  // Outside a path bracket only the current position moves; the next LineTo or "from current"
  // shape starts there.
  Dc_.Current = P;
  if (InPath_) {
    UseLogical();
    cairo_move_to(Cr_, P.X, P.Y);
    UseTarget();
  }
}

void GdiCanvas::LineTo(PointD P) {
  StartShape();
  // Inside a path bracket that already has a current point, the line continues the open figure.
  if (!InPath_ || !cairo_has_current_point(Cr_)) cairo_move_to(Cr_, Dc_.Current.X, Dc_.Current.Y);
  cairo_line_to(Cr_, P.X, P.Y);
  Dc_.Current = P;
  FinishShape(false);
}

void GdiCanvas::Polyline(std::span<const PointD> Points, bool FromCurrent) {
  if (Points.empty()) return;
  StartShape();
  std::size_t First = 0;
  // Drawing from the current position also moves that position to the last point; otherwise it
  // stays unchanged.
  if (FromCurrent) {
    if (!InPath_ || !cairo_has_current_point(Cr_)) cairo_move_to(Cr_, Dc_.Current.X, Dc_.Current.Y);
  } else {
    cairo_move_to(Cr_, Points[0].X, Points[0].Y);
    First = 1;
  }
  for (std::size_t I = First; I < Points.size(); ++I) cairo_line_to(Cr_, Points[I].X, Points[I].Y);
  if (FromCurrent) Dc_.Current = Points.back();
  FinishShape(false);
}

void GdiCanvas::Polygon(std::span<const PointD> Points) {
  if (Points.size() < 2) return;
  StartShape();
  cairo_move_to(Cr_, Points[0].X, Points[0].Y);
  for (std::size_t I = 1; I < Points.size(); ++I) cairo_line_to(Cr_, Points[I].X, Points[I].Y);
  cairo_close_path(Cr_);
  FinishShape(true);
}

void GdiCanvas::PolyPolygon(std::span<const PointD> Points, std::span<const std::uint32_t> Counts) {
  StartShape();
  std::size_t At = 0;
  for (std::uint32_t Count : Counts) {
    // Stops at the first count that runs past the points: with 5 points and counts {3, 4} only the
    // triangle is drawn.
    if (Count > Points.size() - At) break;
    // Counts of 0 or 1 consume their points but add no figure.
    if (Count >= 2) {
      cairo_move_to(Cr_, Points[At].X, Points[At].Y);
      for (std::size_t I = 1; I < Count; ++I) cairo_line_to(Cr_, Points[At + I].X, Points[At + I].Y);
      cairo_close_path(Cr_);
    }
    At += Count;
  }
  FinishShape(true);
}

void GdiCanvas::PolyPolyline(std::span<const PointD> Points, std::span<const std::uint32_t> Counts) {
  StartShape();
  std::size_t At = 0;
  for (std::uint32_t Count : Counts) {
    if (Count > Points.size() - At) break;
    if (Count >= 1) {
      cairo_move_to(Cr_, Points[At].X, Points[At].Y);
      for (std::size_t I = 1; I < Count; ++I) cairo_line_to(Cr_, Points[At + I].X, Points[At + I].Y);
    }
    At += Count;
  }
  FinishShape(false);
}

void GdiCanvas::PolyBezier(std::span<const PointD> Points, bool FromCurrent) {
  StartShape();
  std::size_t I = 0;
  if (FromCurrent) {
    if (!InPath_ || !cairo_has_current_point(Cr_)) cairo_move_to(Cr_, Dc_.Current.X, Dc_.Current.Y);
  } else {
    if (Points.empty()) return FinishShape(false);
    cairo_move_to(Cr_, Points[0].X, Points[0].Y);
    I = 1;
  }
  // Points after the start go in groups of three; a trailing group of fewer than three is ignored.
  // Seven points from the current position draw two curves and leave Current at Points[5].
  for (; I + 3 <= Points.size(); I += 3)
    cairo_curve_to(Cr_, Points[I].X, Points[I].Y, Points[I + 1].X, Points[I + 1].Y, Points[I + 2].X, Points[I + 2].Y);
  if (FromCurrent && I > 0) Dc_.Current = Points[I - 1];
  FinishShape(false);
}

void GdiCanvas::PolyDraw(std::span<const PointD> Points, std::span<const std::uint8_t> Types) {
  StartShape();
  if (!cairo_has_current_point(Cr_)) cairo_move_to(Cr_, Dc_.Current.X, Dc_.Current.Y);
  std::size_t N = std::min(Points.size(), Types.size());
  for (std::size_t I = 0; I < N; ++I) {
    // Bits 0x06 start a new figure, 0x04 begin a curve taking this point and the next two,
    // anything else draws a line. A curve without two following points becomes a line.
    std::uint8_t Kind = Types[I] & 0x06;
    if (Kind == 0x06) {
      cairo_move_to(Cr_, Points[I].X, Points[I].Y);
    } else if (Kind == 0x04 && I + 2 < N) {
      cairo_curve_to(Cr_, Points[I].X, Points[I].Y, Points[I + 1].X, Points[I + 1].Y, Points[I + 2].X, Points[I + 2].Y);
      I += 2;
    } else {
      cairo_line_to(Cr_, Points[I].X, Points[I].Y);
    }
    // The close bit is read from the last point used, which is the curve's end point after a
    // curve.
    if (Types[I] & 0x01) cairo_close_path(Cr_);
    Dc_.Current = Points[I];
  }
  FinishShape(false);
}

void GdiCanvas::Rectangle(RectD R) {
  R = Normalized(R);
  StartShape();
  cairo_rectangle(Cr_, R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
  FinishShape(true);
}

void GdiCanvas::RoundRect(RectD R, double CornerWidth, double CornerHeight) {
  R = Normalized(R);
  if (!Drawable(R)) return;
  // Radii are half the corner size, capped at half the box: a 100 by 40 box with corners of 30 by
  // 60 gives radii 15 and 20.
  double Rx = std::min(std::fabs(CornerWidth) / 2, (R.Right - R.Left) / 2);
  double Ry = std::min(std::fabs(CornerHeight) / 2, (R.Bottom - R.Top) / 2);
  // A zero radius in either direction draws a plain rectangle.
  if (Rx <= 0 || Ry <= 0) return Rectangle(R);
  StartShape();
  cairo_matrix_t M;
  cairo_get_matrix(Cr_, &M);
  // Each corner is a quarter of a unit circle scaled to the radii; restoring M keeps later
  // segments unscaled.
  auto Corner = [&](double Cx, double Cy, double From) {
    cairo_translate(Cr_, Cx, Cy);
    cairo_scale(Cr_, Rx, Ry);
    cairo_arc(Cr_, 0, 0, 1, From, From + Pi / 2);
    cairo_set_matrix(Cr_, &M);
  };
  cairo_new_sub_path(Cr_);
  Corner(R.Right - Rx, R.Top + Ry, -Pi / 2);
  Corner(R.Right - Rx, R.Bottom - Ry, 0);
  Corner(R.Left + Rx, R.Bottom - Ry, Pi / 2);
  Corner(R.Left + Rx, R.Top + Ry, Pi);
  cairo_close_path(Cr_);
  FinishShape(true);
}

void GdiCanvas::Ellipse(RectD R) {
  R = Normalized(R);
  if (!Drawable(R)) return;
  double Rx = (R.Right - R.Left) / 2, Ry = (R.Bottom - R.Top) / 2;
  // Unlike Rectangle, a flat box draws nothing at all.
  if (Rx <= 0 || Ry <= 0) return;
  StartShape();
  cairo_matrix_t M;
  cairo_get_matrix(Cr_, &M);
  cairo_new_sub_path(Cr_);
  cairo_translate(Cr_, R.Left + Rx, R.Top + Ry);
  cairo_scale(Cr_, Rx, Ry);
  cairo_arc(Cr_, 0, 0, 1, 0, 2 * Pi);
  cairo_set_matrix(Cr_, &M);
  cairo_close_path(Cr_);
  FinishShape(true);
}

// The elliptic arc of Box from the ray through Start to the ray through End,
// counter-clockwise on the screen unless the arc direction says otherwise.
void GdiCanvas::ArcPath(RectD Box, PointD Start, PointD End, bool Connect) {
  Box = Normalized(Box);
  double Rx = (Box.Right - Box.Left) / 2, Ry = (Box.Bottom - Box.Top) / 2;
  if (Rx <= 0 || Ry <= 0) return;
  double Cx = Box.Left + Rx, Cy = Box.Top + Ry;
  // Angles are taken after dividing by the radii, so the ray through Start meets the ellipse at
  // A1.
  double A1 = std::atan2((Start.Y - Cy) / Ry, (Start.X - Cx) / Rx);
  double A2 = std::atan2((End.Y - Cy) / Ry, (End.X - Cx) / Rx);
  cairo_matrix_t M;
  cairo_get_matrix(Cr_, &M);
  bool Flipped = (M.xx * M.yy - M.xy * M.yx) < 0;
  bool Negative = Flipped == Dc_.Clockwise;  // cairo's positive angles turn clockwise on screen
  // Equal start and end angles draw the full ellipse.
  if (std::fabs(A1 - A2) < 1e-9) A2 = Negative ? A1 - 2 * Pi : A1 + 2 * Pi;
  // When connected, cairo adds a line from the current point to the arc's start.
  if (!Connect) cairo_new_sub_path(Cr_);
  cairo_translate(Cr_, Cx, Cy);
  cairo_scale(Cr_, Rx, Ry);
  if (Negative) cairo_arc_negative(Cr_, 0, 0, 1, A1, A2);
  else cairo_arc(Cr_, 0, 0, 1, A1, A2);
  cairo_set_matrix(Cr_, &M);
}

void GdiCanvas::Arc(ArcKind Kind, RectD Box, PointD Start, PointD End) {
  RectD N = Normalized(Box);
  // Only the degeneracy test uses the normalised copy; ArcPath normalises the box itself.
  if (N.Right - N.Left <= 0 || N.Bottom - N.Top <= 0 || !Drawable(N)) return;
  StartShape();
  switch (Kind) {
    case ArcKind::Arc:
      ArcPath(Box, Start, End, false);
      FinishShape(false);
      break;
    case ArcKind::ArcTo:
      if (!cairo_has_current_point(Cr_)) cairo_move_to(Cr_, Dc_.Current.X, Dc_.Current.Y);
      ArcPath(Box, Start, End, true);
      if (cairo_has_current_point(Cr_)) {
        double X, Y;
        cairo_get_current_point(Cr_, &X, &Y);
        // The arc's end becomes the current position, read while logical units are active.
        Dc_.Current = {X, Y};
      }
      FinishShape(false);
      break;
    case ArcKind::Chord:
      ArcPath(Box, Start, End, false);
      cairo_close_path(Cr_);
      FinishShape(true);
      break;
    case ArcKind::Pie:
      // The pie begins at the box centre, joins the arc's start, and closing returns to the
      // centre.
      cairo_move_to(Cr_, (N.Left + N.Right) / 2, (N.Top + N.Bottom) / 2);
      ArcPath(Box, Start, End, true);
      cairo_close_path(Cr_);
      FinishShape(true);
      break;
  }
}

void GdiCanvas::AngleArc(PointD Center, double Radius, double StartDegrees, double SweepDegrees) {
  if (!(Radius > 0) || !std::isfinite(StartDegrees) || !std::isfinite(SweepDegrees)) return;
  // Sweeps beyond four full turns would only overdraw, so they are clamped.
  SweepDegrees = std::clamp(SweepDegrees, -360.0 * 4, 360.0 * 4);
  if (!Drawable({Center.X - Radius, Center.Y - Radius, Center.X + Radius, Center.Y + Radius})) return;
  StartShape();
  if (!cairo_has_current_point(Cr_)) cairo_move_to(Cr_, Dc_.Current.X, Dc_.Current.Y);
  // Angles count counter-clockwise with y pointing up on the screen.
  double A1 = -StartDegrees * Pi / 180, A2 = -(StartDegrees + SweepDegrees) * Pi / 180;
  // Degrees are negated into cairo angles, so a positive sweep runs negatively in cairo: start 90
  // with sweep 90 goes from -pi/2 to -pi.
  if (SweepDegrees >= 0) cairo_arc_negative(Cr_, Center.X, Center.Y, Radius, A1, A2);
  else cairo_arc(Cr_, Center.X, Center.Y, Radius, A1, A2);
  double X, Y;
  cairo_get_current_point(Cr_, &X, &Y);
  Dc_.Current = {X, Y};
  FinishShape(false);
}

void GdiCanvas::SetPixel(PointD P, std::uint32_t Color) {
  if (InPath_) return;
  cairo_new_path(Cr_);
  UseLogical();
  // The square is one logical unit, not one device pixel.
  cairo_rectangle(Cr_, P.X, P.Y, 1, 1);
  UseTarget();
  SetColor(Cr_, Color);
  cairo_fill(Cr_);
}

void GdiCanvas::PatBlt(RectD R, std::uint32_t Rop) {
  // The raster operation code is the third byte of Rop.
  const std::uint32_t Code = (Rop >> 16) & 0xFF;
  if (InPath_ || Code == 0xAA) return;  // destination unchanged
  R = Normalized(R);
  // Black, white and the brush alone are drawn as vectors; whatever combines
  // with the destination works on its pixels.
  if (Code != 0x00 && Code != 0xFF && Code != 0xF0 && RasterOperation(R, {}, nullptr, nullptr, Rop)) return;
  cairo_new_path(Cr_);
  UseLogical();
  cairo_rectangle(Cr_, R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
  UseTarget();
  cairo_save(Cr_);
  bool Draw = true;
  if (Code == 0x00) {
    SetColor(Cr_, 0);
  } else if (Code == 0xFF) {
    SetColor(Cr_, 0xFFFFFF);
  } else if (Code == 0x55) {
    SetColor(Cr_, 0xFFFFFF);
    cairo_set_operator(Cr_, CAIRO_OPERATOR_DIFFERENCE);
  } else {
    if (Code == 0x5A) cairo_set_operator(Cr_, CAIRO_OPERATOR_DIFFERENCE);
    // Any other code that reaches here, including one RasterOperation could not handle, paints the
    // brush; code 0x5A does so by difference.
    Draw = SetBrushSource(Dc_.CurrentBrush);
  }
  if (Draw) cairo_fill_preserve(Cr_);
  cairo_restore(Cr_);
  cairo_new_path(Cr_);
}

// ---- raster operations -----------------------------------------------------

bool GdiCanvas::RasterOperation(RectD Dest, RectD Source, const Dib* Bitmap, cairo_surface_t* Pixels,
                                std::uint32_t Rop) {
  // Returns false only when it cannot work on pixels: a target that is not an ARGB32 or RGB24
  // image surface, or a source code without bitmap and pixels. In every other case it returns
  // true, even when nothing is drawn, so callers do not draw a second time.
  cairo_surface_t* Target = cairo_get_group_target(Cr_);
  if (cairo_surface_get_type(Target) != CAIRO_SURFACE_TYPE_IMAGE) return false;
  const cairo_format_t Format = cairo_image_surface_get_format(Target);
  if (Format != CAIRO_FORMAT_ARGB32 && Format != CAIRO_FORMAT_RGB24) return false;
  const std::uint32_t Code = (Rop >> 16) & 0xFF;
  // A code depends on the pattern when its two nibbles differ. For 0xCC the nibbles match, so no
  // pattern is needed, while (0x33 ^ 0xCC) & 0x33 is non-zero, so the source is.
  const bool UsesPattern = ((Code >> 4) ^ Code) & 0x0F;
  const bool UsesSource = ((Code >> 2) ^ Code) & 0x33;
  if (UsesSource && (!Bitmap || !Pixels)) return false;

  // The device pixels the destination rectangle covers.
  cairo_matrix_t L = LogicalToTarget(), Full;
  cairo_matrix_multiply(&Full, &L, &Base_);
  if (!UsableMatrix(Full)) return true;
  double Ox = 0, Oy = 0;
  cairo_surface_get_device_offset(Target, &Ox, &Oy);
  // Bounds of the four transformed corners in surface pixels, including the group's device offset,
  // clamped to the surface.
  double X1 = 1e18, Y1 = 1e18, X2 = -1e18, Y2 = -1e18;
  for (double X : {Dest.Left, Dest.Right})
    for (double Y : {Dest.Top, Dest.Bottom}) {
      double Tx = X, Ty = Y;
      cairo_matrix_transform_point(&Full, &Tx, &Ty);
      X1 = std::min(X1, Tx + Ox), Y1 = std::min(Y1, Ty + Oy), X2 = std::max(X2, Tx + Ox), Y2 = std::max(Y2, Ty + Oy);
    }
  const int SurfaceW = cairo_image_surface_get_width(Target), SurfaceH = cairo_image_surface_get_height(Target);
  const int Left = static_cast<int>(std::clamp(std::floor(X1), 0.0, double(SurfaceW)));
  const int Top = static_cast<int>(std::clamp(std::floor(Y1), 0.0, double(SurfaceH)));
  const int Right = static_cast<int>(std::clamp(std::ceil(X2), 0.0, double(SurfaceW)));
  const int Bottom = static_cast<int>(std::clamp(std::ceil(Y2), 0.0, double(SurfaceH)));
  const int W = Right - Left, H = Bottom - Top;
  if (W <= 0 || H <= 0) return true;

  // User space of the target to the pixels of the work area.
  cairo_matrix_t Shift, ToArea;
  // Maps the caller's user space onto the work area, whose pixel (0, 0) is surface pixel (Left,
  // Top).
  cairo_matrix_init_translate(&Shift, Ox - Left, Oy - Top);
  cairo_matrix_multiply(&ToArea, &Base_, &Shift);

  // Renders into a fresh W by H surface with the same target coordinates as the destination, so
  // layer and destination pixels line up one to one.
  auto Layer = [&](auto&& Paint) -> SurfacePtr {
    SurfacePtr S = MakeSurface(W, H);
    if (!S) return nullptr;
    cairo_t* C = cairo_create(S.get());
    cairo_set_matrix(C, &ToArea);
    Paint(C);
    cairo_destroy(C);
    cairo_surface_flush(S.get());
    return S;
  };
  SurfacePtr PatternLayer, SourceLayer;
  if (UsesPattern) {
    PatternLayer = Layer([&](cairo_t* C) {
      // A hollow brush contributes all-zero pattern bits.
      if (!SetBrushSource(Dc_.CurrentBrush, C)) cairo_set_source_rgb(C, 0, 0, 0);
      cairo_paint(C);
    });
    if (!PatternLayer) return true;
  }
  if (UsesSource) {
    SourceLayer = Layer([&](cairo_t* C) {
      double Sw = Source.Right - Source.Left, Sh = Source.Bottom - Source.Top;
      cairo_matrix_t M;
      cairo_matrix_init_translate(&M, Dest.Left, Dest.Top);
      // Maps bitmap pixels of Source onto the logical Dest, then through the logical mapping into
      // the work area.
      cairo_matrix_scale(&M, (Dest.Right - Dest.Left) / Sw, (Dest.Bottom - Dest.Top) / Sh);
      cairo_matrix_translate(&M, -Source.Left, -Source.Top);
      cairo_matrix_t Logical = L;
      cairo_matrix_multiply(&M, &M, &Logical);
      cairo_matrix_multiply(&M, &M, &ToArea);
      if (!UsableMatrix(M)) return;
      cairo_set_matrix(C, &M);
      cairo_pattern_t* P = cairo_pattern_create_for_surface(Pixels);
      cairo_pattern_set_extend(P, CAIRO_EXTEND_PAD);
      cairo_pattern_set_filter(P, CAIRO_FILTER_NEAREST);  // bit operations take whole pixels
      cairo_set_source(C, P);
      cairo_pattern_destroy(P);
      cairo_paint(C);
    });
    if (!SourceLayer) return true;
  }

  // Destination, pattern and source combine bit by bit: bit i of the code is
  // the result for pattern, source and destination bits p s d with i = 4p+2s+d.
  SurfacePtr Result = MakeSurface(W, H);
  if (!Result) return true;
  cairo_surface_flush(Target);
  const auto* Dst = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(Target));
  const int DstStride = cairo_image_surface_get_stride(Target) / 4;
  auto Row = [](SurfacePtr& S, int Y) {
    return S ? reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(S.get()) +
                                                      static_cast<std::size_t>(Y) *
                                                          cairo_image_surface_get_stride(S.get()))
             : nullptr;
  };
  for (int Y = 0; Y < H; ++Y) {
    const std::uint32_t* D = Dst + static_cast<std::size_t>(Top + Y) * DstStride + Left;
    const std::uint32_t* Pp = Row(PatternLayer, Y);
    const std::uint32_t* Sp = Row(SourceLayer, Y);
    auto* Out =
        reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(Result.get()) +
                                         static_cast<std::size_t>(Y) * cairo_image_surface_get_stride(Result.get()));
    for (int X = 0; X < W; ++X) {
      const std::uint32_t Dv = D[X], Pv = Pp ? Pp[X] : 0, Sv = Sp ? Sp[X] : 0;
      std::uint32_t V = 0;
      for (int I = 0; I < 8; ++I) {
        if (!((Code >> I) & 1)) continue;
        // E.g. code 0x66 has bits 1, 2, 5 and 6 set, which yields source XOR destination whatever
        // the pattern.
        V |= ((I & 4) ? Pv : ~Pv) & ((I & 2) ? Sv : ~Sv) & ((I & 1) ? Dv : ~Dv);
      }
      // The result is always opaque; only the colour bits are combined.
      Out[X] = 0xFF000000u | (V & 0xFFFFFF);
    }
  }
  cairo_surface_mark_dirty(Result.get());

  // The combined pixels replace the destination rectangle, inside the clip.
  cairo_save(Cr_);
  cairo_new_path(Cr_);
  UseLogical();
  cairo_rectangle(Cr_, Dest.Left, Dest.Top, Dest.Right - Dest.Left, Dest.Bottom - Dest.Top);
  UseTarget();
  cairo_pattern_t* P = cairo_pattern_create_for_surface(Result.get());
  cairo_pattern_set_matrix(P, &ToArea);
  cairo_pattern_set_filter(P, CAIRO_FILTER_NEAREST);
  cairo_set_source(Cr_, P);
  cairo_pattern_destroy(P);
  cairo_set_antialias(Cr_, CAIRO_ANTIALIAS_NONE);
  cairo_fill(Cr_);
  cairo_restore(Cr_);
  return true;
}

// Builds the rectangles in logical or region units and leaves the path in target units. Full
// returns the combined matrix for callers that need its scale. Nothing is built inside a path
// bracket or under an unusable matrix.
bool GdiCanvas::PathRegion(const std::vector<RectD>& Rects, bool Logical, cairo_matrix_t& Full) {
  if (InPath_) return false;
  cairo_new_path(Cr_);
  cairo_matrix_t M = Logical ? LogicalToTarget() : RegionToTarget();
  cairo_matrix_multiply(&Full, &M, &Base_);
  if (!UsableMatrix(Full)) return false;
  cairo_set_matrix(Cr_, &Full);
  for (const RectD& R0 : Rects) {
    RectD R = Normalized(R0);
    cairo_rectangle(Cr_, R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
  }
  UseTarget();
  return true;
}

void GdiCanvas::FillRegion(const std::vector<RectD>& Rects, const Brush& With, bool Logical) {
  cairo_matrix_t Full;
  if (!PathRegion(Rects, Logical, Full)) return;
  if (SetBrushSource(With)) {
    // Winding makes overlapping rectangles fill once, as a union.
    cairo_set_fill_rule(Cr_, CAIRO_FILL_RULE_WINDING);
    cairo_fill_preserve(Cr_);
  }
  cairo_new_path(Cr_);
}

void GdiCanvas::FrameRegion(const std::vector<RectD>& Rects, const Brush& With, double W, double H, bool Logical) {
  cairo_matrix_t Full;
  if (!PathRegion(Rects, Logical, Full)) return;
  if (SetBrushSource(With)) {
    // The frame width is the larger of W and H in target units, between 1 and 1e5; any dash left
    // by the pen is cleared.
    cairo_set_line_width(Cr_, std::clamp(std::max(W, H) * MatrixScale(Full), 1.0, 1e5));
    cairo_set_dash(Cr_, nullptr, 0, 0);
    cairo_stroke_preserve(Cr_);
  }
  cairo_new_path(Cr_);
}

void GdiCanvas::GradientRect(RectD R, std::uint32_t From, std::uint32_t To, bool Vertical) {
  if (InPath_) return;
  cairo_new_path(Cr_);
  UseLogical();
  // The gradient takes the rectangle before normalising, so From always sits at the given Top or
  // Left edge even when that edge is the larger.
  cairo_pattern_t* G = Vertical ? cairo_pattern_create_linear(0, R.Top, 0, R.Bottom)
                                : cairo_pattern_create_linear(R.Left, 0, R.Right, 0);
  auto Stop = [G](double At, std::uint32_t C) {
    cairo_pattern_add_color_stop_rgb(G, At, (C & 0xFF) / 255.0, ((C >> 8) & 0xFF) / 255.0, ((C >> 16) & 0xFF) / 255.0);
  };
  Stop(0, From);
  Stop(1, To);
  R = Normalized(R);
  cairo_rectangle(Cr_, R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
  cairo_set_source(Cr_, G);  // the gradient lives in logical units
  cairo_pattern_destroy(G);
  UseTarget();
  cairo_fill(Cr_);
}

void GdiCanvas::GradientTriangle(const PointD (&Corners)[3], std::uint32_t Color) {
  if (InPath_) return;
  cairo_new_path(Cr_);
  UseLogical();
  cairo_move_to(Cr_, Corners[0].X, Corners[0].Y);
  cairo_line_to(Cr_, Corners[1].X, Corners[1].Y);
  cairo_line_to(Cr_, Corners[2].X, Corners[2].Y);
  cairo_close_path(Cr_);
  UseTarget();
  SetColor(Cr_, Color);
  cairo_fill(Cr_);
}

// ---- text ------------------------------------------------------------------

void GdiCanvas::Text(PointD Reference, const std::vector<std::string>& Units, const std::vector<double>& Dx,
                     std::uint32_t Options, const RectD* Rect) {
  if (InPath_) return;
  const Font& F = Dc_.CurrentFont;
  cairo_matrix_t L = LogicalToTarget(), M;
  cairo_matrix_multiply(&M, &L, &Base_);
  if (!UsableMatrix(M)) return;
  // Text-alignment bit 1 draws at the current position and moves it past the text.
  bool UpdateCp = (Dc_.TextAlign & 1) != 0;
  PointD P = UpdateCp ? Dc_.Current : Reference;
  double Px = P.X, Py = P.Y;
  cairo_matrix_transform_point(&M, &Px, &Py);
  double Ax = 1, Ay = 0, Bx = 0, By = 1;
  cairo_matrix_transform_distance(&M, &Ax, &Ay);
  cairo_matrix_transform_distance(&M, &Bx, &By);
  // Sx and Sy are the target lengths of one logical unit along x and y.
  double Sx = std::hypot(Ax, Ay), Sy = std::hypot(Bx, By);
  if (!Finite(Px) || !Finite(Py) || !(Sx > 0) || !(Sy > 0)) return;
  // The baseline turns with the world transform; the mapping mode only
  // scales and may flip an axis, which turns the sense of rotation but never
  // mirrors the letters.
  cairo_matrix_t Page = Dc_.World;
  double WorldAngle = 0;
  if (cairo_matrix_invert(&Page) == CAIRO_STATUS_SUCCESS) {
    cairo_matrix_multiply(&Page, &Page, &M);
    // Sense is -1 when the page part of the mapping flips exactly one axis.
    const double Sense = (Page.xx < 0) != (Page.yy < 0) ? -1 : 1;
    WorldAngle = std::atan2(Sense * Dc_.World.yx, Dc_.World.xx);
    if (!std::isfinite(WorldAngle)) WorldAngle = 0;
  }

  cairo_save(Cr_);
  cairo_new_path(Cr_);
  // The rectangle is built in logical units; it is filled when opaque and becomes the clip when
  // clipping, and is otherwise discarded.
  if (Rect && (Options & 0x06)) {
    RectD R = Normalized(*Rect);
    cairo_set_matrix(Cr_, &M);
    cairo_rectangle(Cr_, R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
    cairo_set_matrix(Cr_, &Base_);
    if (Options & 0x02) {  // opaque: fill the rectangle with the background colour
      SetColor(Cr_, Dc_.BkColor);
      cairo_fill_preserve(Cr_);
    }
    if (Options & 0x04) cairo_clip(Cr_);  // clipped to the rectangle
    else cairo_new_path(Cr_);
  }
  // Glyphs are laid out in the caller's space, then translated and rotated, so they are never
  // mirrored.
  cairo_set_matrix(Cr_, &Base_);
  std::string Family = F.Face.empty() ? std::string("sans-serif") : F.Face;
  cairo_select_font_face(Cr_, Family.c_str(), F.Italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                         F.Weight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  // Metrics as the font designs them: hinted metrics are whole pixels, which
  // at the size used for measuring would make a cell twice the em.
  cairo_font_options_t* FontOptions = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(FontOptions, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(Cr_, FontOptions);
  cairo_font_options_destroy(FontOptions);
  constexpr double Probe = 256;
  // Metrics at a fixed probe size turn a cell height into an em.
  cairo_set_font_size(Cr_, Probe);
  cairo_font_extents_t Unit;
  cairo_font_extents(Cr_, &Unit);
  // A negative height is the character height (the em), a positive one the
  // cell height (ascent plus descent); both in logical units.
  double Em;
  if (F.Height < 0) Em = -static_cast<double>(F.Height) * Sy;
  else if (F.Height > 0) Em = F.Height * Sy * Probe / std::max(Probe / 2, Unit.ascent + Unit.descent);
  else Em = 12 * PixelScale;
  // Sizes at or below 0.05 units, or above 1e5, draw nothing; the save above is undone first.
  if (!(Em > 0.05) || Em > 1e5) {
    cairo_restore(Cr_);
    return;
  }
  cairo_set_font_size(Cr_, Em);
  cairo_font_extents_t E;
  cairo_font_extents(Cr_, &E);
  // Without a font width, letters widen by the mapping's aspect ratio.
  double Stretch = std::clamp(Sx / Sy, 0.01, 100.0);
  if (F.Width != 0) {
    // A font width asks for that average character width (logical units):
    // the letters are widened or narrowed to it. The average is the one
    // fonts state, weighted by the frequency of the lower-case letters.
    static constexpr std::pair<char, int> Weights[] = {
        {'a', 64}, {'b', 14}, {'c', 27}, {'d', 35}, {'e', 100}, {'f', 20}, {'g', 14}, {'h', 42}, {'i', 63},
        {'j', 3},  {'k', 6},  {'l', 35}, {'m', 20}, {'n', 56},  {'o', 56}, {'p', 17}, {'q', 4},  {'r', 49},
        {'s', 56}, {'t', 71}, {'u', 31}, {'v', 10}, {'w', 18},  {'x', 3},  {'y', 18}, {'z', 2},  {' ', 166}};
    double Sum = 0;
    for (const auto& [Letter, Weight] : Weights) {
      const char Text[2] = {Letter, 0};
      cairo_text_extents_t T;
      cairo_text_extents(Cr_, Text, &T);
      Sum += T.x_advance * Weight;
    }
    // The weights add up to 1000, so this is the weighted average advance.
    const double Natural = Sum / 1000;
    const double Wanted = std::fabs(static_cast<double>(F.Width)) * Sx;
    if (Natural > 0 && std::isfinite(Wanted)) Stretch = std::clamp(Wanted / Natural, 0.01, 100.0);
  }

  // Dx is used only when it gives an advance for every unit. Otherwise each unit advances by its
  // measured width times Stretch plus the extra character spacing, and an empty unit advances 0.
  bool UseDx = !Dx.empty() && Dx.size() >= Units.size();
  std::vector<double> Advance(Units.size(), 0);
  double Total = 0;
  for (std::size_t I = 0; I < Units.size(); ++I) {
    if (UseDx) {
      Advance[I] = Dx[I] * Sx;
    } else if (!Units[I].empty()) {
      cairo_text_extents_t T;
      cairo_text_extents(Cr_, Units[I].c_str(), &T);
      Advance[I] = T.x_advance * Stretch + Dc_.CharExtra * Sx;
    }
    if (!std::isfinite(Advance[I])) Advance[I] = 0;
    Total += Advance[I];
  }
  double Ox = 0, Oy = 0;
  // Horizontal bits: 2 right-aligns, 6 centres, anything else starts at the reference point.
  switch (Dc_.TextAlign & 6) {
    case 2: Ox = -Total; break;
    case 6: Ox = -Total / 2; break;
    default: break;
  }
  // Vertical bits: 24 puts the baseline on the reference point, 8 puts the descent line there, and
  // otherwise the top of the ascent.
  switch (Dc_.TextAlign & 24) {
    case 24: Oy = 0; break;
    case 8: Oy = -E.descent; break;
    default: Oy = E.ascent; break;
  }
  // The y axis of the logical space may point up; text stays upright.
  double Angle = WorldAngle - static_cast<double>(F.Escapement) * Pi / 1800;
  cairo_translate(Cr_, Px, Py);
  cairo_rotate(Cr_, Angle);
  // An opaque background fills the cell from ascent to descent across the whole advance.
  if (Dc_.BkMode == 2 && Total != 0) {
    cairo_rectangle(Cr_, Ox, Oy - E.ascent, Total, E.ascent + E.descent);
    SetColor(Cr_, Dc_.BkColor);
    cairo_fill(Cr_);
  }
  SetColor(Cr_, Dc_.TextColor);
  double X = Ox;
  for (std::size_t I = 0; I < Units.size(); ++I) {
    if (!Units[I].empty()) {
      cairo_save(Cr_);
      cairo_translate(Cr_, X, Oy);
      // Only the glyphs are stretched; the pen moves by the advances computed above.
      cairo_scale(Cr_, Stretch, 1);
      cairo_move_to(Cr_, 0, 0);
      cairo_show_text(Cr_, Units[I].c_str());
      cairo_restore(Cr_);
    }
    X += Advance[I];
  }
  // Line thickness is a fourteenth of the em, at least one unit.
  double Thickness = std::max(Em / 14, 1.0);
  if (F.Underline) cairo_rectangle(Cr_, Ox, Oy + Em * 0.1, Total, Thickness);
  if (F.StrikeOut) cairo_rectangle(Cr_, Ox, Oy - E.ascent * 0.3, Total, Thickness);
  if (F.Underline || F.StrikeOut) cairo_fill(Cr_);
  cairo_restore(Cr_);

  if (UpdateCp) {
    // The new position lies along the rotated baseline, Total units from the reference point,
    // converted back to logical units.
    double Ex = Px + std::cos(Angle) * Total, Ey = Py + std::sin(Angle) * Total;
    cairo_matrix_t Inverse = M;
    if (cairo_matrix_invert(&Inverse) == CAIRO_STATUS_SUCCESS) {
      cairo_matrix_transform_point(&Inverse, &Ex, &Ey);
      Dc_.Current = {Ex, Ey};
    }
  }
}

// ---- bitmaps ---------------------------------------------------------------

void GdiCanvas::StretchBitmap(RectD Dest, RectD Source, const Dib& Bitmap, std::uint32_t Rop, double Alpha) {
  if (InPath_ || !Bitmap.Surface) return;
  double Sw = Source.Right - Source.Left, Sh = Source.Bottom - Source.Top;
  double Dw = Dest.Right - Dest.Left, Dh = Dest.Bottom - Dest.Top;
  // Any zero-sized source or destination draws nothing.
  if (Sw == 0 || Sh == 0 || Dw == 0 || Dh == 0) return;
  const std::uint32_t Code = (Rop >> 16) & 0xFF;
  if (Code == 0xAA) return;  // destination unchanged
  // A recorded monochrome bitmap reaches a colour device in the text colour
  // (0 bits) and the background colour (1 bits).
  std::shared_ptr<cairo_surface_t> Colored;
  cairo_surface_t* Surface = Bitmap.Surface.get();
  if (IsMonochrome(Bitmap)) {
    Colored = Recolored(Surface, Dc_.TextColor, Dc_.BkColor);
    if (!Colored) return;
    Surface = Colored.get();
  }
  // Copies (and alpha blends) are drawn smoothly scaled; every other
  // operation combines pixels bit by bit.
  if (Code != 0xCC && Alpha >= 1 && RasterOperation(Dest, Source, &Bitmap, Surface, Rop)) return;
  cairo_save(Cr_);
  cairo_new_path(Cr_);
  UseLogical();
  cairo_translate(Cr_, Dest.Left, Dest.Top);
  // Maps bitmap pixels of Source onto the logical Dest rectangle.
  cairo_scale(Cr_, Dw / Sw, Dh / Sh);
  cairo_translate(Cr_, -Source.Left, -Source.Top);
  cairo_matrix_t Check;
  cairo_get_matrix(Cr_, &Check);
  if (!UsableMatrix(Check)) {
    cairo_restore(Cr_);
    return;
  }
  // The rectangle is in bitmap pixels, so only the Source area is painted.
  cairo_rectangle(Cr_, Source.Left, Source.Top, Sw, Sh);
  cairo_pattern_t* Pattern = cairo_pattern_create_for_surface(Surface);
  // PAD repeats the edge pixels instead of fading to transparent at the border.
  cairo_pattern_set_extend(Pattern, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(Pattern, CAIRO_FILTER_GOOD);
  cairo_set_source(Cr_, Pattern);
  cairo_pattern_destroy(Pattern);
  UseTarget();
  if (Alpha < 1) {
    // cairo_fill has no alpha, so the rectangle becomes a clip and is painted with the alpha.
    cairo_clip(Cr_);
    cairo_paint_with_alpha(Cr_, std::max(Alpha, 0.0));
  } else {
    cairo_fill(Cr_);
  }
  cairo_restore(Cr_);
}

// ---- clipping --------------------------------------------------------------

void GdiCanvas::ClipToPath(int Mode) {
  UseTarget();
  // The current path, in target units, is taken and cleared; a failed copy leaves the clip
  // unchanged.
  std::unique_ptr<cairo_path_t, PathDeleter> Shape(cairo_copy_path(Cr_));
  cairo_new_path(Cr_);
  if (!Shape || Shape->status != CAIRO_STATUS_SUCCESS) return;
  cairo_fill_rule_t Rule = cairo_get_fill_rule(Cr_);
  switch (Mode) {
    case ClipAnd:
      cairo_append_path(Cr_, Shape.get());
      cairo_clip(Cr_);
      break;
    case ClipDiff:
      // Even-odd over the bounds rectangle plus the shape leaves the bounds with the shape cut
      // out.
      cairo_rectangle(Cr_, Bounds_.Left, Bounds_.Top, Bounds_.Right - Bounds_.Left, Bounds_.Bottom - Bounds_.Top);
      cairo_append_path(Cr_, Shape.get());
      cairo_set_fill_rule(Cr_, CAIRO_FILL_RULE_EVEN_ODD);
      cairo_clip(Cr_);
      cairo_set_fill_rule(Cr_, Rule);
      break;
    case ClipCopy:
      ResetClip();
      cairo_append_path(Cr_, Shape.get());
      cairo_clip(Cr_);
      break;
    default:  // union and exclusive-or cannot narrow the clip: allow the whole picture
      ResetClip();
      break;
  }
}

void GdiCanvas::ResetClip() {
  cairo_new_path(Cr_);
  // cairo_reset_clip would also drop the constructor's clip, so the bounds are clipped again.
  cairo_reset_clip(Cr_);
  UseTarget();
  cairo_rectangle(Cr_, Bounds_.Left, Bounds_.Top, Bounds_.Right - Bounds_.Left, Bounds_.Bottom - Bounds_.Top);
  cairo_clip(Cr_);
}

void GdiCanvas::IntersectClip(RectD R) { ClipRects({R}, ClipAnd, true); }

void GdiCanvas::ExcludeClip(RectD R) { ClipRects({R}, ClipDiff, true); }

void GdiCanvas::ClipRects(const std::vector<RectD>& Rects, int Mode, bool Logical) {
  std::unique_ptr<cairo_path_t, PathDeleter> Pending;
  // Clipping consumes the cairo path, so a path being recorded is copied and put back at the end.
  if (InPath_) Pending.reset(cairo_copy_path(Cr_));
  if (Rects.empty() && Mode == ClipCopy) {
    ResetClip();
  } else {
    cairo_new_path(Cr_);
    cairo_matrix_t M = Logical ? LogicalToTarget() : RegionToTarget(), Full;
    cairo_matrix_multiply(&Full, &M, &Base_);
    if (UsableMatrix(Full)) {
      cairo_set_matrix(Cr_, &Full);
      for (const RectD& R0 : Rects) {
        RectD R = Normalized(R0);
        cairo_rectangle(Cr_, R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
      }
      // An empty list becomes a zero-size rectangle, so intersecting with it clips everything
      // away.
      if (Rects.empty()) cairo_rectangle(Cr_, 0, 0, 0, 0);
      cairo_fill_rule_t Rule = cairo_get_fill_rule(Cr_);
      // Winding makes overlapping rectangles clip as their union.
      cairo_set_fill_rule(Cr_, CAIRO_FILL_RULE_WINDING);
      ClipToPath(Mode);
      cairo_set_fill_rule(Cr_, Rule);
    }
  }
  cairo_new_path(Cr_);
  UseTarget();
  if (Pending && Pending->status == CAIRO_STATUS_SUCCESS) cairo_append_path(Cr_, Pending.get());
}

void GdiCanvas::ClipPath(int Mode) {
  // Clips with the path from EndPath under the current fill mode and consumes it.
  if (!Path_ || InPath_) return;
  cairo_new_path(Cr_);
  UseTarget();
  cairo_append_path(Cr_, Path_.get());
  cairo_set_fill_rule(Cr_, Dc_.FillMode == 2 ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  ClipToPath(Mode);
  Path_.reset();
}

// ---- saved states ----------------------------------------------------------

void GdiCanvas::SaveDc() {
  // Each saved Dc_ is paired with a cairo_save, so restoring also brings back the clip.
  if (Saved_.size() >= 256) return;  // deeper nesting is not honoured
  Saved_.push_back(Dc_);
  cairo_save(Cr_);
}

void GdiCanvas::RestoreDc(int Relative) {
  // A negative value pops that many levels; a positive one returns to that absolute level. With 3
  // saved, 2 pops 2, while 0 or any level out of range is ignored.
  std::int64_t Levels =
      Relative < 0 ? -static_cast<std::int64_t>(Relative) : static_cast<std::int64_t>(Saved_.size()) - Relative + 1;
  if (Levels <= 0 || Levels > static_cast<std::int64_t>(Saved_.size())) return;
  std::unique_ptr<cairo_path_t, PathDeleter> Pending;
  // A path being recorded is copied before the restores and put back after them.
  if (InPath_) Pending.reset(cairo_copy_path(Cr_));
  for (std::int64_t I = 0; I < Levels; ++I) {
    Dc_ = Saved_.back();
    Saved_.pop_back();
    cairo_restore(Cr_);
  }
  if (Pending && Pending->status == CAIRO_STATUS_SUCCESS) {
    cairo_new_path(Cr_);
    cairo_append_path(Cr_, Pending.get());
  }
}

// ---- paths -----------------------------------------------------------------

void GdiCanvas::BeginPath() {
  // Until EndPath, shapes only add to the cairo path and nothing is drawn.
  InPath_ = true;
  Path_.reset();
  cairo_new_path(Cr_);
}

void GdiCanvas::EndPath() {
  if (!InPath_) return;
  InPath_ = false;
  // The path is copied in target units, the same space FillPath, StrokePath and ClipPath use when
  // appending it again.
  UseTarget();
  Path_.reset(cairo_copy_path(Cr_));
  if (Path_ && Path_->status != CAIRO_STATUS_SUCCESS) Path_.reset();
  cairo_new_path(Cr_);
}

void GdiCanvas::AbortPath() {
  InPath_ = false;
  Path_.reset();
  cairo_new_path(Cr_);
}

void GdiCanvas::CloseFigure() {
  if (InPath_ && cairo_has_current_point(Cr_)) cairo_close_path(Cr_);
}

void GdiCanvas::FillPath() {
  // Each path operation consumes the recorded path, so a second call does nothing.
  if (!Path_ || InPath_) return;
  cairo_new_path(Cr_);
  UseTarget();
  cairo_append_path(Cr_, Path_.get());
  FillCurrent(Dc_.CurrentBrush);
  cairo_new_path(Cr_);
  Path_.reset();
}

void GdiCanvas::StrokePath() {
  if (!Path_ || InPath_) return;
  cairo_new_path(Cr_);
  UseTarget();
  cairo_append_path(Cr_, Path_.get());
  StrokeCurrent();
  cairo_new_path(Cr_);
  Path_.reset();
}

void GdiCanvas::StrokeAndFillPath() {
  if (!Path_ || InPath_) return;
  cairo_new_path(Cr_);
  UseTarget();
  cairo_append_path(Cr_, Path_.get());
  // The fill comes first so the outline lies on top.
  FillCurrent(Dc_.CurrentBrush);
  StrokeCurrent();
  cairo_new_path(Cr_);
  Path_.reset();
}

}  // namespace platform::metafile
