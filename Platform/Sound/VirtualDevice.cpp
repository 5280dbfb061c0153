// The sound device of shows on the virtual clock: it decodes a file only to
// learn its length and then lets that much time pass on the current clock.
#include <algorithm>

#include "Platform/Core/Clock.h"
#include "Platform/Sound/MixerAudio.h"
#include "Platform/Sound/SoundDevice.h"
#include "Platform/Sound/SoundRecorder.h"

namespace platform {
namespace {

// Shared by every virtual device; while false, Mode turns any playing or paused sound into an
// ended, stopped one.
bool VirtualAudioAvailable = true;

// Nothing advances by itself: while playing, the position is worked out from the clock as
// Position_ plus the ticks since Started_, capped at Length_.
class VirtualSoundDevice final : public SoundDevice {
public:
  ~VirtualSoundDevice() override { EndRecording(); }

  void Open(const std::string& FileName) override {
    // Closing first means a failed open below leaves the device with nothing open.
    Close();
    if (!VirtualAudioAvailable || AudioOutputMuted()) throw MediaError("Keine Audioausgabe");
    const std::int64_t Length = mixer::SoundLengthMs(FileName);
    // -1 from the decoder means the length is unknown, which this device cannot play.
    if (Length < 0) throw MediaError("Die L\xC3\xA4nge des Sounds ist unbekannt");
    Length_ = Length;
    FileName_ = FileName;
    Open_ = true;
  }

  void Close() override {
    EndRecording();
    Open_ = false;
    State_ = MediaMode::Stopped;
    Position_ = 0;
    Length_ = 0;
  }

  void Play() override {
    if (!Open_) return;
    // Mode runs first so that a play that has already reached its end is settled as Stopped before
    // the checks below.
    const MediaMode Now = Mode();
    if (!VirtualAudioAvailable) throw MediaError("Die Audioausgabe ist nicht mehr verf\xC3\xBCgbar");
    if (Now == MediaMode::Playing) return;
    if (Now == MediaMode::Paused) {
      Resume();
      return;
    }
    // At the end nothing plays until Rewind resets the position.
    if (Position_ >= Length_) return;
    Started_ = GetTickCount();
    State_ = MediaMode::Playing;
    BeginRecording();
  }

  void Pause() override {
    if (Mode() != MediaMode::Playing) return;
    // The position must be fixed before the state changes, because PlayedTo only counts while
    // playing.
    Position_ = PlayedTo();
    State_ = MediaMode::Paused;
    EndRecording();
  }

  void Resume() override {
    if (Mode() != MediaMode::Paused) return;
    Started_ = GetTickCount();
    State_ = MediaMode::Playing;
    BeginRecording();
  }

  void Stop() override {
    const MediaMode Now = Mode();
    if (Now == MediaMode::Playing) Position_ = PlayedTo();
    if (Now == MediaMode::Playing || Now == MediaMode::Paused) State_ = MediaMode::Stopped;
    EndRecording();
  }

  void Rewind() override {
    // Called for its effect: a play that has ended is settled as Stopped, so rewinding does not
    // restart it.
    Mode();
    Position_ = 0;
    // Still playing: the clock restarts at 0 and a fresh recording segment begins there.
    if (State_ == MediaMode::Playing) {
      Started_ = GetTickCount();
      EndRecording();
      BeginRecording();
    }
  }

  MediaMode Mode() override {
    if (!Open_) return MediaMode::NotReady;
    if (State_ == MediaMode::Playing) {
      const std::int64_t At = PlayedTo();
      // Example: Position_ 1000, Started_ 5000, tick 8500, Length_ 3000 gives PlayedTo 3000, so
      // the sound stops at 3000.
      if (At >= Length_ || !VirtualAudioAvailable) {
        Position_ = std::min(At, Length_);
        // A lost output counts as the sound's end, so AtEnd reports true.
        if (!VirtualAudioAvailable) Position_ = Length_;
        State_ = MediaMode::Stopped;
        EndRecording();
      }
    } else if (State_ == MediaMode::Paused && !VirtualAudioAvailable) {
      Position_ = Length_;
      State_ = MediaMode::Stopped;
    }
    return State_;
  }

  bool AtEnd() override { return Mode() != MediaMode::NotReady && Position_ >= Length_; }
  std::int64_t LengthMs() override { return Open_ ? Length_ : -1; }
  std::int64_t PositionMs() override {
    if (Mode() == MediaMode::NotReady) return -1;
    return State_ == MediaMode::Playing ? PlayedTo() : Position_;
  }

private:
  // An installed recorder hears the sound from Position_ while it plays.
  void BeginRecording() {
    // Closing any open segment first keeps one device from holding two segments.
    EndRecording();
    if (SoundRecorder* Recorder = CurrentSoundRecorder())
      RecordingId_ = Recorder->BeginSound(FileName_, static_cast<double>(Position_), Started_);
  }
  void EndRecording() {
    if (RecordingId_ == 0) return;
    // The id is dropped even when the recorder has been removed meanwhile.
    if (SoundRecorder* Recorder = CurrentSoundRecorder()) Recorder->End(RecordingId_, GetTickCount());
    RecordingId_ = 0;
  }

  std::int64_t PlayedTo() const {
    // Unsigned subtraction survives the tick counter wrapping: Started_ 0xFFFFFF00 and tick 0x100
    // give 512.
    const std::uint32_t Elapsed = GetTickCount() - Started_;
    return std::min<std::int64_t>(Position_ + Elapsed, Length_);
  }

  bool Open_ = false;
  MediaMode State_ = MediaMode::Stopped;
  std::int64_t Length_ = 0;
  std::int64_t Position_ = 0;  // where playing stood when it last started or stopped
  std::uint32_t Started_ = 0;  // tick at which playing last started
  std::string FileName_;
  // 0 means no open segment, since a recorder never returns 0.
  std::uint64_t RecordingId_ = 0;
};

}  // namespace

std::unique_ptr<SoundDevice> CreateVirtualSoundDevice() { return std::make_unique<VirtualSoundDevice>(); }

std::unique_ptr<SoundDevice> CreateSoundDevice() {
  if (CurrentClock().IsVirtual()) return CreateVirtualSoundDevice();
  return CreateMixerSoundDevice();
}

void SetVirtualAudioAvailable(bool Available) { VirtualAudioAvailable = Available; }

namespace {
// Plain globals with no lock; set them from the thread that drives the devices.
SoundRecorder* InstalledRecorder = nullptr;
bool Muted = false;
}  // namespace

SoundRecorder* CurrentSoundRecorder() { return InstalledRecorder; }
void SetSoundRecorder(SoundRecorder* Recorder) { InstalledRecorder = Recorder; }

void SetAudioOutputMuted(bool Value) { Muted = Value; }
bool AudioOutputMuted() { return Muted; }

}  // namespace platform
