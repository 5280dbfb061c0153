#pragma once
// What a viewer would have heard, for turning a show on the virtual clock
// into a video: while a recorder is installed, the virtual sound and movie
// devices report each stretch of sound they play as a segment (which file,
// from which position in it, from when to when on the show's clock). Nothing
// is recorded while none is installed.
#include <cstdint>
#include <string>

namespace platform {

class SoundRecorder {
public:
  virtual ~SoundRecorder() = default;
  // A sound file starts playing at MediaStartMs of its own time at ShowTick;
  // returns the segment's id (never 0).
  virtual std::uint64_t BeginSound(const std::string& FileName, double MediaStartMs, std::uint32_t ShowTick) = 0;
  // The sound track of a video, likewise.
  virtual std::uint64_t BeginMovieSound(const std::string& FileName, double MediaStartMs, std::uint32_t ShowTick) = 0;
  // The segment stops sounding at ShowTick (paused, stopped, closed, or at
  // its end; a segment never sounds past the end of its file's sound).
  virtual void End(std::uint64_t Id, std::uint32_t ShowTick) = 0;
};

// The installed recorder, or null.
SoundRecorder* CurrentSoundRecorder();
void SetSoundRecorder(SoundRecorder* Recorder);

}  // namespace platform
