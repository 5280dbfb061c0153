// The window canvas hands the backend only the changed parts of a frame, as
// a few rectangles, and composes them where the backend asks.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Platform/App/Backend.h"
#include "Platform/App/Form.h"
#include "Platform/App/WindowCanvas.h"

namespace platform::testing {
namespace {

// Records what each Present hands on; may offer its own frame buffer.
class RecordingBackend final : public Backend {
public:
  bool OfferBuffer = false;
  std::vector<TColor32> Buffer;  // the frame buffer, with a wider stride than the screen
  static constexpr std::int32_t Stride = 128;
  std::vector<std::vector<TRect>> Presents;
  std::vector<TColor32> LastScreen;  // what the last Present showed, row by row
  std::int32_t Width = 0, Height = 0;

  TRect PrimaryScreen() override { return TRect{0, 0, 100, 80}; }
  void OpenWindow(const std::string&, const TRect&) override {}
  void CloseWindow() override {}
  void SetTitle(const std::string&) override {}
  std::optional<InputEvent> PollEvent() override { return std::nullopt; }
  bool WaitUntil(std::optional<std::uint32_t>) override { return false; }
  void SetCursorVisible(bool) override {}
  TPoint PointerPosition() override { return {}; }
  void ShowMessageBox(const std::string&, const std::string&) override {}

  PixelView FrameBuffer(std::int32_t W, std::int32_t H) override {
    if (!OfferBuffer) return {};
    Buffer.resize(static_cast<std::size_t>(Stride) * H);
    return PixelView{Buffer.data(), W, H, Stride};
  }
  void Present(const PixelView& Screen, const std::vector<TRect>& Changed) override {
    Presents.push_back(Changed);
    Width = Screen.Width;
    Height = Screen.Height;
    LastScreen.resize(static_cast<std::size_t>(Width) * Height);
    for (const TRect& Part : Changed)
      for (std::int32_t Y = Part.Top; Y < Part.Bottom; ++Y)
        for (std::int32_t X = Part.Left; X < Part.Right; ++X)
          LastScreen[static_cast<std::size_t>(Y) * Width + X] = Screen.Row(Y)[X];
  }
};

// Paints the part of Area inside the canvas and reports Area as changed.
void Paint(WindowCanvas& Canvas, const TRect& Area, TColor32 Colour) {
  const PixelView Front = Canvas.Front();
  const TRect Inside = IntersectRect(Area, TRect{0, 0, Front.Width, Front.Height});
  for (std::int32_t Y = Inside.Top; Y < Inside.Bottom; ++Y)
    for (std::int32_t X = Inside.Left; X < Inside.Right; ++X) Front.Row(Y)[X] = Colour;
  Canvas.FrontChanged(Area);
}

bool Covered(const std::vector<TRect>& Parts, std::int32_t X, std::int32_t Y) {
  return std::any_of(Parts.begin(), Parts.end(),
                     [&](const TRect& R) { return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom; });
}

class WindowCanvasTest : public ::testing::Test {
protected:
  void SetUp() override {
    Canvas.Resize(100, 80);
    Canvas.Present(Window, Display);  // the first frame is the whole window
  }
  void ExpectScreenShowsFront() {
    const PixelView Front = Canvas.Front();
    for (std::int32_t Y = 0; Y < 80; ++Y)
      for (std::int32_t X = 0; X < 100; ++X)
        ASSERT_EQ(Display.LastScreen[static_cast<std::size_t>(Y) * 100 + X], Front.Row(Y)[X]) << X << "," << Y;
  }
  Form Window;
  WindowCanvas& Canvas = Window.WindowBuffer();
  RecordingBackend Display;
};

TEST_F(WindowCanvasTest, ChangesFarApartArePresentedApartAndNeighboursJoin) {
  ASSERT_EQ(Display.Presents.size(), 1u);
  EXPECT_EQ(Display.Presents[0], (std::vector<TRect>{TRect{0, 0, 100, 80}}));
  Paint(Canvas, TRect{10, 10, 20, 20}, 0xFF0000FF);
  Paint(Canvas, TRect{20, 10, 30, 20}, 0xFF00FF00);  // continues the first: one rectangle
  Paint(Canvas, TRect{12, 12, 14, 14}, 0xFFFF0000);  // inside it
  Paint(Canvas, TRect{70, 60, 90, 70}, 0xFFFFFFFF);  // far away: apart
  Paint(Canvas, TRect{-5, 75, 3, 90}, 0xFF123456);   // cut to the window
  Canvas.Present(Window, Display);
  ASSERT_EQ(Display.Presents.size(), 2u);
  std::vector<TRect> Parts = Display.Presents[1];
  std::sort(Parts.begin(), Parts.end(), [](const TRect& A, const TRect& B) { return A.Left < B.Left; });
  EXPECT_EQ(Parts, (std::vector<TRect>{TRect{0, 75, 3, 80}, TRect{10, 10, 30, 20}, TRect{70, 60, 90, 70}}));
  ExpectScreenShowsFront();
  // Nothing changed: nothing presented.
  Canvas.Present(Window, Display);
  EXPECT_EQ(Display.Presents.size(), 2u);
}

TEST_F(WindowCanvasTest, ManyChangesMergeIntoFewRectanglesThatCoverThemAll) {
  std::vector<TPoint> Dots;
  for (std::int32_t I = 0; I < 300; ++I) Dots.push_back(TPoint{(I * 37) % 100, (I * 53) % 80});
  for (const TPoint& P : Dots)
    Paint(Canvas, TRect{P.X, P.Y, P.X + 1, P.Y + 1}, 0xFF000000u | static_cast<TColor32>(P.X * 2 + P.Y));
  Canvas.Present(Window, Display);
  const std::vector<TRect>& Parts = Display.Presents.back();
  EXPECT_LE(Parts.size(), WindowCanvas::MaxParts);
  for (const TPoint& P : Dots) EXPECT_TRUE(Covered(Parts, P.X, P.Y)) << P.X << "," << P.Y;
  ExpectScreenShowsFront();
}

TEST_F(WindowCanvasTest, FramesComposedInTheBackendsBufferAndBackInOurOwn) {
  Display.OfferBuffer = true;
  Paint(Canvas, TRect{0, 0, 100, 80}, 0xFF101010);
  Canvas.Present(Window, Display);
  Paint(Canvas, TRect{40, 30, 50, 40}, 0xFF202020);
  Canvas.Present(Window, Display);
  // Composed at the buffer's stride, only the change handed on.
  EXPECT_EQ(Display.Presents.back(), (std::vector<TRect>{TRect{40, 30, 50, 40}}));
  EXPECT_EQ(Display.Buffer[static_cast<std::size_t>(35) * RecordingBackend::Stride + 45], 0xFF202020u);
  EXPECT_EQ(Display.Buffer[static_cast<std::size_t>(35) * RecordingBackend::Stride + 55], 0xFF101010u);
  // The buffer is withdrawn (a new window surface): our own screen image
  // missed those frames, so all of it is composed and handed on.
  Display.OfferBuffer = false;
  Paint(Canvas, TRect{0, 0, 5, 5}, 0xFF303030);
  Canvas.Present(Window, Display);
  EXPECT_EQ(Display.Presents.back(), (std::vector<TRect>{TRect{0, 0, 100, 80}}));
  ExpectScreenShowsFront();
}

}  // namespace
}  // namespace platform::testing
