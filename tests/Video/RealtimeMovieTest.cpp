// The real-time movie device, paced in real time: its sound on SDL's dummy
// audio output (which consumes samples at the real rate) is the clock.
#include <gtest/gtest.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "Platform/Video/MovieDevice.h"
#include "tests/Video/VideoTestMedia.h"

using namespace platform;
using videotest::Clip;
using videotest::ColourDistance;
using videotest::FrameColour;
using videotest::MakeClip;

namespace {
TColor32 CentreOf(const MovieFrame& F) { return F.Bits[(F.Height / 2) * F.Stride + F.Width / 4] | 0xFF000000u; }
}  // namespace

// Real time on SDL's dummy audio output, which plays at the real pace; the
// file opened by the device, and opened ahead on another thread (its first
// picture is then there at the first look after Play).
TEST(RealtimeMovie, PicturesFollowTheSoundAndPlayingEndsOnTime) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  TempFolder Dir;
  Clip C;
  C.Frames = 60;  // 2.4 s at 25 fps, sound as long
  MakeClip(Dir / "a.mp4", C);
  for (const bool Ahead : {false, true}) {
    SCOPED_TRACE(Ahead ? "opened ahead" : "opened by the device");
    auto Device = CreateRealtimeMovieDevice();
    if (Ahead) {
      std::unique_ptr<PreparedMovie> Prepared;
      std::thread([&] { Prepared = PrepareMovie(Dir / "a.mp4", 160, 120, false); }).join();
      Device->Open(std::move(Prepared));
    } else {
      Device->Open(Dir / "a.mp4", 160, 120);
    }
    const auto Start = std::chrono::steady_clock::now();
    Device->Play();
    if (Ahead) {
      ASSERT_TRUE(Device->Advance());
      EXPECT_LE(ColourDistance(CentreOf(*Device->Picture()), FrameColour(0)), 8);
    }
    std::vector<double> Offsets;
    int Shown = Ahead ? 1 : 0;
    MovieState State = MovieState::Playing;
    while (State == MovieState::Playing) {
      const double Elapsed =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
      ASSERT_LT(Elapsed, 10000) << "playing never ended";
      if (Device->Advance()) {
        ++Shown;
        const TColor32 Colour = CentreOf(*Device->Picture());
        int Index = 0;
        for (int I = 0; I < C.Frames; ++I)
          if (ColourDistance(Colour, FrameColour(I)) < ColourDistance(Colour, FrameColour(Index))) Index = I;
        Offsets.push_back(std::fabs(Device->PositionMs() - Index * 40.0));
      }
      State = Device->State();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double EndMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
    EXPECT_EQ(State, MovieState::Ended);
    // The end: 2.4 s of media plus the output's buffer (2048 samples).
    EXPECT_NEAR(EndMs, 2400 + 46, 200);
    ASSERT_GT(Shown, 40);
    std::sort(Offsets.begin(), Offsets.end());
    EXPECT_LT(Offsets[Offsets.size() * 95 / 100], 40.0);
    Device->Close();
  }
}

// The output goes away mid-play (as when a USB headset is pulled): the
// pictures go on by the steady clock and playing still ends on time.
TEST(RealtimeMovie, ALostOutputLetsTheVideoPlayOnSilently) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  TempFolder Dir;
  Clip C;
  C.Frames = 50;  // 2 s
  MakeClip(Dir / "a.mp4", C);
  auto Device = CreateRealtimeMovieDevice();
  Device->Open(Dir / "a.mp4", 160, 120);
  const auto Start = std::chrono::steady_clock::now();
  Device->Play();
  bool Lost = false;
  int ShownAfterLoss = 0;
  while (Device->State() == MovieState::Playing) {
    const double Elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
    ASSERT_LT(Elapsed, 6000) << "playing stalled after the output was lost";
    if (!Lost && Elapsed > 700) {
      Mix_CloseAudio();
      Lost = true;
    }
    if (Device->Advance() && Lost) ++ShownAfterLoss;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const double EndMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count();
  EXPECT_EQ(Device->State(), MovieState::Ended);
  EXPECT_NEAR(EndMs, 2000, 250);
  EXPECT_GT(ShownAfterLoss, 20);
}
