#pragma once
// What the application object needs from a display: one window at a time,
// its input, putting composed frames on the screen, the pointer and message
// boxes. Two implementations: SdlBackend (a real display, its own library
// Platform/Sdl/, which the programs' main installs) and OffscreenBackend (no
// display, virtual time, a frame store).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/App/Input.h"
#include "Platform/Core/PaintDevice.h"
#include "Platform/Core/Types.h"

namespace platform {

// Where a real display's window goes: the whole screen (the default) or a
// normal resizable window, on the primary screen or another one.
struct WindowPlacement {
  bool Windowed = false;
  std::int32_t Width = 0, Height = 0;  // windowed client size; 0: two thirds of the screen
  std::int32_t Screen = 0;             // the display's index, 0 the primary one
};

class Backend {
public:
  virtual ~Backend() = default;

  // Whether this is a real display on the desktop (message boxes appear
  // there), rather than one that only records.
  virtual bool OnDesktop() const { return false; }
  // The number of screens of the desktop.
  virtual std::int32_t ScreenCount() { return 1; }

  // The primary display in screen coordinates; a maximised form covers it.
  virtual TRect PrimaryScreen() = 0;
  // Opens the borderless window over Bounds; throws when it cannot.
  virtual void OpenWindow(const std::string& Title, const TRect& Bounds) = 0;
  virtual void CloseWindow() = 0;
  virtual void SetTitle(const std::string& Title) = 0;
  // Whether the open window holds the keyboard focus now. A window that gets
  // it later is told by a FocusIn event.
  virtual bool WindowHasInputFocus() { return true; }

  // The next waiting event, without blocking.
  virtual std::optional<InputEvent> PollEvent() = 0;
  // Nothing is left to do until Tick (a timer due then; nullopt: none at
  // all). Returns when an event may be waiting or Tick has come. Returns false
  // when nothing can ever happen again (a virtual run with no timers and no
  // scripted events left), so the loop must not wait.
  virtual bool WaitUntil(std::optional<std::uint32_t> Tick) = 0;
  // A run limit was reached: reported once, when the clock has passed it, or
  // when it has come and the loop is Idle (so what is due then runs first).
  virtual bool TakeRunLimit(bool Idle) {
    (void)Idle;
    return false;
  }

  // Pixels of Width x Height in which the next frame may be composed
  // directly, holding the last frame presented; or an empty view, and the
  // frame is composed elsewhere and copied. Valid until the next Present.
  virtual PixelView FrameBuffer(std::int32_t Width, std::int32_t Height) {
    (void)Width;
    (void)Height;
    return {};
  }
  // The composed screen of the window (maybe the FrameBuffer itself);
  // Changed lists the parts that are new (they may overlap; outside them the
  // screen is as last presented).
  virtual void Present(const PixelView& Screen, const std::vector<TRect>& Changed) = 0;

  virtual void SetCursorVisible(bool Visible) = 0;
  // The pointer in screen coordinates.
  virtual TPoint PointerPosition() = 0;

  // A plain message box (blocking on a display). Text and Title are UTF-8.
  virtual void ShowMessageBox(const std::string& Title, const std::string& Text) = 0;
};

// How the program reaches the real display: installed once by the programs'
// main (InstallSdlDisplay), so that the libraries below them know no
// particular display. Available: whether a display can be had here; Open: a
// display with the placement given (its window opens later, with a form).
struct DisplayFactory {
  std::function<bool()> Available;
  std::function<std::unique_ptr<Backend>(const WindowPlacement&)> Open;
};

}  // namespace platform
