// A video in the real player: the SDL backend (SDL's dummy video driver,
// or the X display under the virtual X server) and the real-time movie
// device with its sound on SDL's dummy audio output, paced in real time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "Chore/KivoSlideShowPlayerForm.h"
#include "Platform/App/Application.h"
#include "Platform/Sdl/SdlBackend.h"
#include "Platform/App/Timer.h"
#include "SlideObjects/BackgroundObjects.h"
#include "SlideObjects/PVPVideo.h"
#include "Slides/Slides.h"
#include "tests/Video/VideoTestMedia.h"

TEST(SdlVideo, AVideoPlaysOnTheScreenAndTheShowMovesOnWhenItEnds) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 0);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (!platform::SdlBackend::VideoAvailable()) GTEST_SKIP() << "SDL video cannot start";
  TempFolder Dir;
  videotest::Clip C;  // 2 s
  videotest::MakeClip(Dir / "clip.mp4", C);

  TSlides Slides;
  auto Slide = std::make_unique<TSlide>();
  auto Video = std::make_unique<TPVPVideo>();
  Video->FileName = Dir / "clip.mp4";
  TPVPVideo* V = Video.get();
  Slide->Objects.AddObject(std::move(Video));
  auto After = std::make_unique<TPVPColorRect>();
  After->Duration = 100000;
  Slide->Objects.AddObject(std::move(After));
  Slides.AddSlide(std::move(Slide), nullptr);

  auto Owned = std::make_unique<platform::SdlBackend>();
  platform::SdlBackend* Sdl = Owned.get();
  platform::Application& App = platform::Application::Instance();
  App.SetBackend(std::move(Owned));
  std::vector<TColor32> Read;
  std::int32_t W = 0, H = 0;
  double Started = -1, Ended = -1;
  const auto T0 = std::chrono::steady_clock::now();
  auto Since = [&] { return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - T0).count(); };
  {
    TKivoSlideShowPlayerForm Window;
    KivoSlideShowPlayerForm = &Window;
    platform::Timer Watch;
    Watch.SetInterval(20);
    Watch.SetOnTimer([&](platform::Timer&) {
      TSlide* S = Slides.CurrentSlide();
      const int Index = S ? S->CurrentIndex : -1;
      if (Index == 0 && V->PlayState == 3 && Started < 0) Started = Since();
      if (Started >= 0 && Read.empty() && Since() - Started > 1000) Read = Sdl->ReadScreen(W, H);
      if (Index == 1 && Ended < 0) Ended = Since();
      if (Ended >= 0 || Since() > 10000) Window.StopAndClose();
    });
    Window.Play(Slides);
    Slides.StopCurrentObject();
    KivoSlideShowPlayerForm = nullptr;
  }
  App.SetBackend(nullptr);
  ASSERT_GE(Started, 0);
  ASSERT_GE(Ended, 0) << "the show did not move on after the video";
  EXPECT_NEAR(Ended - Started, 2000, 300);
  ASSERT_EQ(Read.size(), static_cast<std::size_t>(W) * static_cast<std::size_t>(H));
  // About 1 s in: one of the frames around 25 shows over the whole screen.
  const TColor32 Centre = Read[static_cast<std::size_t>(H / 2) * W + W / 2];
  int Best = 255;
  for (int I = 15; I < 40; ++I) Best = std::min(Best, videotest::ColourDistance(Centre, videotest::FrameColour(I)));
  EXPECT_LE(Best, 10);
}
