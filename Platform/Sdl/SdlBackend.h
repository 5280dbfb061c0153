#pragma once
// The real display through SDL2: one borderless full-screen-desktop window on
// the primary display, keys as virtual-key codes and Windows-1252
// characters, the mouse in window pixels, the pointer, message boxes.
// Frames go to the window's surface, only their changed rectangles, without
// waiting for the vertical blank: the show paces itself with sleeps.
#include <memory>
#include <vector>

#include "Platform/App/Backend.h"

struct SDL_Window;
struct SDL_Surface;

namespace platform {

// Installs the SDL display as the application's way to the real display
// (Application::InstallDisplayFactory). The programs' main calls it first.
void InstallSdlDisplay();

class SdlBackend final : public Backend {
public:
  SdlBackend();
  explicit SdlBackend(const WindowPlacement& Placement);
  ~SdlBackend() override;

  // Whether SDL's video can be started here (a display can be had).
  static bool VideoAvailable();
  bool OnDesktop() const override { return true; }
  // The number of screens (starts the video).
  std::int32_t ScreenCount() override;

  TRect PrimaryScreen() override;
  void OpenWindow(const std::string& Title, const TRect& Bounds) override;
  void CloseWindow() override;
  void SetTitle(const std::string& Title) override;
  bool WindowHasInputFocus() override;
  std::optional<InputEvent> PollEvent() override;
  bool WaitUntil(std::optional<std::uint32_t> Tick) override;
  PixelView FrameBuffer(std::int32_t Width, std::int32_t Height) override;
  void Present(const PixelView& Screen, const std::vector<TRect>& Changed) override;
  void SetCursorVisible(bool Visible) override;
  TPoint PointerPosition() override;
  void ShowMessageBox(const std::string& Title, const std::string& Text) override;

  // What the window shows now, read back from its surface (tests).
  std::vector<TColor32> ReadScreen(std::int32_t& Width, std::int32_t& Height);
  // The open window, or null (tests).
  SDL_Window* NativeWindow() const { return Window_.get(); }

private:
  struct WindowFree {
    void operator()(SDL_Window* W) const;
  };
  void StartVideo();
  // Tells the server about Parts_ of the window surface.
  void Update();
  WindowPlacement Placement_;
  bool VideoStarted_ = false;
  bool CursorVisible_ = true;
  // The last pointer position a motion event reported, in window pixels;
  // absolute moves (remote desktops, touch screens, scripted moves) arrive
  // this way as well.
  bool HaveMotion_ = false;
  TPoint Motion_;
  TPoint Origin_;  // the window's top-left corner in the coordinates PrimaryScreen gives
  std::unique_ptr<SDL_Window, WindowFree> Window_;
  // The window surface the last frame went to (owned by the window) and
  // its size: a new or resized surface holds nothing of the earlier frames.
  SDL_Surface* Surface_ = nullptr;
  std::int32_t SurfaceWidth_ = 0, SurfaceHeight_ = 0;
  bool WholeFrameDue_ = true;
  std::vector<TRect> Parts_;         // the rectangles of one Present, cut to the window
  std::vector<InputEvent> Pending_;  // events one SDL event turned into several
};

}  // namespace platform
