// The presentation surface inside the running window (invalidation, flush,
// the buffer's size), the pixel rectangles of visible objects, and the
// background and colour rectangle on the stage.
#include <gtest/gtest.h>

#include "CommonImplementations/BitmapCanvas.h"
#include "Platform/Canvas/SystemColors.h"
#include "SlideObjects/BackgroundObjects.h"
#include "tests/Player/PlayerTestSupport.h"
#include "tests/Support/PlayerWindowDouble.h"

namespace playertest {
namespace {

// Opaque pixels in 0xAARRGGBB form, as the buffer and front store them.
constexpr TColor32 Red = 0xFFFF0000, Green = 0xFF00FF00, Black = 0xFF000000;

// A platform colour value (0x00BBGGRR, or a system colour) as an opaque pixel.
TColor32 PixelOf(TColor Color) {
  // A system colour is turned into an RGB value before the bytes are rearranged.
  const TColor C = platform::ResolveColor(Color);
  // Swaps the red and blue bytes and sets alpha, so 0x000000FF becomes 0xFFFF0000.
  return 0xFF000000 | ((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF);
}

// Runs Work once inside a 100 x 100 window's run, at 50 ms.
void InRunningWindow(const std::function<void(TKivoSlideShowPlayerForm&)>& Work) {
  TSlides Empty;
  OffscreenRun Run(100, 100);
  // Done stops further ticks from running Work again; the check after Play fails if the run ended
  // before the first tick.
  bool Done = false;
  Run.Every(50, [&](TKivoSlideShowPlayerForm& W) {
    if (Done) return;
    Done = true;
    Work(W);
  });
  Run.Play(Empty, 60);
  EXPECT_TRUE(Done);
}

TColor32 FrontAt(TKivoSlideShowPlayerForm& W, std::int32_t X, std::int32_t Y) {
  // The front holds only what a flush has copied out of the surface buffer.
  return W.WindowBuffer().Front().Row(Y)[X];
}

TEST(Surface, InvalidatedAreaIsCutToTheSurfaceAndCopiedFromTheBuffer) {
  InRunningWindow([](TKivoSlideShowPlayerForm& W) {
    TBitmap32& Buffer = W.Surface().Buffer();
    // The whole buffer is red, but only the invalidated part may reach the front.
    Buffer.FillArea(0, 0, 100, 100, Red);
    // Partly above and left of the surface, this is cut to {0, 0, 20, 20}: pixels up to 19 are
    // copied, and column and row 20 stay black.
    W.InvalidateArea(TRect{-10, -10, 20, 20});
    W.FlushSurface();
    EXPECT_EQ(FrontAt(W, 0, 0), Red);
    EXPECT_EQ(FrontAt(W, 19, 19), Red);
    EXPECT_EQ(FrontAt(W, 20, 19), Black);
    EXPECT_EQ(FrontAt(W, 19, 20), Black);
    // Right of or below the surface: no repaint is asked for at all.
    W.InvalidateArea(TRect{100, 0, 150, 50});
    W.InvalidateArea(TRect{0, 120, 50, 150});
    EXPECT_FALSE(W.PaintPending());
  });
}

TEST(Surface, FlushDoesNothingBeforeTheFirstInvalidationThroughTheWindow) {
  InRunningWindow([](TKivoSlideShowPlayerForm& W) {
    W.Surface().Buffer().FillArea(0, 0, 100, 100, Red);
    // Invalidates only on the box, not the window. The flush copies nothing and the paint stays
    // pending until InvalidateAll goes through the window.
    W.Surface().InvalidateRect(TRect{0, 0, 100, 100});
    W.FlushSurface();
    EXPECT_TRUE(W.PaintPending());
    EXPECT_EQ(FrontAt(W, 50, 50), Black);
    W.InvalidateAll();
    W.FlushSurface();
    EXPECT_FALSE(W.PaintPending());
    EXPECT_EQ(FrontAt(W, 50, 50), Red);
  });
}

TEST(Surface, InvalidateSurfaceRepaintsTheWindowOrOnlyMarksTheBuffer) {
  InRunningWindow([](TKivoSlideShowPlayerForm& W) {
    TWinPaintBox32& Box = W.Surface();
    W.InvalidateAll();
    W.FlushSurface();
    EXPECT_TRUE(Box.BufferValid());
    Box.Buffer().FillArea(0, 0, 100, 100, Green);
    // With these arguments only the buffer is marked invalid; no window repaint is requested.
    Box.InvalidateSurface(false, true);
    EXPECT_FALSE(Box.BufferValid());
    EXPECT_FALSE(W.PaintPending());
    // These arguments do request a repaint, and the next flush copies the green buffer.
    Box.InvalidateSurface(true, false);
    EXPECT_TRUE(W.PaintPending());
    W.FlushSurface();
    EXPECT_EQ(FrontAt(W, 99, 99), Green);
  });
}

TEST(Surface, BufferFollowsTheControlSizeAndStartsBlack) {
  TWinPaintBox32 Box;
  Box.SetBounds(0, 0, 30, 20);
  EXPECT_EQ(Box.GetClientRect(), (TRect{0, 0, 30, 20}));
  ASSERT_EQ(Box.Buffer().Width(), 30);
  ASSERT_EQ(Box.Buffer().Height(), 20);
  Box.Buffer().FillArea(0, 0, 30, 20, Red);
  // Resizing discards the contents: the new buffer is all black, including the formerly red
  // corner.
  Box.SetBounds(0, 0, 40, 25);
  EXPECT_EQ(Box.Buffer().Pixel(39, 24), Black);
  EXPECT_EQ(Box.Buffer().Pixel(0, 0), Black);
  // A zero size gives a 1 x 1 buffer, not an empty one.
  Box.SetBounds(0, 0, 0, 0);
  EXPECT_EQ(Box.Buffer().Width(), 1);
  EXPECT_EQ(Box.Buffer().Height(), 1);
  // The canvas draws into the buffer.
  platform::Canvas* Canvas = Box.BufferCanvas();
  ASSERT_NE(Canvas, nullptr);
  // The canvas draws straight into the buffer's memory.
  EXPECT_EQ(Canvas->Pixels().Bits, Box.Buffer().Bits());
}

TEST(VisibleObjects, PixelRectangleTruncatesTheRelativePlacement) {
  struct Case {
    TRelRect Placement;
    TRect Stage, Expected;
  };
  // Each edge is stage size times fraction, truncated. At 1023 x 767: 0.25 * 1023 = 255.75 gives
  // 255, 0.5 * 767 = 383.5 gives 383, 0.75 * 1023 = 767.25 gives 767. Fractions below 0 or above 1
  // are not clamped to the stage.
  const Case Cases[] = {
      {RelRect(0, 0, 1, 1), TRect{0, 0, 800, 600}, TRect{0, 0, 800, 600}},
      {RelRect(0.25, 0.5, 0.75, 1.0), TRect{0, 0, 1024, 768}, TRect{256, 384, 768, 768}},
      {RelRect(0.25, 0.5, 0.75, 1.0), TRect{0, 0, 1023, 767}, TRect{255, 383, 767, 767}},
      {RelRect(-0.5, 0.5, 1.5, 2.0), TRect{0, 0, 100, 100}, TRect{-50, 50, 150, 200}},
  };
  for (const Case& C : Cases) {
    TPVPColorRect Obj;
    Obj.Placement = C.Placement;
    EXPECT_EQ(Obj.PixelRect(C.Stage), C.Expected);
  }
}

TEST(ColorRect, FillsItsPixelRectangleOnTheStageWithItsColour) {
  struct Case {
    TColor Color;
    TColor32 Expected;
  };
  // A system colour value. PixelOf resolves it, so the expectation follows the platform's colour,
  // not a fixed number.
  const TColor BtnFace = 0xFF00000F;
  // 0x000000FF is pure red in platform byte order.
  for (const Case C : {Case{0x000000FF, Red}, Case{BtnFace, PixelOf(BtnFace)}}) {
    PlayerWindowDouble Stage(800, 600);
    TPVPColorRect Rect;
    Rect.Placement = RelRect(0, 0, 0.5, 0.5);
    Rect.RectColor = C.Color;
    Rect.Start(&Stage);
    Rect.Step();
    Stage.EndPaint();
    EXPECT_TRUE(Rect.IsFinished());
    EXPECT_EQ(Stage.Count("InvalidateAll"), 1u);
    const TBitmap32& B = Stage.Buffer();
    EXPECT_EQ(B.Pixel(0, 0), C.Expected);
    // Half of 800 x 600 is 400 x 300, so (399, 299) is the last filled pixel, and column 400 and
    // row 300 lie outside.
    EXPECT_EQ(B.Pixel(399, 299), C.Expected);
    EXPECT_NE(B.Pixel(400, 0), C.Expected);
    EXPECT_NE(B.Pixel(0, 300), C.Expected);
    // Done after its first step: a second one draws nothing more.
    Rect.Step();
    EXPECT_EQ(Stage.Count("InvalidateAll"), 1u);
  }
}

// The background on a stage does not paint the buffer itself. It asks for one full repaint and
// flush over two steps, and the green content survives.
TEST(Background, OnTheStageOnlyRepaintsTheWholeSurfaceOnce) {
  PlayerWindowDouble Stage(64, 48);
  Stage.Buffer().FillArea(0, 0, 64, 48, Green);
  TPVPBackground Background;
  Background.Start(&Stage);
  Background.Step();
  Background.Step();
  EXPECT_TRUE(Background.IsFinished());
  EXPECT_EQ(Stage.Calls, (std::vector<std::string>{"InvalidateAll", "FlushSurface"}));
  EXPECT_EQ(Stage.Buffer().Pixel(10, 10), Green);
}

TEST(Background, GenericDrawingFillsTheStageOnlyInFillModeOne) {
  // Only mode 1 paints, and only inside the clip (x below 20). Modes 0 and 2 leave the green
  // untouched.
  for (std::uint8_t Mode : {0, 1, 2}) {
    TBitmap32 Target;
    Target.Resize(40, 30);
    Target.FillArea(0, 0, 40, 30, Green);
    TPVPBackground Background;
    Background.FillMode = Mode;
    Background.BackgroundColor = 0x000000FF;
    {
      // The canvas exists only in this block; the pixels are checked after it is gone.
      auto Canvas = CanvasOnBitmap(Target);
      ASSERT_TRUE(Canvas);
      Canvas->SetClipRect(TRect{0, 0, 20, 30});
      Background.Draw(*Canvas, TRect{0, 0, 40, 30});
    }
    EXPECT_EQ(Target.Pixel(5, 5), Mode == 1 ? Red : Green) << int(Mode);
    EXPECT_EQ(Target.Pixel(30, 5), Green) << "outside the clip, mode " << int(Mode);
  }
}

TEST(ColorRect, RendersThroughTheRunningWindow) {
  TSlides Slides;
  auto Slide = std::make_unique<TSlide>();
  auto Rect = std::make_unique<TPVPColorRect>();
  Rect->Placement = RelRect(0, 0, 0.5, 0.5);
  Rect->RectColor = 0x0000FF00;  // green
  // The duration far outlasts the 400 the run is given, so the rectangle is still showing at 300.
  Rect->Duration = 5000;
  Slide->Objects.AddObject(std::move(Rect));
  Slides.AddSlide(std::move(Slide), nullptr);
  OffscreenRun Run(800, 600);
  Run.Play(Slides, 400);
  const platform::Frame* F = Run.Screen->FrameAt(300);
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->At(0, 0), Green);
  EXPECT_EQ(F->At(399, 299), Green);
  EXPECT_EQ(F->At(400, 299), Black);
  EXPECT_EQ(F->At(399, 300), Black);
  // Before the first slide tick the stage is black.
  const platform::Frame* Before = Run.Screen->FrameAt(50);
  ASSERT_NE(Before, nullptr);
  EXPECT_EQ(Before->At(0, 0), Black);
}

}  // namespace
}  // namespace playertest
