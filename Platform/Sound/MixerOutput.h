#pragma once
// Inside the mixer module: the one SDL2_mixer output and the decoders. The
// programs reach these through the table (MixerImplementation.h); the names
// differ from the programs' forwarding functions so that the module's own
// calls stay inside it.
#include <SDL2/SDL_mixer.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Sound/MixerAudio.h"
#include "Platform/Sound/SoundDevice.h"

namespace platform::mixer::output {

void EnsureOpen(bool ForDecoding);
bool OutputLost();
int OutputAttempts();
void SetPostMixSource(PostMixSource* Source);
OutputFormat OpenedFormat();

struct MusicDeleter {
  void operator()(Mix_Music* Music) const { Mix_FreeMusic(Music); }
};

// A decoded-on-demand sound file. A MIDI file wrapped in RIFF/RMID is
// unwrapped into Bytes, which the music reads from while it exists.
struct LoadedMusic {
  std::vector<std::uint8_t> Bytes;
  std::unique_ptr<Mix_Music, MusicDeleter> Music;
};

// Loads FileName (UTF-8 path); throws MediaError when no decoder takes it.
LoadedMusic LoadMusic(const std::string& FileName);

// The standard MIDI data of FileName (unwrapped from RIFF/RMID); empty when
// it is no MIDI file.
std::vector<std::uint8_t> StandardMidiData(const std::string& FileName);

// The length of Loaded in milliseconds: the decoder's own figure, or, when
// it has none (MIDI), the length of FileName decoded completely.
std::int64_t MusicLengthMs(const LoadedMusic& Loaded, const std::string& FileName);

// The length of FileName with the mixer brought up for decoding.
std::int64_t SoundLengthMs(const std::string& FileName);

// FileName decoded completely to interleaved stereo float samples at Rate.
bool DecodeSoundSamples(const std::string& FileName, int Rate, std::vector<float>& Out);

// The device that plays through the output's music stream.
std::unique_ptr<SoundDevice> CreateMixerDevice();

}  // namespace platform::mixer::output
