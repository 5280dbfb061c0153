// The sound player and the sound objects on a window on the virtual clock:
// timing, pause, skipping, restarting, a lost output, and the poll timer's
// life.
#include <gtest/gtest.h>

#include "Platform/Sound/MediaPlayer.h"
#include "SlideObjects/PIPSound.h"
#include "SlideObjects/SoundPlayer.h"
#include "Tools/MediaFiles.h"
#include "tests/Sound/SoundStage.h"

using platform::MediaMode;
using soundtest::SoundStage;

namespace {

// Each test gets a virtual clock starting at 5000 ms, a fresh folder with a silent 2000 ms WAV, a
// stage whose player runs over the counting virtual device, and Sound aimed at that WAV.
class SoundObjectTest : public ::testing::Test {
protected:
  SoundObjectTest() {
    soundtest::WriteWav(Folder / "two.wav", 2000);
    Sound.FileName = Folder / "two.wav";
  }
  // Virtual audio availability is set by a free function and belongs to no object here, so a test
  // that cuts the output must not leave it cut for the next test.
  ~SoundObjectTest() override { platform::SetVirtualAudioAvailable(true); }

  // Starts Sound and gives it its first slide step; the start tick.
  std::uint32_t StartSound(TPIPSound& Object) {
    Object.Start(&Stage);
    Object.Step();
    // RunUntilFinished measures from this tick, so the times below count from Start, not from the
    // first step.
    return Object.StartTick;
  }

  // Members are built in declaration order, and Use and Stage take this clock, so it has to stay
  // first.
  platform::VirtualClock Clock{5000};
  platform::ScopedClock Use{Clock};
  TempFolder Folder;
  SoundStage Stage{Clock};
  TPIPSound Sound;
};

}  // namespace

// For the sound alone, 2000 ms of sound plus up to one 100 ms poll until the end is seen plus one
// 10 ms step gives the 2110 ms bound.
TEST_F(SoundObjectTest, FinishesByTheLongerOfSoundAndDuration) {
  struct Case {
    const char* File;
    std::uint32_t Duration;
    std::int64_t Earliest, Latest;
  };
  const Case Cases[] = {
      {"missing.wav", 3000, 3000, 3000},  // nothing plays; the duration alone
      {"two.wav", 0, 2000, 2110},         // the next poll after the end, then the next step
      {"two.wav", 5000, 5000, 5000},      // the duration outlasts the sound
  };
  // Each case has its own object but shares the stage, so the device's open count adds up over the
  // cases; Stop closes the player before the next case opens again.
  for (const Case& C : Cases) {
    TPIPSound Object;
    Object.FileName = Folder / C.File;
    Object.Duration = C.Duration;
    const std::uint32_t Since = StartSound(Object);
    const std::int64_t Took = Stage.RunUntilFinished(Object, Since);
    EXPECT_GE(Took, C.Earliest) << C.File << " " << C.Duration;
    EXPECT_LE(Took, C.Latest) << C.File << " " << C.Duration;
    Object.Stop();
  }
  // The missing file was never handed to the device.
  EXPECT_EQ(Stage.Device->Opens, 2);
}

TEST_F(SoundObjectTest, MissingFileFailsAtStart) {
  Sound.FileName = Folder / "gone.wav";
  Sound.Start(&Stage);
  EXPECT_EQ(Sound.PlayState, 2);
  EXPECT_EQ(Sound.State, 2);
  Sound.Step();
  EXPECT_EQ(Stage.Device->Plays, 0);
}

// Worked total: 500 ms played, 3000 ms paused and the remaining 1500 ms give 5000 ms from the
// start, plus at most a poll and a step.
TEST_F(SoundObjectTest, PausedSoundIsNotEndedAndContinuesWhereItWas) {
  const std::uint32_t Since = StartSound(Sound);
  EXPECT_EQ(Sound.PlayState, 3);
  EXPECT_EQ(Sound.State, 1);
  Stage.Run(Sound, 500);
  Sound.Pause();
  Stage.Run(Sound, 3000);
  EXPECT_FALSE(Sound.IsFinished());
  EXPECT_EQ(Stage.Media.Mode(), MediaMode::Paused);
  EXPECT_EQ(Stage.Device->PositionMs(), 500);
  Sound.Resume();
  const std::int64_t Took = Stage.RunUntilFinished(Sound, Since);
  EXPECT_GE(Took, 5000);
  EXPECT_LE(Took, 5110);
}

// A 5000 ms duration keeps the object running after the 2000 ms sound ends; since Play on an ended
// sound rewinds first, zero rewinds shows Resume started nothing.
TEST_F(SoundObjectTest, ResumingAfterTheSoundEndedDoesNotPlayItAgain) {
  Sound.Duration = 5000;
  StartSound(Sound);
  Stage.Run(Sound, 3000);
  ASSERT_EQ(Sound.State, 2);
  Sound.Pause();
  Sound.Resume();
  EXPECT_EQ(Stage.Media.Mode(), MediaMode::Stopped);
  EXPECT_EQ(Stage.Device->Rewinds, 0);
}

TEST_F(SoundObjectTest, SkippingStopsTheSoundAndStartingAgainPlaysFromTheStart) {
  StartSound(Sound);
  Stage.Run(Sound, 700);
  Sound.Stop();
  EXPECT_FALSE(Stage.Player.IsOpen);
  EXPECT_EQ(Stage.Media.Mode(), MediaMode::NotReady);
  EXPECT_FALSE(Stage.Player.OnSoundEnd);

  const std::uint32_t Since = StartSound(Sound);
  Stage.Run(Sound, 10);
  // Ten milliseconds in, the position is 10, not 710: the second start plays from the beginning.
  EXPECT_EQ(Stage.Device->PositionMs(), 10);
  const std::int64_t Took = Stage.RunUntilFinished(Sound, Since);
  EXPECT_GE(Took, 2000);
  EXPECT_LE(Took, 2110);
}

// With the output off the open fails at Start, and with no duration given the object is finished
// at the first check, so zero milliseconds pass.
TEST_F(SoundObjectTest, ALostOutputEndsTheObjectAndTheNextStartTriesAgain) {
  // Without an output no sound opens and the show goes on by the timing.
  platform::SetVirtualAudioAvailable(false);
  std::uint32_t Since = StartSound(Sound);
  EXPECT_EQ(Sound.State, 2);
  EXPECT_EQ(Stage.RunUntilFinished(Sound, Since), 0);

  // The output comes back, then goes while the sound plays.
  platform::SetVirtualAudioAvailable(true);
  Since = StartSound(Sound);
  EXPECT_EQ(Sound.PlayState, 3);
  Stage.Run(Sound, 500);
  platform::SetVirtualAudioAvailable(false);
  const std::int64_t Took = Stage.RunUntilFinished(Sound, Since);
  // After the output goes at 500 ms, the next poll, within 100 ms, ends the sound, and one 10 ms
  // step follows: 610 at most.
  EXPECT_GE(Took, 500);
  EXPECT_LE(Took, 610);
}

TEST_F(SoundObjectTest, AFailingPlayStillEndsTheSoundAtTheNextPoll) {
  StartSound(Sound);
  Stage.Run(Sound, 200);
  Sound.Stop();
  // Opened while the output is there; the output goes before playing.
  const std::uint32_t Since = [&] {
    Sound.Start(&Stage);
    platform::SetVirtualAudioAvailable(false);
    Sound.Step();
    return Sound.StartTick;
  }();
  EXPECT_EQ(Sound.PlayState, 3);
  const std::int64_t Took = Stage.RunUntilFinished(Sound, Since);
  EXPECT_GE(Took, 0);
  EXPECT_LE(Took, 110);
}

// Nineteen 100 ms advances stop at 1900 ms, short of the 2000 ms end; the polls at 2000, 2100 and
// 2200 ms each find the sound ended and call the handler.
TEST_F(SoundObjectTest, EndHandlerRunsOnEveryPollUntilClose) {
  int Calls = 0;
  ASSERT_TRUE(Stage.Player.Open(Folder / "two.wav"));
  Stage.Player.OnSoundEnd = [&](TSoundPlayer*, bool&) { ++Calls; };
  Stage.Player.Play();
  for (int I = 0; I < 19; ++I) Stage.Advance(100);
  EXPECT_EQ(Calls, 0);
  for (int I = 0; I < 3; ++I) Stage.Advance(100);
  EXPECT_EQ(Calls, 3);
  Stage.Player.Close();
  for (int I = 0; I < 3; ++I) Stage.Advance(100);
  EXPECT_EQ(Calls, 3);
  EXPECT_TRUE(Stage.Timer.Enabled());  // left running; nothing is open
}

// The first call asks for a loop; the second turns looping off before throwing, and Advance must
// not let that exception out.
TEST_F(SoundObjectTest, LoopPlaysAgainAndHandlerErrorsAreSwallowed) {
  int Calls = 0;
  ASSERT_TRUE(Stage.Player.Open(Folder / "two.wav"));
  Stage.Player.OnSoundEnd = [&](TSoundPlayer*, bool& Loop) {
    ++Calls;
    Loop = Calls == 1;
    if (Calls == 2) throw std::runtime_error("handler");
  };
  Stage.Player.Play();
  // Cleared after Play; finding it set again after the loop shows the player turns notification
  // back on when it replays.
  Stage.Media.Notify = false;
  for (int I = 0; I < 20; ++I) Stage.Advance(100);
  EXPECT_EQ(Calls, 1);
  EXPECT_TRUE(Stage.Media.Notify);
  EXPECT_EQ(Stage.Media.Mode(), MediaMode::Playing);  // looped from the start
  for (int I = 0; I < 20; ++I) Stage.Advance(100);
  EXPECT_EQ(Calls, 2);
}

TEST_F(SoundObjectTest, OpenRefusesMissingNamesAndClosesThePreviousSound) {
  ASSERT_TRUE(Stage.Player.Open(Folder / "two.wav"));
  EXPECT_FALSE(Stage.Player.Open(""));
  EXPECT_FALSE(Stage.Player.IsOpen);
  // Neither the empty name nor the folder reaches the device: the open count stays at the first
  // open.
  EXPECT_FALSE(Stage.Player.Open(Folder.Path()));  // a folder
  EXPECT_EQ(Stage.Device->Opens, 1);
  soundtest::WriteWav(Folder / "bad.wav", 0);
  std::ofstream(Folder / "bad.wav", std::ios::binary) << "not a sound";
  EXPECT_FALSE(Stage.Player.Open(Folder / "bad.wav"));
  EXPECT_TRUE(Stage.Media.FileName.empty());
}

// Both orders of destruction: a player gone before its timer unhooks itself and closes the media,
// and a timer gone first is forgotten by the player.
TEST(SoundPlayerLifeTest, NoPollReachesADestroyedPlayerAndAGoneTimerIsForgotten) {
  platform::VirtualClock Clock;
  platform::ScopedClock Use{Clock};
  TempFolder Folder;
  soundtest::WriteWav(Folder / "one.wav", 1000);
  platform::MediaPlayer Media(platform::CreateVirtualSoundDevice());
  {
    TSoundPlayerTimer Timer;
    {
      TSoundPlayer Player(Media, Timer);
      EXPECT_EQ(Timer.Player, &Player);
      EXPECT_FALSE(Timer.Enabled());
      EXPECT_FALSE(Media.AutoOpen);
      EXPECT_TRUE(Media.AutoRewind && Media.Notify && !Media.Shareable);
      ASSERT_TRUE(Player.Open(Folder / "one.wav"));
      Player.Play();
      EXPECT_TRUE(Timer.Enabled());
      EXPECT_EQ(Timer.Interval(), TSoundPlayer::PollInterval);
    }
    EXPECT_EQ(Timer.Player, nullptr);
    EXPECT_EQ(Media.Mode(), MediaMode::NotReady);  // the player closed the device
    Clock.Advance(2000);
    Timer.Fire(GetTickCount());  // reaches nothing
  }
  auto Timer = std::make_unique<TSoundPlayerTimer>();
  TSoundPlayer Player(Media, *Timer);
  // The timer dies first; the player must hold no pointer to it, or the Play below would reach a
  // destroyed timer.
  Timer.reset();
  EXPECT_EQ(Player.Timer, nullptr);
  ASSERT_TRUE(Player.Open(Folder / "one.wav"));
  Player.Play();  // plays without a timer to poll it
  EXPECT_EQ(Media.Mode(), MediaMode::Playing);
}
