#include "Platform/Sdl/SdlBackend.h"

#include "Platform/App/ChildrenGuard.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "Platform/Core/PixelBands.h"
#include "Platform/Core/StartupTrace.h"
#include "Platform/Sdl/KeyMap.h"
#include "Platform/Sdl/X11Title.h"
#include "Platform/Core/Clock.h"

namespace platform {
namespace {

ShiftState CurrentShift() {
  ShiftState S = 0;
  const SDL_Keymod Mod = SDL_GetModState();
  if (Mod & KMOD_SHIFT) S |= ShiftKey;
  if (Mod & KMOD_ALT) S |= AltKey;
  if (Mod & KMOD_CTRL) S |= CtrlKey;
  const Uint32 Buttons = SDL_GetMouseState(nullptr, nullptr);
  if (Buttons & SDL_BUTTON_LMASK) S |= LeftButtonHeld;
  if (Buttons & SDL_BUTTON_RMASK) S |= RightButtonHeld;
  if (Buttons & SDL_BUTTON_MMASK) S |= MiddleButtonHeld;
  return S;
}

std::optional<MouseButton> ButtonOf(Uint8 Button) {
  switch (Button) {
    case SDL_BUTTON_LEFT: return MouseButton::Left;
    case SDL_BUTTON_RIGHT: return MouseButton::Right;
    case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
    default: return std::nullopt;
  }
}

}  // namespace

void SdlBackend::WindowFree::operator()(SDL_Window* W) const { SDL_DestroyWindow(W); }

SdlBackend::SdlBackend() = default;

SdlBackend::SdlBackend(const WindowPlacement& Placement) : Placement_(Placement) {}

SdlBackend::~SdlBackend() {
  Window_.reset();
  // The video subsystem stays up until the process ends: quitting it unloads
  // the X libraries SDL loaded, and what they keep for the process would then
  // be reported as leaked memory of no known library. The window is gone,
  // which is all the desktop sees.
}

namespace {

// SDL falls back on its invisible drivers (no screen at all) when no real
// display answers; a window there would play unseen for ever. They count
// only when chosen on purpose (SDL_VIDEODRIVER).
bool InvisibleDriverByFallback() {
  const char* Driver = SDL_GetCurrentVideoDriver();
  if (!Driver) return false;
  const std::string Name = Driver;
  if (Name != "offscreen" && Name != "dummy") return false;
  const char* Chosen = SDL_getenv("SDL_VIDEODRIVER");
  return !Chosen || Name != Chosen;
}

void SetVideoHints() {
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  // While SDL's video runs the screen saver and display power saving stay
  // off; the desktop shows who asks for it and why.
  SDL_SetHint(SDL_HINT_APP_NAME, "Lumora");
  SDL_SetHint(SDL_HINT_SCREENSAVER_INHIBIT_ACTIVITY_NAME, "Pr\xC3\xA4sentation l\xC3\xA4uft");
}

// How frames reach the screen. On X11 the window's own shared-memory image
// takes them: only the changed rectangles travel to the server and no GL
// driver is loaded (on a server without a GPU, GL start-up alone cost a
// quarter second, and every frame a full-window upload). Elsewhere SDL keeps
// its own choice (on Wayland a texture through its accelerated renderer).
// SDL_FRAMEBUFFER_ACCELERATION in the environment still decides over this.
void ChooseFramebuffer() {
  const char* Driver = SDL_GetCurrentVideoDriver();
  if (Driver && std::strcmp(Driver, "x11") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

}  // namespace

bool SdlBackend::VideoAvailable() {
  SetVideoHints();
  if (SDL_WasInit(SDL_INIT_VIDEO)) return !InvisibleDriverByFallback();
  StartupMark("display probe");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  StartupMark("SDL video started");
  const bool Visible = !InvisibleDriverByFallback();
  // A visible display stays open for the window that usually follows:
  // starting the video again costs a second connection to the server.
  if (!Visible) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return Visible;
}

void SdlBackend::StartVideo() {
  if (VideoStarted_) return;
  SetVideoHints();
  // Once per backend: a visible display VideoAvailable left open counts too.
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw std::runtime_error(std::string("Keine Anzeige: ") + SDL_GetError());
  if (InvisibleDriverByFallback()) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw std::runtime_error("Keine Anzeige");
  }
  ChooseFramebuffer();
  VideoStarted_ = true;
}

std::int32_t SdlBackend::ScreenCount() {
  StartVideo();
  return std::max(SDL_GetNumVideoDisplays(), 0);
}

TRect SdlBackend::PrimaryScreen() {
  StartVideo();
  SDL_Rect R;
  if (SDL_GetDisplayBounds(Placement_.Screen, &R) != 0)
    throw std::runtime_error(std::string("Keine Anzeige: ") + SDL_GetError());
  if (!Placement_.Windowed) return TRect{R.x, R.y, R.x + R.w, R.y + R.h};
  // A window: its client area is the whole "screen" the form covers.
  const std::int32_t W = Placement_.Width > 0 ? Placement_.Width : std::max(R.w * 2 / 3, 320);
  const std::int32_t H = Placement_.Height > 0 ? Placement_.Height : std::max(R.h * 2 / 3, 200);
  return TRect{0, 0, W, H};
}

void SdlBackend::OpenWindow(const std::string& Title, const TRect& Bounds) {
  StartVideo();
  if (Placement_.Windowed) {
    const int Centred = static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(Placement_.Screen));
    Window_.reset(SDL_CreateWindow(Title.c_str(), Centred, Centred, Bounds.Width(), Bounds.Height(),
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_INPUT_FOCUS));
  } else {
    // Hidden first: full screen is asked of the window manager only when one
    // runs. Without one (a kiosk session) the borderless window over the
    // screen is all there is to it, and SDL would wait a tenth of a second
    // for an answer that never comes.
    Window_.reset(SDL_CreateWindow(Title.c_str(), Bounds.Left, Bounds.Top, Bounds.Width(), Bounds.Height(),
                                   SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN | SDL_WINDOW_INPUT_FOCUS));
    if (Window_ && X11WindowManagerRuns(Window_.get()))
      SDL_SetWindowFullscreen(Window_.get(), SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (Window_) SDL_ShowWindow(Window_.get());
  }
  Origin_ = TPoint{Bounds.Left, Bounds.Top};
  HaveMotion_ = false;
  if (!Window_) throw std::runtime_error(std::string("Fenster: ") + SDL_GetError());
  Surface_ = nullptr;
  WholeFrameDue_ = true;
  SetLegacyX11Title(Window_.get(), Title);
  SDL_StartTextInput();
  SDL_DisableScreenSaver();
  SDL_ShowCursor(CursorVisible_ ? SDL_ENABLE : SDL_DISABLE);
  // Full-screen desktop may give the window another size than asked for.
  int W = 0, H = 0;
  SDL_GetWindowSize(Window_.get(), &W, &H);
  if (W > 0 && H > 0 && (W != Bounds.Width() || H != Bounds.Height())) {
    InputEvent Size;
    Size.Type = InputEvent::Kind::Resize;
    Size.Position = TPoint{W, H};
    Pending_.push_back(Size);
  }
}

void SdlBackend::CloseWindow() {
  SDL_StopTextInput();
  if (VideoStarted_) SDL_EnableScreenSaver();
  Window_.reset();
  Surface_ = nullptr;
  SurfaceWidth_ = SurfaceHeight_ = 0;
}

bool SdlBackend::WindowHasInputFocus() {
  return Window_ && (SDL_GetWindowFlags(Window_.get()) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void SdlBackend::SetTitle(const std::string& Title) {
  if (!Window_) return;
  SDL_SetWindowTitle(Window_.get(), Title.c_str());
  SetLegacyX11Title(Window_.get(), Title);
}

namespace {

// Window surfaces are 32-bit XRGB almost everywhere: the screen's pixels are
// then copied as they are; any other layout is converted.
bool SameLayout(const SDL_Surface& Surface) {
  const SDL_PixelFormat& F = *Surface.format;
  return F.BytesPerPixel == 4 && F.Rmask == 0x00FF0000u && F.Gmask == 0x0000FF00u && F.Bmask == 0x000000FFu;
}

}  // namespace

PixelView SdlBackend::FrameBuffer(std::int32_t Width, std::int32_t Height) {
  // The window surface itself, when it holds the last frame and has the
  // screen's size and pixel layout: composing there saves one copy of every
  // changed pixel.
  if (!Window_ || WholeFrameDue_) return {};
  SDL_Surface* Surface = SDL_GetWindowSurface(Window_.get());
  if (!Surface || Surface != Surface_ || Surface->w != Width || Surface->h != Height || SDL_MUSTLOCK(Surface) ||
      !SameLayout(*Surface) || Surface->pitch % 4 != 0)
    return {};
  return PixelView{static_cast<TColor32*>(Surface->pixels), Width, Height, Surface->pitch / 4};
}

void SdlBackend::Present(const PixelView& Screen, const std::vector<TRect>& Changed) {
  if (!Window_ || Screen.Width <= 0 || Screen.Height <= 0) return;
  // Valid until the window's size changes; then SDL makes a new one here.
  SDL_Surface* Surface = SDL_GetWindowSurface(Window_.get());
  if (!Surface) throw std::runtime_error(std::string("Fenster: ") + SDL_GetError());
  if (Surface != Surface_ || Surface->w != SurfaceWidth_ || Surface->h != SurfaceHeight_) WholeFrameDue_ = true;
  Surface_ = Surface;
  SurfaceWidth_ = Surface->w;
  SurfaceHeight_ = Surface->h;
  const TRect Window = IntersectRect(TRect{0, 0, Screen.Width, Screen.Height}, TRect{0, 0, Surface->w, Surface->h});
  Parts_.clear();
  if (WholeFrameDue_) {
    // Beyond the screen's pixels (the window grew before the canvas did)
    // the surface shows black.
    if (Window.Right < Surface->w || Window.Bottom < Surface->h) SDL_FillRect(Surface, nullptr, 0);
    Parts_.push_back(TRect{0, 0, Surface->w, Surface->h});
  } else {
    for (const TRect& Part : Changed) {
      const TRect Cut = IntersectRect(Part, Window);
      if (!Cut.IsEmpty()) Parts_.push_back(Cut);
    }
  }
  if (Parts_.empty()) return;
  if (Screen.Bits == Surface->pixels) {
    // Composed in place (FrameBuffer): only the server is told.
    Update();
    return;
  }
  const bool Locked = SDL_MUSTLOCK(Surface);
  if (Locked && SDL_LockSurface(Surface) != 0) throw std::runtime_error(std::string("Fenster: ") + SDL_GetError());
  const bool Plain = SameLayout(*Surface);
  for (const TRect& Part : Parts_) {
    const TRect Area = IntersectRect(Part, Window);
    if (Area.IsEmpty()) continue;
    auto* Pixels = static_cast<std::uint8_t*>(Surface->pixels);
    const std::size_t RowBytes = static_cast<std::size_t>(Area.Width()) * sizeof(TColor32);
    if (Plain) {
      // Large areas (cross-fades, full frames) on both cores.
      ForEachRowBand(Area.Height(), std::int64_t{Area.Width()} * Area.Height(),
                     [&](std::int32_t Begin, std::int32_t End) {
                       for (std::int32_t Y = Area.Top + Begin; Y < Area.Top + End; ++Y)
                         std::memcpy(Pixels + static_cast<std::size_t>(Y) * Surface->pitch + Area.Left * 4u,
                                     Screen.Row(Y) + Area.Left, RowBytes);
                     });
    } else {
      SDL_ConvertPixels(Area.Width(), Area.Height(), SDL_PIXELFORMAT_ARGB8888, Screen.Row(Area.Top) + Area.Left,
                        Screen.Stride * static_cast<int>(sizeof(TColor32)), Surface->format->format,
                        Pixels + static_cast<std::size_t>(Area.Top) * Surface->pitch +
                            static_cast<std::size_t>(Area.Left) * Surface->format->BytesPerPixel,
                        Surface->pitch);
    }
  }
  if (Locked) SDL_UnlockSurface(Surface);
  Update();
}

void SdlBackend::Update() {
  std::vector<SDL_Rect> Rects;
  Rects.reserve(Parts_.size());
  for (const TRect& Part : Parts_) Rects.push_back(SDL_Rect{Part.Left, Part.Top, Part.Width(), Part.Height()});
  if (SDL_UpdateWindowSurfaceRects(Window_.get(), Rects.data(), static_cast<int>(Rects.size())) != 0)
    throw std::runtime_error(std::string("Fenster: ") + SDL_GetError());
  WholeFrameDue_ = false;
}

std::vector<TColor32> SdlBackend::ReadScreen(std::int32_t& Width, std::int32_t& Height) {
  Width = Height = 0;
  if (!Window_ || !Surface_) return {};
  SDL_Surface* Surface = SDL_GetWindowSurface(Window_.get());
  if (!Surface || Surface != Surface_) return {};
  std::vector<TColor32> Pixels(static_cast<std::size_t>(Surface->w) * Surface->h);
  if (SDL_ConvertPixels(Surface->w, Surface->h, Surface->format->format, Surface->pixels, Surface->pitch,
                        SDL_PIXELFORMAT_ARGB8888, Pixels.data(), Surface->w * static_cast<int>(sizeof(TColor32))) != 0)
    return {};
  Width = Surface->w;
  Height = Surface->h;
  return Pixels;
}

std::optional<InputEvent> SdlBackend::PollEvent() {
  using K = InputEvent::Kind;
  if (!Pending_.empty()) {
    InputEvent E = Pending_.front();
    Pending_.erase(Pending_.begin());
    return E;
  }
  if (!VideoStarted_) return std::nullopt;
  SDL_Event S;
  while (SDL_PollEvent(&S)) {
    InputEvent E;
    switch (S.type) {
      case SDL_QUIT: E.Type = K::CloseRequest; return E;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        E.Type = S.type == SDL_KEYDOWN ? K::KeyDown : K::KeyUp;
        E.Key = VirtualKeyFromSdl(S.key.keysym.sym);
        E.Shift = CurrentShift();
        if (E.Key == 0) continue;
        if (S.type == SDL_KEYDOWN) {
          if (const char C = KeyPressCharFromSdl(S.key.keysym.sym)) {
            InputEvent Press;
            Press.Type = K::KeyPress;
            Press.Key = static_cast<unsigned char>(C);
            Pending_.push_back(Press);
          }
        }
        return E;
      }
      case SDL_TEXTINPUT: {
        const std::string Chars = TypedTextToCp1252(S.text.text);
        if (Chars.empty()) continue;
        for (const char C : Chars) {
          InputEvent Press;
          Press.Type = K::KeyPress;
          Press.Key = static_cast<unsigned char>(C);
          Pending_.push_back(Press);
        }
        E = Pending_.front();
        Pending_.erase(Pending_.begin());
        return E;
      }
      case SDL_MOUSEMOTION:
        E.Type = K::MouseMove;
        E.Position = TPoint{S.motion.x, S.motion.y};
        HaveMotion_ = true;
        Motion_ = E.Position;
        E.Shift = CurrentShift();
        return E;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        const auto Button = ButtonOf(S.button.button);
        if (!Button) continue;
        E.Type = S.type == SDL_MOUSEBUTTONDOWN ? K::MouseDown : K::MouseUp;
        E.Button = *Button;
        E.Position = TPoint{S.button.x, S.button.y};
        E.Shift = CurrentShift();
        return E;
      }
      case SDL_WINDOWEVENT:
        switch (S.window.event) {
          case SDL_WINDOWEVENT_FOCUS_GAINED: E.Type = K::FocusIn; return E;
          case SDL_WINDOWEVENT_FOCUS_LOST: E.Type = K::FocusOut; return E;
          case SDL_WINDOWEVENT_CLOSE: E.Type = K::CloseRequest; return E;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            WholeFrameDue_ = true;
            E.Type = K::Resize;
            E.Position = TPoint{S.window.data1, S.window.data2};
            return E;
          case SDL_WINDOWEVENT_EXPOSED:
            // The server may have dropped what the window showed.
            WholeFrameDue_ = true;
            E.Type = K::Expose;
            return E;
          default: continue;
        }
      default: continue;
    }
  }
  return std::nullopt;
}

bool SdlBackend::WaitUntil(std::optional<std::uint32_t> Tick) {
  if (!Pending_.empty()) return true;
  int Timeout = -1;
  if (Tick) {
    const auto Left = static_cast<std::int32_t>(*Tick - GetTickCount());
    Timeout = std::max(Left, 0);
  }
  if (!VideoStarted_) {
    if (Timeout < 0) return false;
    ::Sleep(static_cast<std::uint32_t>(Timeout));
    return true;
  }
  SDL_WaitEventTimeout(nullptr, Timeout);
  return true;
}

void SdlBackend::SetCursorVisible(bool Visible) {
  CursorVisible_ = Visible;
  if (VideoStarted_) SDL_ShowCursor(Visible ? SDL_ENABLE : SDL_DISABLE);
}

TPoint SdlBackend::PointerPosition() {
  if (!VideoStarted_) return TPoint{0, 0};
  if (HaveMotion_) return TPoint{Origin_.X + Motion_.X, Origin_.Y + Motion_.Y};
  int X = 0, Y = 0;
  SDL_GetGlobalMouseState(&X, &Y);
  if (Window_) {
    int WindowX = 0, WindowY = 0;
    SDL_GetWindowPosition(Window_.get(), &WindowX, &WindowY);
    return TPoint{Origin_.X + X - WindowX, Origin_.Y + Y - WindowY};
  }
  return TPoint{X, Y};
}

void SdlBackend::ShowMessageBox(const std::string& Title, const std::string& Text) {
  // SDL shows the box from a forked child: a signal ending the program now
  // ends the box too.
  const ChildrenGuard EndBoxWithUs;
  // Without a display the text goes to stderr instead.
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, Title.c_str(), Text.c_str(), Window_.get()) != 0)
    std::fprintf(stderr, "%s: %s\n", Title.c_str(), Text.c_str());
}

}  // namespace platform
