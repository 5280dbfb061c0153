#pragma once
// The process's one SDL2_mixer output, shared by the mixer device (which
// plays through it), the virtual device (which only decodes with it) and a
// video's sound track (which joins its output). The mixer and its libraries
// live in the module lmo-mixer.so, loaded on the first call that needs them;
// these functions are the programs' side and forward to it. Without the
// module there is no audio output: opening fails with a MediaError that
// names the module (said once on stderr), and nothing counts as open.
#include <cstdint>
#include <string>
#include <vector>

namespace platform::mixer {

// Opens SDL's audio subsystem and the mixer once; after a lost output it
// closes both and tries again. Throws MediaError when no output can be had;
// after such a failure the output is not looked for again for a second
// (program clock): until then the same error comes at once.
// ForDecoding: when the audio subsystem is not up yet, it is brought up on
// SDL's silent dummy driver (nothing is ever played through it).
void EnsureOpen(bool ForDecoding);
// The output the mixer plays on stopped working (unplugged, audio server
// gone). False while nothing is open.
bool OutputLost();
// How many times the real output was looked for (for diagnostics and tests).
int OutputAttempts();

// Something that adds its own sound to the output after the mixer has mixed
// its sounds: a video's sound track. Mix runs on SDL's audio thread with
// interleaved signed 16-bit samples in the output's format.
class PostMixSource {
public:
  virtual ~PostMixSource() = default;
  virtual void Mix(std::int16_t* Samples, int Frames) = 0;
};
// Installs Source (null removes it). When this returns, no call to the
// previous source runs any more.
void SetPostMixSource(PostMixSource* Source);

// The format the output was opened with.
struct OutputFormat {
  int Rate = 44100;
  int Channels = 2;
  int BufferFrames = 2048;  // the device's buffer, in sample frames
};
// Throws MediaError when no output is open.
OutputFormat OpenedFormat();

// The length of the sound file FileName (UTF-8 path) in milliseconds, as
// the mixer decodes it (brought up for decoding when needed): the decoder's
// own figure, or, when it has none (MIDI), from the file's own timing or by
// decoding it completely; -1 when it cannot be told. Throws MediaError when
// no decoder takes the file.
std::int64_t SoundLengthMs(const std::string& FileName);

// Decodes FileName completely to interleaved stereo float samples at Rate
// (MIDI rendered with the sound font the mixer plays it with). False when it
// cannot be decoded.
bool DecodeSoundSamples(const std::string& FileName, int Rate, std::vector<float>& Out);

}  // namespace platform::mixer
