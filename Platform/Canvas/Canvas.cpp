/*
 * Implements the canvas over the caller's pixel memory along two paths. Rectangle fills and raster
 * stretches write the pixels directly. Text, vector pictures and CopyPixels draw through a Cairo
 * context on an image surface that wraps the same memory. Since both paths share one buffer, each
 * direct write is preceded by Flush, so pending Cairo drawing lands first, and followed by
 * MarkDirty, so Cairo rereads the memory. Cairo drawing ends with a flush. The clip is kept twice:
 * as Clip_ for direct writes and as the Cairo clip.
 */
#include "Platform/Canvas/Canvas.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Canvas/Stretch.h"
#include "Platform/Canvas/SystemColors.h"
#include "Platform/Canvas/TextLayout.h"
#include "Platform/Core/Cp1252.h"
#include "Platform/Core/Utf8.h"
#include "Platform/Pictures/Picture.h"

namespace platform {
namespace {

// An opaque pixel of a platform colour value.
TColor32 PixelOf(TColor Color) {
  // A colour value keeps red in its low byte, while the pixel wants red in byte 2, so red and blue
  // swap places; for example 0x000000FF becomes 0xFFFF0000.
  const TColor Rgb = ResolveColor(Color);
  return 0xFF000000u | ((Rgb & 0xFFu) << 16) | (Rgb & 0xFF00u) | ((Rgb >> 16) & 0xFFu);
}

void SetSource(cairo_t* Cr, TColor Color) {
  const TColor Rgb = ResolveColor(Color);
  // The same byte order applies here: the low byte is red and byte 2 is blue.
  cairo_set_source_rgb(Cr, (Rgb & 0xFF) / 255.0, ((Rgb >> 8) & 0xFF) / 255.0, ((Rgb >> 16) & 0xFF) / 255.0);
}

// Decodes 8-bit text and, unless NoPrefix, takes out the ampersands: "&x"
// marks x for underlining, "&&" stands for one "&", a final "&" is dropped.
std::string DecodeText(std::string_view Text, bool NoPrefix, std::vector<std::size_t>& Underlined) {
  std::string Out;
  Out.reserve(Text.size() + Text.size() / 4);
  // Underlined collects byte offsets into the UTF-8 output, not input indexes, because one
  // Windows-1252 byte can take several UTF-8 bytes; "a&bc" gives "abc" with Underlined {1}.
  for (std::size_t I = 0; I < Text.size(); ++I) {
    unsigned char C = static_cast<unsigned char>(Text[I]);
    if (!NoPrefix && C == '&') {
      // A lone "&" at the end stops the loop, so nothing is emitted for it.
      if (I + 1 >= Text.size()) break;
      C = static_cast<unsigned char>(Text[++I]);
      if (C != '&') Underlined.push_back(Out.size());
    }
    AppendUtf8(Out, Cp1252ToCodePoint(C));
  }
  return Out;
}

// Straight-alpha "over" for pictures with transparent pixels.
TColor32 Over(TColor32 F, TColor32 B) {
  const std::uint32_t A = F >> 24;
  if (A == 255) return F;
  if (A == 0) return B;
  const std::uint32_t Ia = 255 - A;
  TColor32 R = 0;
  for (int C = 0; C < 3; ++C) {
    // Each channel is mixed by the foreground alpha and rounded to nearest: with A 128, foreground
    // 255 and background 0, the result is (255*128+127)/255 = 128.
    const std::uint32_t V = (((F >> (8 * C)) & 0xFF) * A + ((B >> (8 * C)) & 0xFF) * Ia + 127) / 255;
    R |= V << (8 * C);
  }
  // The background's alpha is scaled by what the foreground leaves uncovered, so an opaque
  // background stays opaque: 128 + (255*127+127)/255 = 255.
  const std::uint32_t Ra = A + ((B >> 24) * Ia + 127) / 255;
  return R | (Ra << 24);
}

}  // namespace

Canvas::Canvas(const PixelView& Pixels)
    : Pixels_(Pixels),
      Clip_{0, 0, Pixels.Width, Pixels.Height},
      Surface_(nullptr, cairo_surface_destroy),
      Context_(nullptr, cairo_destroy) {
  if (!Pixels.Bits || Pixels.Width <= 0 || Pixels.Height <= 0) throw std::runtime_error("Canvas ohne Pixel");
  // PixelView's stride counts pixels and Cairo's counts bytes, hence the factor 4; if Cairo
  // refuses the stride or size, it returns an error surface, which the status check turns into an
  // exception.
  Surface_.reset(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(Pixels.Bits), CAIRO_FORMAT_ARGB32,
                                                     Pixels.Width, Pixels.Height, Pixels.Stride * 4));
  if (cairo_surface_status(Surface_.get()) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("Canvas: Cairo-Fläche nicht möglich");
  Context_.reset(cairo_create(Surface_.get()));
  if (cairo_status(Context_.get()) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("Canvas: Cairo-Kontext nicht möglich");
}

Canvas::~Canvas() {
  // Pending Cairo drawing is pushed into the memory before the caller uses the pixels again.
  if (Surface_) cairo_surface_flush(Surface_.get());
}

void Canvas::SetClipRect(const TRect& Clip) {
  // The clip is limited to the pixel area, so the direct writes in FillRect and StretchDraw stay
  // inside the buffer.
  Clip_ = IntersectRect(Clip, TRect{0, 0, Pixels_.Width, Pixels_.Height});
  cairo_reset_clip(Context_.get());
  cairo_rectangle(Context_.get(), Clip_.Left, Clip_.Top, Clip_.Width(), Clip_.Height());
  cairo_clip(Context_.get());
}

cairo_t* Canvas::Cairo() { return Context_.get(); }

void Canvas::CopyPixels(std::int32_t X, std::int32_t Y, const TColor32* Pixels, std::int32_t Width,
                        std::int32_t Height) {
  // Cairo only reads a source surface.
  std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> Source(
      cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(const_cast<TColor32*>(Pixels)),
                                          CAIRO_FORMAT_ARGB32, Width, Height, Width * 4),
      cairo_surface_destroy);
  // A size Cairo refuses, such as a zero width, yields an error surface, and then nothing is
  // copied.
  if (cairo_surface_status(Source.get()) != CAIRO_STATUS_SUCCESS) return;
  cairo_t* Cr = Cairo();
  cairo_save(Cr);
  // The SOURCE operator replaces the destination pixels, alpha included, instead of blending over
  // them.
  cairo_set_operator(Cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(Cr, Source.get(), X, Y);
  cairo_rectangle(Cr, X, Y, Width, Height);
  cairo_fill(Cr);
  cairo_restore(Cr);
  cairo_surface_flush(cairo_get_target(Cr));
}
void Canvas::MarkDirty() { cairo_surface_mark_dirty(Surface_.get()); }
void Canvas::Flush() { cairo_surface_flush(Surface_.get()); }

void Canvas::FillRect(const TRect& R) {
  if (Brush.Style == BrushStyle::Clear) return;
  const TRect Area = IntersectRect(R, Clip_);
  if (Area.IsEmpty()) return;
  // Cairo's pending work must reach memory before the direct writes, and MarkDirty afterwards
  // makes Cairo see them.
  Flush();
  const TColor32 P = PixelOf(Brush.Color);
  for (std::int32_t Y = Area.Top; Y < Area.Bottom; ++Y) std::fill_n(Pixels_.Row(Y) + Area.Left, Area.Width(), P);
  MarkDirty();
}

std::int32_t Canvas::DrawText(std::string_view Text, TRect& R, std::uint32_t Flags) {
  text::LayoutRequest Request;
  Request.Font = text::KeyOf(Font);
  Request.Text = DecodeText(Text, (Flags & DrawTextNoPrefix) != 0, Request.Underlined);
  Request.WordBreak = (Flags & DrawTextWordBreak) != 0;
  Request.SingleLine = (Flags & DrawTextSingleLine) != 0;
  Request.ExpandTabs = (Flags & DrawTextExpandTabs) != 0;
  Request.MaxWidth = R.Width();
  const text::Layout L = text::LayoutText(Request);
  const std::int32_t LineHeight = L.Metrics().LineHeight;
  const std::int32_t Height = L.Height();
  // This branch only measures and returns before any drawing; with word break the width is bounded
  // by R's width.
  if (Flags & DrawTextCalcRect) {
    R.Right = R.Left + L.Width();
    R.Bottom = R.Top + Height;
    return Height;
  }
  std::int32_t Top = R.Top;
  // A multi-line text always starts at R.Top.
  if (Request.SingleLine) {
    if (Flags & DrawTextBottom) Top = R.Bottom - LineHeight;
    else if (Flags & DrawTextVCenter) Top = R.Top + (R.Height() - LineHeight) / 2;
  }
  cairo_t* Cr = Context_.get();
  cairo_save(Cr);
  if (!(Flags & DrawTextNoClip)) {
    cairo_rectangle(Cr, R.Left, R.Top, R.Width(), R.Height());
    cairo_clip(Cr);
  }
  // Only the lines that reach into the clip are drawn: a long text on a
  // small stage costs what is seen, not what is stored.
  double ClipLeft = 0, ClipTop = 0, ClipRight = 0, ClipBottom = 0;
  cairo_clip_extents(Cr, &ClipLeft, &ClipTop, &ClipRight, &ClipBottom);
  // Clamping the step to at least 1 keeps the divisions below defined when the font reports a zero
  // line height.
  const std::int64_t Step = std::max<std::int32_t>(LineHeight, 1);
  const std::int64_t FirstSeen =
      std::max<std::int64_t>(0, static_cast<std::int64_t>(std::floor(ClipTop) - Top) / Step - 1);
  const std::int64_t EndSeen =
      std::min<std::int64_t>(L.LineCount(), static_cast<std::int64_t>(std::ceil(ClipBottom) - Top) / Step + 2);
  for (std::int32_t Line = static_cast<std::int32_t>(FirstSeen); Line < EndSeen; ++Line) {
    const std::int32_t W = L.LineWidth(Line);
    std::int32_t X = R.Left;
    if (Flags & DrawTextRight) X = R.Right - W;
    else if (Flags & DrawTextCenter) X = R.Left + (R.Width() - W) / 2;
    const std::int32_t Y = Top + Line * LineHeight;
    // The background covers only the line's own width, and antialiasing is off so the fill stays
    // on whole pixels.
    if (Brush.Style == BrushStyle::Solid && W > 0) {
      cairo_save(Cr);
      cairo_set_antialias(Cr, CAIRO_ANTIALIAS_NONE);
      SetSource(Cr, Brush.Color);
      cairo_rectangle(Cr, X, Y, W, LineHeight);
      cairo_fill(Cr);
      cairo_restore(Cr);
    }
    SetSource(Cr, Font.Color());
    L.DrawLine(Cr, Line, X, Y);
  }
  cairo_restore(Cr);
  Flush();
  // The result includes the offset from vertical alignment; centring adds (R.Height() -
  // LineHeight) / 2.
  return Top - R.Top + Height;
}

TPoint Canvas::TextExtent(std::string_view Text) {
  text::LayoutRequest Request;
  Request.Font = text::KeyOf(Font);
  // Measuring never treats "&" as a prefix, so a width taken here fits text drawn with
  // DrawTextNoPrefix.
  Request.Text = DecodeText(Text, true, Request.Underlined);
  Request.SingleLine = true;
  const text::Layout L = text::LayoutText(Request);
  return TPoint{L.Width(), L.Metrics().LineHeight};
}

void Canvas::StretchDraw(const TRect& R, const Picture& Picture) {
  if (R.IsEmpty()) return;
  const TRect Area = IntersectRect(R, Clip_);
  if (Area.IsEmpty()) return;
  // Raster pictures bypass Cairo: opaque ones are written straight into the pixels, and
  // transparent ones are blended row by row with Over.
  if (const RasterImage* Image = Picture.Raster()) {
    if (Image->Width <= 0 || Image->Height <= 0) return;
    Flush();
    const SourcePixels Src{Image->Pixels.data(), Image->Width, Image->Height, Image->Width};
    const StretchGeometry G{TRect{0, 0, Image->Width, Image->Height}, R, Area, EdgeMode::Clamp};
    if (!Image->HasAlpha) {
      StretchBilinearInto(Src, G, Pixels_);
    } else {
      StretchBilinear(Src, G, [this](std::int32_t X, std::int32_t Y, const TColor32* Row, std::int32_t N) {
        TColor32* D = Pixels_.Row(Y) + X;
        for (std::int32_t I = 0; I < N; ++I) D[I] = Over(Row[I], D[I]);
      });
    }
    MarkDirty();
    return;
  }
  cairo_t* Cr = Context_.get();
  cairo_save(Cr);
  cairo_rectangle(Cr, Area.Left, Area.Top, Area.Width(), Area.Height());
  cairo_clip(Cr);
  // The picture is laid out at R's full size, but the clip keeps drawing to the visible Area.
  Picture.Render(Cr, R.Left, R.Top, R.Width(), R.Height());
  cairo_restore(Cr);
  Flush();
}

void WarmUpFonts() { text::WarmUp(); }

}  // namespace platform
