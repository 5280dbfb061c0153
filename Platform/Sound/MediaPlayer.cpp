/*
 * Forwards the player's commands to a sound device, which is the one given or, when none is given,
 * the one CreateSoundDevice makes.
 */
#include "Platform/Sound/MediaPlayer.h"

namespace platform {

MediaPlayer::MediaPlayer(std::unique_ptr<SoundDevice> Device)
    : Device_(Device ? std::move(Device) : CreateSoundDevice()) {}

MediaPlayer::~MediaPlayer() = default;

void MediaPlayer::Open() { Device_->Open(FileName); }

void MediaPlayer::Close() { Device_->Close(); }

void MediaPlayer::Play() {
  // With AutoRewind, a device that is at its end is rewound first, so Play starts the sound over.
  if (AutoRewind && Device_->AtEnd()) Device_->Rewind();
  Device_->Play();
}

void MediaPlayer::Pause() {
  // Pause toggles: a playing device pauses, a paused one resumes, and any other mode is left
  // alone.
  switch (Device_->Mode()) {
    case MediaMode::Playing: Device_->Pause(); break;
    case MediaMode::Paused: Device_->Resume(); break;
    default: break;
  }
}

void MediaPlayer::Stop() { Device_->Stop(); }

MediaMode MediaPlayer::Mode() { return Device_->Mode(); }

}  // namespace platform
