// One run of the SDL backend on a real (virtual) X display: a window covering
// the screen, a painted surface, then a small part of it painted anew; what
// the X server shows is read back from the server itself.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Platform/App/Application.h"
#include "Platform/App/Form.h"
#include "Platform/Sdl/SdlBackend.h"
#include "Platform/App/Timer.h"
#include "tests/App/AppTestSupport.h"

// Last: the X11 headers define macros (None, KeyPress) that clash with names above.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace platform::testing {
namespace {

// The window's pixels as the X server holds them (0x00RRGGBB).
std::vector<TColor32> ServerPixels(SDL_Window* Window, std::int32_t& Width, std::int32_t& Height) {
  Width = Height = 0;
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  if (!Window || !SDL_GetWindowWMInfo(Window, &Info) || Info.subsystem != SDL_SYSWM_X11) return {};
  XWindowAttributes Attributes;
  XSync(Info.info.x11.display, False);
  XGetWindowAttributes(Info.info.x11.display, Info.info.x11.window, &Attributes);
  XImage* Image = XGetImage(Info.info.x11.display, Info.info.x11.window, 0, 0, Attributes.width, Attributes.height,
                            AllPlanes, ZPixmap);
  if (!Image) return {};
  Width = Attributes.width;
  Height = Attributes.height;
  std::vector<TColor32> Pixels(static_cast<std::size_t>(Width) * Height);
  for (std::int32_t Y = 0; Y < Height; ++Y)
    for (std::int32_t X = 0; X < Width; ++X)
      Pixels[static_cast<std::size_t>(Y) * Width + X] = static_cast<TColor32>(XGetPixel(Image, X, Y)) & 0x00FFFFFF;
  XDestroyImage(Image);
  return Pixels;
}

TEST(SdlSmoke, APaintedSurfaceReachesTheRealScreen) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  ::setenv("SDL_VIDEODRIVER", "x11", 0);
  if (!SdlBackend::VideoAvailable()) GTEST_SKIP() << "SDL video cannot start";
  auto Owned = std::make_unique<SdlBackend>();
  SdlBackend* Sdl = Owned.get();
  Application& App = Application::Instance();
  App.SetBackend(std::move(Owned));
  {
    Form Window;
    SolidSurface Surface(&Window);
    Surface.SetAlign(Align::Client);
    Surface.Fill = 0xFF2060A0;
    std::vector<TColor32> Read;
    std::int32_t W = 0, H = 0;
    const TRect Small{10, 20, 40, 30};
    Timer Repaint, Done;
    Repaint.SetInterval(100);
    Repaint.SetOnTimer([&](Timer& T) {
      T.SetEnabled(false);
      Surface.Fill = 0xFFC03010;
      Surface.InvalidateRect(Small);
    });
    Done.SetInterval(300);
    Done.SetOnTimer([&](Timer&) {
      Read = ServerPixels(Sdl->NativeWindow(), W, H);
      Window.Close();
    });
    const TRect Screen = Sdl->PrimaryScreen();
    Window.ShowModal();
    EXPECT_EQ(Window.BoundsRect(), Screen);
    ASSERT_EQ(Read.size(), static_cast<std::size_t>(W) * H);
    ASSERT_GT(W, 0);
    // The first colour everywhere but in the part painted anew, which alone
    // was sent the second time.
    for (std::int32_t Y = 0; Y < H; ++Y)
      for (std::int32_t X = 0; X < W; ++X) {
        const bool Inside = X >= Small.Left && X < Small.Right && Y >= Small.Top && Y < Small.Bottom;
        ASSERT_EQ(Read[static_cast<std::size_t>(Y) * W + X], Inside ? 0xC03010u : 0x2060A0u) << X << "," << Y;
      }
  }
  App.SetBackend(nullptr);
}

}  // namespace
}  // namespace platform::testing
