#include "Platform/Video/SoundMix.h"

#include <SDL2/SDL_mixer.h>
#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/Core/FileAccess.h"
#include "Platform/Sound/MixerAudio.h"
#include "Platform/Sound/SoundDevice.h"

namespace platform {
namespace {

// A MIDI file plays at most this long in an export (a damaged file may
// never reach its end).
constexpr double MidiLimitSeconds = 30 * 60;

struct SettingsFree {
  void operator()(fluid_settings_t* S) const { delete_fluid_settings(S); }
};
struct SynthFree {
  void operator()(fluid_synth_t* S) const { delete_fluid_synth(S); }
};
struct PlayerFree {
  void operator()(fluid_player_t* P) const { delete_fluid_player(P); }
};

// Renders MIDI offline with the first sound font the mixer was given.
bool DecodeMidi(const std::vector<std::uint8_t>& Midi, std::vector<float>& Out) {
  const char* Fonts = Mix_GetSoundFonts();
  if (!Fonts || !*Fonts) return false;
  const std::string Font(Fonts, std::strcspn(Fonts, ";"));
  for (int Level = 0; Level < LAST_LOG_LEVEL; ++Level) fluid_set_log_function(Level, nullptr, nullptr);
  std::unique_ptr<fluid_settings_t, SettingsFree> Settings(new_fluid_settings());
  if (!Settings) return false;
  fluid_settings_setnum(Settings.get(), "synth.sample-rate", SoundMix::Rate);
  fluid_settings_setstr(Settings.get(), "player.timing-source", "sample");
  fluid_settings_setint(Settings.get(), "synth.lock-memory", 0);
  std::unique_ptr<fluid_synth_t, SynthFree> Synth(new_fluid_synth(Settings.get()));
  if (!Synth || fluid_synth_sfload(Synth.get(), Font.c_str(), 1) == FLUID_FAILED) return false;
  std::unique_ptr<fluid_player_t, PlayerFree> Player(new_fluid_player(Synth.get()));
  if (!Player || fluid_player_add_mem(Player.get(), Midi.data(), Midi.size()) != FLUID_OK ||
      fluid_player_play(Player.get()) != FLUID_OK)
    return false;
  constexpr int Block = 1024;
  float Left[Block], Right[Block];
  const std::size_t Limit = static_cast<std::size_t>(MidiLimitSeconds * SoundMix::Rate);
  auto Render = [&] {
    fluid_synth_write_float(Synth.get(), Block, Left, 0, 1, Right, 0, 1);
    for (int I = 0; I < Block; ++I) {
      Out.push_back(Left[I]);
      Out.push_back(Right[I]);
    }
  };
  while (fluid_player_get_status(Player.get()) == FLUID_PLAYER_PLAYING && Out.size() / 2 < Limit) Render();
  // The last notes ring out for a second, as they do on the output.
  for (int I = 0; I < SoundMix::Rate / Block; ++I) Render();
  return true;
}

}  // namespace

bool DecodeSoundFile(const std::string& FileName, std::vector<float>& Out) {
  Out.clear();
  // A pipe or device would block the reads below.
  if (!NotARegularFileReason(FileName).empty()) return false;
  const std::vector<std::uint8_t> Midi = mixer::StandardMidiData(FileName);
  if (!Midi.empty()) return DecodeMidi(Midi, Out);
  try {
    mixer::EnsureOpen(true);
  } catch (const MediaError&) {
    return false;
  }
  Mix_Chunk* Chunk = Mix_LoadWAV(FileName.c_str());
  if (!Chunk) return false;
  const mixer::OutputFormat Format = mixer::OpenedFormat();
  const auto* Samples = reinterpret_cast<const std::int16_t*>(Chunk->abuf);
  const std::size_t Count = Chunk->alen / sizeof(std::int16_t);
  const std::size_t Frames = Count / static_cast<std::size_t>(std::max(Format.Channels, 1));
  // The mixer decodes to its output's format; the mix wants 44.1 kHz stereo.
  const double Step = static_cast<double>(Format.Rate) / SoundMix::Rate;
  const std::size_t OutFrames = static_cast<std::size_t>(static_cast<double>(Frames) / Step);
  Out.reserve(OutFrames * 2);
  for (std::size_t I = 0; I < OutFrames; ++I) {
    const std::size_t From = std::min(Frames - 1, static_cast<std::size_t>(static_cast<double>(I) * Step));
    const std::int16_t* P = Samples + From * static_cast<std::size_t>(Format.Channels);
    const float L = static_cast<float>(P[0]) / 32768.0f;
    const float R = Format.Channels > 1 ? static_cast<float>(P[1]) / 32768.0f : L;
    Out.push_back(L);
    Out.push_back(R);
  }
  Mix_FreeChunk(Chunk);
  return true;
}

SoundMix::SoundMix() = default;
SoundMix::~SoundMix() = default;

std::shared_ptr<const SoundMix::Pcm> SoundMix::Decode(const std::string& FileName, bool Movie) {
  const std::string Key = (Movie ? "movie:" : "sound:") + FileName;
  if (auto Found = Cache_.find(Key); Found != Cache_.end()) return Found->second;
  auto Decoded = std::make_shared<Pcm>();
  const bool Ok = Movie ? DecodeMovieSound(FileName, Decoded->Samples, Decoded->OffsetMs)
                        : DecodeSoundFile(FileName, Decoded->Samples);
  if (!Ok && std::find(Undecodable_.begin(), Undecodable_.end(), FileName) == Undecodable_.end())
    Undecodable_.push_back(FileName);
  Cache_[Key] = Decoded;
  return Decoded;
}

std::uint64_t SoundMix::Begin(bool Movie, const std::string& FileName, double MediaStartMs, std::uint32_t ShowTick) {
  Segment S;
  S.Sound = Decode(FileName, Movie);
  S.MediaStartMs = MediaStartMs;
  S.StartSample = static_cast<std::int64_t>(ShowTick) * Rate / 1000;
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
  Found->second.EndSample = std::max(Found->second.StartSample, static_cast<std::int64_t>(ShowTick) * Rate / 1000);
}

void SoundMix::MixUntil(double ShowMs, std::vector<float>& Out) {
  const std::int64_t Until = static_cast<std::int64_t>(std::floor(ShowMs * Rate / 1000.0));
  if (Until <= Mixed_) return;
  const std::size_t Base = Out.size();
  Out.resize(Base + static_cast<std::size_t>(Until - Mixed_) * Channels, 0.0f);
  float* Mix = Out.data() + Base;
  for (auto It = Segments_.begin(); It != Segments_.end();) {
    const Segment& S = It->second;
    // A segment that ended before what is still to mix is done for good.
    if (S.EndSample <= Mixed_) {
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
      if (Index < 0) continue;
      if (Index >= Available) break;
      float* Target = Mix + (T - Mixed_) * Channels;
      Target[0] += Sound.Samples[static_cast<std::size_t>(Index) * 2];
      Target[1] += Sound.Samples[static_cast<std::size_t>(Index) * 2 + 1];
    }
    ++It;
  }
  for (std::size_t I = Base; I < Out.size(); ++I) Out[I] = std::clamp(Out[I], -1.0f, 1.0f);
  Mixed_ = Until;
}

}  // namespace platform
