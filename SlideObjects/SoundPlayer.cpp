#include "SlideObjects/SoundPlayer.h"

#include "Platform/Sound/MediaPlayer.h"
#include "Tools/MediaFiles.h"

namespace {

// A sound plays under the show: a failure of the sound device (a lost audio
// output, a file gone or damaged since it was opened) or of the end handler
// the poll timer calls must neither end the slide nor reach the timer. The
// player keeps no state that such a failure could leave wrong (the device's
// mode is asked again at the next poll), so what they raise is dropped, here
// and nowhere else.
template <class Action>
void IgnoringSoundFailures(Action&& Do) noexcept {
  try {
    Do();
  } catch (...) {
  }
}

}  // namespace

TSoundPlayerTimer::TSoundPlayerTimer() {
  // The handler goes through Player, so a tick after the player is gone
  // reaches nothing.
  SetOnTimer([](platform::Timer& T) {
    auto& Self = static_cast<TSoundPlayerTimer&>(T);
    if (Self.Player) Self.Player->Poll();
  });
  SetEnabled(false);
}

TSoundPlayerTimer::~TSoundPlayerTimer() {
  if (Player && Player->Timer == this) Player->Timer = nullptr;
}

TSoundPlayer::TSoundPlayer(platform::MediaPlayer& MediaPlayer, TSoundPlayerTimer& ATimer)
    : MediaDevice(&MediaPlayer), Timer(&ATimer) {
  Timer->SetEnabled(false);
  Timer->Player = this;
  MediaDevice->AutoOpen = false;
  MediaDevice->AutoRewind = true;
  MediaDevice->Shareable = false;
  MediaDevice->Notify = true;
}

TSoundPlayer::~TSoundPlayer() {
  Stop();
  if (IsOpen) {
    IgnoringSoundFailures([&] { MediaDevice->Close(); });
  }
  if (Timer && Timer->Player == this) Timer->Player = nullptr;
}

bool TSoundPlayer::Open(const std::string& FileName) {
  Close();
  if (!FileExistsNotFolder(FileName)) return false;
  try {
    MediaDevice->FileName = FileName;
    MediaDevice->Open();
    IsOpen = true;
    return true;
  } catch (...) {
    MediaDevice->FileName.clear();
    return false;
  }
}

void TSoundPlayer::Play() {
  if (!IsOpen) return;
  IgnoringSoundFailures([&] { MediaDevice->Play(); });
  // Polling starts even when playing failed: the device then reports no
  // playback and the end handler runs on the next tick, so whoever waits for
  // the end of the sound is not left waiting for ever.
  if (Timer) {
    Timer->SetInterval(PollInterval);
    Timer->SetEnabled(true);
  }
}

void TSoundPlayer::Pause() {
  if (!IsOpen) return;
  IgnoringSoundFailures([&] { MediaDevice->Pause(); });
}

void TSoundPlayer::Stop() {
  if (!IsOpen) return;
  IgnoringSoundFailures([&] { MediaDevice->Stop(); });
}

void TSoundPlayer::Close() {
  Stop();
  if (!IsOpen) return;
  IgnoringSoundFailures([&] { MediaDevice->Close(); });
  MediaDevice->FileName.clear();
  IsOpen = false;
}

void TSoundPlayer::Poll() {
  if (!IsOpen) return;
  bool StillPlaying = false;
  IgnoringSoundFailures([&] {
    const platform::MediaMode Mode = MediaDevice->Mode();
    StillPlaying = Mode == platform::MediaMode::Playing || Mode == platform::MediaMode::Paused;
    if (StillPlaying) return;
    // Runs again on every tick until the sound is closed or plays again.
    bool Loop = false;
    if (OnSoundEnd) {
      // A copy: the handler may replace or clear itself.
      const TSoundEndEvent Handler = OnSoundEnd;
      Handler(this, Loop);
    }
    if (Loop) Play();
  });
  if (StillPlaying) return;
  MediaDevice->Notify = true;
}
