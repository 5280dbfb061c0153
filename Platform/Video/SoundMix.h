#pragma once
// What a viewer would have heard, mixed: a sound recorder that collects the
// segments the virtual sound and movie devices report while a show runs on
// the virtual clock, and mixes them at their show times into 44.1 kHz stereo
// float samples. Sound files are decoded with the mixer's own decoders
// (exactly what the player plays), MIDI files with FluidSynth and the sound
// font the player uses, videos' sound tracks with libavcodec. Each file is
// decoded once. Samples are mixed in order, up to a show time at a time, so
// an exporter can interleave them with the pictures.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Sound/SoundRecorder.h"

namespace platform {

class SoundMix final : public SoundRecorder {
public:
  static constexpr int Rate = 44100;
  static constexpr int Channels = 2;

  SoundMix();
  ~SoundMix() override;

  std::uint64_t BeginSound(const std::string& FileName, double MediaStartMs, std::uint32_t ShowTick) override;
  std::uint64_t BeginMovieSound(const std::string& FileName, double MediaStartMs, std::uint32_t ShowTick) override;
  void End(std::uint64_t Id, std::uint32_t ShowTick) override;

  // Appends the mixed samples from where the last call stopped up to
  // ShowMs (interleaved, clipped to -1..1) to Out.
  void MixUntil(double ShowMs, std::vector<float>& Out);
  // Files that could not be decoded (each named once), for a warning.
  const std::vector<std::string>& Undecodable() const { return Undecodable_; }
  std::size_t SegmentCount() const { return Segments_.size(); }

private:
  struct Pcm {
    std::vector<float> Samples;  // interleaved stereo at Rate
    double OffsetMs = 0;         // media time of the first sample
  };
  struct Segment {
    std::shared_ptr<const Pcm> Sound;
    double MediaStartMs = 0;
    std::int64_t StartSample = 0;  // on the show's timeline
    std::int64_t EndSample = INT64_MAX;
  };
  std::uint64_t Begin(bool Movie, const std::string& FileName, double MediaStartMs, std::uint32_t ShowTick);
  std::shared_ptr<const Pcm> Decode(const std::string& FileName, bool Movie);

  std::map<std::string, std::shared_ptr<const Pcm>> Cache_;
  std::map<std::uint64_t, Segment> Segments_;
  std::vector<std::string> Undecodable_;
  std::uint64_t NextId_ = 1;
  std::int64_t Mixed_ = 0;  // samples (per channel) already handed out
};

// Decoders for the mix, usable on their own: interleaved stereo float at
// 44.1 kHz; false when the file cannot be decoded.
bool DecodeSoundFile(const std::string& FileName, std::vector<float>& Out);
bool DecodeMovieSound(const std::string& FileName, std::vector<float>& Out, double& OffsetMs);

}  // namespace platform
