// The player window on a real (virtual) X display through SDL: the demo's
// first slide reaches the screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Chore/KivoSlideShowPlayerForm.h"
#include "Chore/Registration.h"
#include "Platform/App/Application.h"
#include "Platform/Sdl/SdlBackend.h"
#include "Platform/App/Timer.h"
#include "Platform/Pictures/Picture.h"
#include "PluginEngine/PluginLists.h"
#include "Slides/Slides.h"

// Last: the X11 headers define macros (None, Status) that clash with the
// names above.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Skips rather than fails when there is no X display, no built demo, or SDL cannot start video.
TEST(SdlPlayer, TheDemosFirstSlideReachesTheRealScreen) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  const std::string Demo = std::string(LMO_SOURCE_DIR) + "/examples/demo/demo.lmo";
  if (!std::filesystem::exists(Demo)) GTEST_SKIP() << "the demo is not built";
  ::setenv("SDL_VIDEODRIVER", "x11", 0);
  if (!platform::SdlBackend::VideoAvailable()) GTEST_SKIP() << "SDL video cannot start";
  // Plugin classes must be registered before loading, because the demo's objects are looked up by
  // class name.
  RegisterPluginClasses(PluginRegistry);
  TSlides Slides;
  Slides.LoadFromFile(Demo);

  auto Owned = std::make_unique<platform::SdlBackend>();
  // The raw pointer is kept for ReadScreen after ownership moves to the application; it dangles
  // after SetBackend(nullptr).
  platform::SdlBackend* Sdl = Owned.get();
  platform::Application& App = platform::Application::Instance();
  App.SetBackend(std::move(Owned));
  std::vector<TColor32> Read;
  std::int32_t W = 0, H = 0;
  {
    TKivoSlideShowPlayerForm Window;
    // The global points at the window only while it exists and is cleared before the block ends.
    KivoSlideShowPlayerForm = &Window;
    // The slide's first object, a dark blue rectangle over the whole stage,
    // is drawn by the first slide step; the screen is read once the slide
    // has moved on to its text (real time: the window may take long to open).
    platform::Timer Capture;
    Capture.SetInterval(50);
    int Checks = 0;
    Capture.SetOnTimer([&](platform::Timer&) {
      TSlide* Slide = Slides.CurrentSlide();
      const bool Drawn = Slide && Slides.CurrentIndex == 0 && Slide->CurrentIndex >= 1;
      // Gives up after 200 ticks of 50 ms (about 10 s) and reads the screen anyway, so a slow
      // start fails on colour instead of hanging.
      if (!Drawn && ++Checks < 200) return;
      Read = Sdl->ReadScreen(W, H);
      // Play returns only after StopAndClose is called from this timer.
      Window.StopAndClose();
    });
    Window.Play(Slides);
    Slides.StopCurrentObject();
    KivoSlideShowPlayerForm = nullptr;
  }
  App.SetBackend(nullptr);
  ASSERT_GT(W, 0);
  // ReadScreen gives W * H pixels, row by row.
  ASSERT_EQ(Read.size(), static_cast<std::size_t>(W) * H);
  // Each of the three colour bytes may differ by up to 8, which tolerates small display
  // conversions; the alpha byte is ignored.
  auto Near = [](TColor32 Pixel, TColor32 Expected) {
    for (int Shift = 0; Shift < 24; Shift += 8) {
      const int D = static_cast<int>((Pixel >> Shift) & 0xFF) - static_cast<int>((Expected >> Shift) & 0xFF);
      if (D > 8 || D < -8) return false;
    }
    return true;
  };
  const TColor32 SlideColour = 0x102040;
  // Three points near the top edge; at W = 800 they are (2, 2), (797, 2) and (400, 4).
  for (auto [X, Y] : {std::pair{2, 2}, std::pair{W - 3, 2}, std::pair{W / 2, 4}}) {
    const TColor32 Pixel = Read[static_cast<std::size_t>(Y) * W + X] & 0xFFFFFF;
    EXPECT_TRUE(Near(Pixel, SlideColour)) << std::hex << Pixel << " at " << std::dec << X << "," << Y;
  }
}

// The legacy X11 name of the window as its text and type name.
std::pair<std::string, std::string> LegacyName(SDL_Window* Window) {
  SDL_SysWMinfo Info;
  SDL_VERSION(&Info.version);
  // Returns an empty pair when SDL cannot report window info or the window is not on X11, so the
  // title checks then fail.
  if (!SDL_GetWindowWMInfo(Window, &Info) || Info.subsystem != SDL_SYSWM_X11) return {};
  XTextProperty Property;
  // XGetWMName returns zero when the window has no name.
  if (!XGetWMName(Info.info.x11.display, Info.info.x11.window, &Property)) return {};
  // The text is copied by its item count, not up to a terminator.
  std::string Text(reinterpret_cast<const char*>(Property.value), Property.nitems);
  // The atom name of the encoding, for example UTF8_STRING, is what the test expects.
  char* Type = XGetAtomName(Info.info.x11.display, Property.encoding);
  std::string TypeName = Type ? Type : "";
  XFree(Type);
  XFree(Property.value);
  return {Text, TypeName};
}

TEST(SdlPlayer, AWindowKeepsItsAspectWhenResizedAndCarriesTheUtf8Title) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
  ::setenv("SDL_VIDEODRIVER", "x11", 0);
  if (!platform::SdlBackend::VideoAvailable()) GTEST_SKIP() << "SDL video cannot start";
  // A 400 x 300 window matches the 4:3 aspect set below, so at the start the stage fills the
  // window.
  platform::WindowPlacement Placement;
  Placement.Windowed = true;
  Placement.Width = 400;
  Placement.Height = 300;
  auto Owned = std::make_unique<platform::SdlBackend>(Placement);
  platform::SdlBackend* Sdl = Owned.get();
  platform::Application& App = platform::Application::Instance();
  App.SetBackend(std::move(Owned));
  // Contains a non-ASCII letter encoded as UTF-8, so the X property must carry UTF-8.
  const std::string Title = "Lumora - Pr\xC3\xA4sentations-Player";
  App.SetTitle(Title);
  TSlides Empty;
  std::pair<std::string, std::string> Name;
  TRect StageAtStart, StageResized;
  {
    TKivoSlideShowPlayerForm Window;
    Window.Settings.AspectWidth = 4;
    Window.Settings.AspectHeight = 3;
    KivoSlideShowPlayerForm = &Window;
    platform::Timer Steps;
    Steps.SetInterval(100);
    int Step = 0;
    Steps.SetOnTimer([&](platform::Timer&) {
      ++Step;
      // On the second tick (after 200 ms) this records the starting stage and title, then widens
      // the window to 800 x 300.
      if (Step == 2) {
        StageAtStart = Window.Surface().BoundsRect();
        Name = LegacyName(Sdl->NativeWindow());
        SDL_SetWindowSize(Sdl->NativeWindow(), 800, 300);
      }
      // Ends when the window reports the new width, or after 50 ticks (5 s) if the resize never
      // comes, so the check below then fails.
      if (Window.Width() == 800 || Step > 50) {
        StageResized = Window.Surface().BoundsRect();
        Window.StopAndClose();
      }
    });
    Window.Play(Empty);
    KivoSlideShowPlayerForm = nullptr;
  }
  App.SetBackend(nullptr);
  // Restores the default title for later tests.
  App.SetTitle({});
  // In 800 x 300 the height limits a 4:3 stage to 300 * 4 / 3 = 400 wide, offset (800 - 400) / 2 =
  // 200 from the left.
  EXPECT_EQ(StageAtStart, (TRect{0, 0, 400, 300}));
  EXPECT_EQ(StageResized, (TRect{200, 0, 600, 300}));  // 4:3 in 800 x 300, centred
  EXPECT_EQ(Name.first, Title);
  EXPECT_EQ(Name.second, "UTF8_STRING");
}

}  // namespace
