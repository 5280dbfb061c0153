// The video object in the player window on the offscreen display: where the
// panel is, what the screen shows, and when the object finishes.
#include <gtest/gtest.h>

#include "Platform/Video/MovieDevice.h"
#include "SlideObjects/MoviePanel.h"
#include "SlideObjects/PVPVideo.h"
#include "tests/Player/PlayerTestSupport.h"
#include "tests/Video/VideoTestMedia.h"

using playertest::OffscreenRun;
using playertest::TimedObject;
using videotest::ColourDistance;
using videotest::FrameColour;

namespace {

// One slide holding a video object and then a timed object. The timed object's recorded Start
// shows when the video object finished.
struct VideoThenTimed {
  TSlides Slides;
  TPVPVideo* Video = nullptr;
  TimedObject* After = nullptr;

  VideoThenTimed(const std::string& File, std::uint32_t Duration) {
    auto Slide = std::make_unique<TSlide>();
    auto V = std::make_unique<TPVPVideo>();
    V->FileName = File;
    // Centred at half the screen with full size. On 1024 x 768 the panel bounds come out as {512,
    // 384, 1024, 768}, the bottom-right quarter.
    V->Placement = RelRect(0.5, 0.5, 1, 1);
    // With this timing mode, a Duration of 0 lets the media's end decide. The missing-file test
    // gives 700 ms instead.
    V->TimingMode = 0;
    V->Duration = Duration;
    Video = V.get();
    Slide->Objects.AddObject(std::move(V));
    auto T = std::make_unique<TimedObject>();
    T->StepsToFinish = -1;
    After = T.get();
    Slide->Objects.AddObject(std::move(T));
    Slides.AddSlide(std::move(Slide), nullptr);
  }
};

class VideoShow : public ::testing::Test {
protected:
  void SetUp() override {
    videotest::Clip C;  // 2 s at 25 fps with sound
    videotest::MakeClip(Dir / "clip.mp4", C);
  }
  TempFolder Dir;
};

}  // namespace

TEST_F(VideoShow, PanelCoversThePlacementWhilePlayingAndTheObjectFinishesAtTheEnd) {
  VideoThenTimed Show(Dir / "clip.mp4", 0);
  OffscreenRun Run(1024, 768);
  int Seen = 0;
  Run.Every(250, [&](TKivoSlideShowPlayerForm& W) {
    const std::uint32_t Now = GetTickCount();
    TMoviePanel& Panel = W.VideoPlayer();
    // Samples well inside playing, away from the start and the 2 s end.
    if (Now > 100 && Now < 1900) {
      ++Seen;
      EXPECT_TRUE(Panel.Visible()) << Now;
      EXPECT_EQ(Panel.BoundsRect(), (TRect{512, 384, 1024, 768})) << Now;
      // The screen shows the frame due now inside the panel.
      const auto* Frame = Run.Screen->LastFrame();
      ASSERT_NE(Frame, nullptr);
      // Playing began at the object's first step, a slide tick after its start.
      const std::uint32_t Media = Now - Show.Video->StartTick;
      // (768, 576) is the centre of the panel's bounds.
      const TColor32 Shown = Frame->At(768, 576);
      // Accepts the frame due now or the one due a 20 ms slide tick earlier. For example, media at
      // 530 ms allows frame 13 or frame 12.
      EXPECT_TRUE(ColourDistance(Shown, FrameColour(static_cast<int>(Media / 40))) <= 8 ||
                  ColourDistance(Shown, FrameColour(static_cast<int>((Media - 20) / 40))) <= 8)
          << Now;
    } else if (Now > 2200) {
      EXPECT_FALSE(Panel.Visible()) << Now;
    }
  });
  Run.Play(Show.Slides, 3000);
  EXPECT_GE(Seen, 6);
  // The tick at which the following object started.
  const std::uint32_t Next = Show.After->First("Start");
  // Ended with its 2 s of pictures and sound, finished at the next slide step.
  EXPECT_GE(Next, Show.Video->StartTick + 2000);
  EXPECT_LE(Next, Show.Video->StartTick + 2100);
}

TEST_F(VideoShow, AMissingFileFinishesByTheTimingMode) {
  VideoThenTimed Show(Dir / "missing.mp4", 700);
  OffscreenRun Run(640, 480);
  Run.Play(Show.Slides, 1500, [&](TKivoSlideShowPlayerForm& W) { EXPECT_FALSE(W.VideoPlayer().Visible()); });
  EXPECT_EQ(Show.Video->PlayState, 2);
  // With no file to play, the object finishes after its 700 ms Duration.
  EXPECT_NEAR(static_cast<double>(Show.After->First("Start") - Show.Video->StartTick), 700.0, 30.0);
}

TEST_F(VideoShow, SkippingStopsAndClosesThePlayback) {
  VideoThenTimed Show(Dir / "clip.mp4", 0);
  OffscreenRun Run(640, 480);
  // Pressing next at 500 ms skips the video while it is playing.
  Run.Event("500:button:next");
  Run.Every(100, [&](TKivoSlideShowPlayerForm& W) {
    if (GetTickCount() > 520) {
      EXPECT_FALSE(W.VideoPlayer().Visible());
      EXPECT_EQ(W.VideoPlayer().Device(), nullptr);
    }
  });
  Run.Play(Show.Slides, 1000);
  // The following object starts at the skip.
  EXPECT_NEAR(static_cast<double>(Show.After->First("Start")), 500.0, 20.0);
  EXPECT_EQ(Show.Video->State, 0);
}

TEST_F(VideoShow, PauseKeepsThePanelAndDelaysTheEnd) {
  VideoThenTimed Show(Dir / "clip.mp4", 0);
  OffscreenRun Run(640, 480);
  // Pressed twice, 1000 ms apart. That pause lengthens the 2 s clip to at least 3000 ms.
  Run.Event("500:button:stop");
  Run.Event("1500:button:stop");
  Run.Every(100, [&](TKivoSlideShowPlayerForm& W) {
    const std::uint32_t Now = GetTickCount();
    // The panel stays shown through the pause until shortly before the delayed end.
    if (Now > 100 && Now < 2900) {
      EXPECT_TRUE(W.VideoPlayer().Visible()) << Now;
    }
  });
  Run.Play(Show.Slides, 4000);
  const std::uint32_t Next = Show.After->First("Start");
  EXPECT_GE(Next, Show.Video->StartTick + 3000);
  EXPECT_LE(Next, Show.Video->StartTick + 3600);
}
