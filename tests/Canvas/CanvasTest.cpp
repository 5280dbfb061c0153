/*
 * Draws into a plain pixel buffer through platform::Canvas and reads single pixels back. The tests
 * cover filled rectangles, clipping, a clear brush, the system colour table, and stretched drawing
 * of raster and vector pictures. Pixels owns the buffer and hands out a PixelView whose stride
 * equals its width. The canvas writes straight into that storage, so results are read from Data
 * after each call.
 */
#include "Platform/Canvas/Canvas.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <vector>

#include "Platform/Canvas/SystemColors.h"
#include "Platform/Pictures/Picture.h"

namespace {

// The fill defaults to opaque black, so any pixel the canvas leaves alone reads 0xFF000000.
struct Pixels {
  Pixels(std::int32_t W, std::int32_t H, TColor32 Fill = 0xFF000000)
      : Data(static_cast<std::size_t>(W) * H, Fill), W(W), H(H) {}
  platform::PixelView View() { return platform::PixelView{Data.data(), W, H, W}; }
  TColor32 At(std::int32_t X, std::int32_t Y) const { return Data[static_cast<std::size_t>(Y) * W + X]; }
  std::vector<TColor32> Data;
  std::int32_t W, H;
};

TEST(Canvas, FillRectCoversLeftTopButNotRightBottom) {
  Pixels P(6, 5);
  platform::Canvas C(P.View());
  C.Brush.Color = 0x0000FF00;  // green
  C.FillRect(Rect(1, 1, 4, 3));
  for (std::int32_t Y = 0; Y < 5; ++Y)
    for (std::int32_t X = 0; X < 6; ++X) {
      const bool In = X >= 1 && X < 4 && Y >= 1 && Y < 3;
      // The brush colour has a zero top byte, yet the pixel reads 0xFF00FF00, so fills are stored
      // opaque.
      EXPECT_EQ(P.At(X, Y), In ? 0xFF00FF00u : 0xFF000000u) << X << "," << Y;
    }
}

TEST(Canvas, FillRectClipsAndHonoursAClearBrush) {
  Pixels P(4, 4);
  platform::Canvas C(P.View());
  C.Brush.Color = 0xFF000005;  // system colour: window background, white
  C.SetClipRect(Rect(0, 0, 2, 2));
  // The fill reaches far outside the surface, so only the clip limits it. (1,1) lies inside the
  // clip, while (2,2) sits on its right-bottom edge and stays black.
  C.FillRect(Rect(-10, -10, 10, 10));
  EXPECT_EQ(P.At(1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(P.At(2, 2), 0xFF000000u);
  C.SetClipRect(Rect(0, 0, 4, 4));
  // With a clear brush FillRect leaves every pixel as it was, so (3,3) stays black.
  C.Brush.Style = platform::BrushStyle::Clear;
  C.FillRect(Rect(0, 0, 4, 4));
  EXPECT_EQ(P.At(3, 3), 0xFF000000u);
}

TEST(Canvas, SystemColourTable) {
  EXPECT_EQ(platform::SystemColorRGB(8), 0x000000u);
  EXPECT_EQ(platform::SystemColorRGB(5), 0xFFFFFFu);
  EXPECT_EQ(platform::SystemColorRGB(15), 0xC8D0D4u);  // 212, 208, 200
  EXPECT_EQ(platform::SystemColorRGB(31), 0u);
  // A value whose top byte is 0xFF is looked up by its low byte, here 15; a value with a zero top
  // byte is kept as RGB.
  EXPECT_EQ(platform::ResolveColor(0xFF00000F), 0xC8D0D4u);
  EXPECT_EQ(platform::ResolveColor(0x00123456), 0x123456u);
}

TEST(Canvas, StretchDrawOfPictures) {
  platform::RasterImage Image;
  Image.Width = 2;
  Image.Height = 1;
  Image.Pixels = {0xFF000000, 0xFF0000FF};
  platform::RasterPicture Raster(Image);
  Pixels P(6, 2);
  platform::Canvas C(P.View());
  // Two source pixels are stretched over columns 1 to 4. The blue channel is 64 at column 2 and
  // 191 at column 3, between black and blue. Column 0, column 5 and row 1 stay untouched.
  C.StretchDraw(Rect(1, 0, 5, 1), Raster);  // bilinear
  EXPECT_EQ(P.At(0, 0), 0xFF000000u);
  EXPECT_EQ(P.At(2, 0) & 0xFF, 64u);
  EXPECT_EQ(P.At(3, 0) & 0xFF, 191u);
  EXPECT_EQ(P.At(4, 0), 0xFF0000FFu);
  EXPECT_EQ(P.At(5, 0), 0xFF000000u);
  EXPECT_EQ(P.At(2, 1), 0xFF000000u);

  // Frame paints its whole given rectangle red with Cairo, so ink shows exactly where StretchDraw
  // asked it to render.
  struct Frame : platform::Picture {
    std::int32_t Width() const override { return 10; }
    std::int32_t Height() const override { return 10; }
    void Render(cairo_t* Cr, double X, double Y, double W, double H) const override {
      cairo_set_source_rgb(Cr, 1, 0, 0);
      cairo_rectangle(Cr, X, Y, W, H);
      cairo_fill(Cr);
    }
  } Vector;
  C.SetClipRect(Rect(0, 0, 6, 1));
  // The destination is 3 by 2, but the clip covers only row 0, so row 1 stays black while columns
  // 0 to 2 of row 0 turn red.
  C.StretchDraw(Rect(0, 0, 3, 2), Vector);  // rendered at its drawn size, clipped
  EXPECT_EQ(P.At(0, 0), 0xFFFF0000u);
  EXPECT_EQ(P.At(2, 0), 0xFFFF0000u);
  EXPECT_EQ(P.At(0, 1), 0xFF000000u);
}

}  // namespace
