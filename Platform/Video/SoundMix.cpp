/*
 * Mixes decoded sound files onto a show timeline of 44100 stereo frames per second. Begin decodes
 * each file once per kind, caches the result, and records a segment under a rising id with its
 * start frame. End sets that segment's end frame. MixUntil appends the frames from the last mixed
 * point up to a show time: it adds every live segment's overlapping frames, clips the sum and
 * drops segments that have ended. MixUntil expects rising times; a call at or before the point
 * already mixed appends nothing.
 */
#include "Platform/Video/SoundMix.h"

#include <algorithm>
#include <cmath>

#include "Platform/Sound/MixerAudio.h"

namespace platform {

bool DecodeSoundFile(const std::string& FileName, std::vector<float>& Out) {
  return mixer::DecodeSoundSamples(FileName, SoundMix::Rate, Out);
}

SoundMix::SoundMix() = default;
SoundMix::~SoundMix() = default;

std::shared_ptr<const SoundMix::Pcm> SoundMix::Decode(const std::string& FileName, bool Movie) {
  // The prefix keeps a movie and a plain sound file with the same name apart, since they are
  // decoded differently and only movies carry an offset.
  const std::string Key = (Movie ? "movie:" : "sound:") + FileName;
  if (auto Found = Cache_.find(Key); Found != Cache_.end()) return Found->second;
  auto Decoded = std::make_shared<Pcm>();
  const bool Ok = Movie ? DecodeMovieSound(FileName, Decoded->Samples, Decoded->OffsetMs)
                        : DecodeSoundFile(FileName, Decoded->Samples);
  // A failed decode is cached as well, so the file is not tried again, and Undecodable_ names each
  // file once even when it fails as both kinds.
  if (!Ok && std::find(Undecodable_.begin(), Undecodable_.end(), FileName) == Undecodable_.end())
    Undecodable_.push_back(FileName);
  Cache_[Key] = Decoded;
  return Decoded;
}

std::uint64_t SoundMix::Begin(bool Movie, const std::string& FileName, double MediaStartMs, std::uint32_t ShowTick) {
  Segment S;
  S.Sound = Decode(FileName, Movie);
  S.MediaStartMs = MediaStartMs;
  // Milliseconds to frames, multiplied in 64 bits: tick 1500 gives 1500*44100/1000 = 66150.
  S.StartSample = static_cast<std::int64_t>(ShowTick) * Rate / 1000;
  // Ids start at 1, so 0 stays free for a caller to mean no segment.
  const std::uint64_t Id = NextId_++;
  Segments_[Id] = std::move(S);
  return Id;
}

std::uint64_t SoundMix::BeginSound(const std::string& FileName, double MediaStartMs, std::uint32_t ShowTick) {
  return Begin(false, FileName, MediaStartMs, ShowTick);
}

std::uint64_t SoundMix::BeginMovieSound(const std::string& FileName, double MediaStartMs, std::uint32_t ShowTick) {
  return Begin(true, FileName, MediaStartMs, ShowTick);
}

void SoundMix::End(std::uint64_t Id, std::uint32_t ShowTick) {
  auto Found = Segments_.find(Id);
  if (Found == Segments_.end()) return;
  // An unknown or already dropped id is ignored. The max makes an end reported before the start an
  // empty segment instead of a negative one.
  Found->second.EndSample = std::max(Found->second.StartSample, static_cast<std::int64_t>(ShowTick) * Rate / 1000);
}

void SoundMix::MixUntil(double ShowMs, std::vector<float>& Out) {
  // Rounds down: 10.5 ms gives 463.05, which becomes frame 463.
  const std::int64_t Until = static_cast<std::int64_t>(std::floor(ShowMs * Rate / 1000.0));
  if (Until <= Mixed_) return;
  const std::size_t Base = Out.size();
  // The new region starts as silence, and each segment adds into it.
  Out.resize(Base + static_cast<std::size_t>(Until - Mixed_) * Channels, 0.0f);
  float* Mix = Out.data() + Base;
  for (auto It = Segments_.begin(); It != Segments_.end();) {
    const Segment& S = It->second;
    // A segment that ended before what is still to mix is done for good.
    if (S.EndSample <= Mixed_) {
      // Once dropped, its id is unknown to End.
      It = Segments_.erase(It);
      continue;
    }
    const Pcm& Sound = *S.Sound;
    const std::int64_t Available = static_cast<std::int64_t>(Sound.Samples.size() / Channels);
    // Sample index in the file's sound that plays at show sample StartSample.
    const std::int64_t FirstInFile =
        static_cast<std::int64_t>(std::llround((S.MediaStartMs - Sound.OffsetMs) * Rate / 1000.0));
    const std::int64_t From = std::max(Mixed_, S.StartSample);
    const std::int64_t To = std::min(Until, S.EndSample);
    for (std::int64_t T = From; T < To; ++T) {
      const std::int64_t Index = FirstInFile + (T - S.StartSample);
      // The segment reaches before the file's first frame, so it is silent there.
      if (Index < 0) continue;
      // Index only grows with T, so past the end of the file the rest of this segment is silent.
      if (Index >= Available) break;
      float* Target = Mix + (T - Mixed_) * Channels;
      // Reads two floats per frame, which follows the interleaved stereo layout of Pcm.
      Target[0] += Sound.Samples[static_cast<std::size_t>(Index) * 2];
      Target[1] += Sound.Samples[static_cast<std::size_t>(Index) * 2 + 1];
    }
    ++It;
  }
  // Only the region appended by this call is clipped, after all segments have been summed.
  for (std::size_t I = Base; I < Out.size(); ++I) Out[I] = std::clamp(Out[I], -1.0f, 1.0f);
  Mixed_ = Until;
}

}  // namespace platform
