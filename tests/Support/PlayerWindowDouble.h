#pragma once
// The tests' player window: a real back buffer of the given size, a window
// canvas that notes every area drawn onto it, and a record of everything
// else slides and objects ask of the window. It has a sound player only when
// one is given (Sound), and never a video panel.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "CommonImplementations/Bitmap32.h"
#include "CommonImplementations/BitmapCanvas.h"
#include "Platform/Canvas/Canvas.h"
#include "SlideObjects/PlayerWindow.h"

// The window's front buffer: a bitmap that notes every area drawn onto it.
class RecordingWindowCanvas final : public TBitmap32 {
public:
  void Changed(const TRect& Area) override {
    Areas.push_back(Area);
    TBitmap32::Changed(Area);
  }
  std::vector<TRect> Areas;
};

class PlayerWindowDouble : public PlayerWindow, public PlayerSurface {
public:
  explicit PlayerWindowDouble(std::int32_t Width = 800, std::int32_t Height = 600) {
    Buffer_.Resize(Width, Height);
    Window_.Resize(Width, Height);
    Window_.Areas.clear();
  }

  void InvalidateAll() override {
    Calls.push_back("InvalidateAll");
    if (FailInvalidate) throw std::runtime_error("Zeichenfehler");
  }
  void InvalidateArea(const TRect&) override { Calls.push_back("InvalidateArea"); }
  void FlushSurface() override { Calls.push_back("FlushSurface"); }
  PlayerSurface& PaintBox() override { return *this; }
  TSoundPlayer& SoundPlayer() override {
    if (!Sound) throw std::logic_error("no sound player on this stage");
    return *Sound;
  }
  TMoviePanel& VideoPlayer() override { throw std::logic_error("no video panel on this stage"); }

  TRect GetClientRect() override { return Buffer_.FullRect(); }
  std::int32_t ClientWidth() override { return Buffer_.Width(); }
  std::int32_t ClientHeight() override { return Buffer_.Height(); }
  TBitmap32& Buffer() override { return Buffer_; }
  platform::Canvas* BufferCanvas() override {
    Canvas_ = CanvasOnBitmap(Buffer_);
    return Canvas_.get();
  }
  void InvalidateRect(const TRect& Area) override {
    Calls.push_back("InvalidateRect");
    Invalidated.push_back(Area);
  }
  platform::PaintDevice& WindowCanvas() override { return Window_; }

  std::size_t Count(const std::string& Call) const {
    std::size_t N = 0;
    for (const auto& C : Calls) N += C == Call;
    return N;
  }
  // Drops the buffer canvas so that what it drew is in the pixels.
  void EndPaint() { Canvas_.reset(); }

  RecordingWindowCanvas& Window() { return Window_; }
  std::vector<std::string> Calls;
  std::vector<TRect> Invalidated;  // the areas of InvalidateRect, in order
  bool FailInvalidate = false;     // InvalidateAll raises
  TSoundPlayer* Sound = nullptr;   // the sound player objects reach; not owned

private:
  TBitmap32 Buffer_;
  RecordingWindowCanvas Window_;
  std::unique_ptr<platform::Canvas> Canvas_;
};

// Channels of a pixel, for comparisons within a tolerance.
inline bool NearColor(TColor32 A, TColor32 B, int Tolerance) {
  for (int Shift = 0; Shift < 24; Shift += 8) {
    const int D = static_cast<int>((A >> Shift) & 0xFF) - static_cast<int>((B >> Shift) & 0xFF);
    if (D > Tolerance || D < -Tolerance) return false;
  }
  return true;
}
