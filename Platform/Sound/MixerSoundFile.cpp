// Sound files decoded completely, for a mix made offline (an export): with
// the mixer's own decoders, exactly what the player plays, and MIDI with
// FluidSynth and the sound font the mixer was given.
#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/Core/FileAccess.h"
#include "Platform/Sound/MixerOutput.h"

namespace platform::mixer::output {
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
bool DecodeMidi(const std::vector<std::uint8_t>& Midi, int Rate, std::vector<float>& Out) {
  const char* Fonts = Mix_GetSoundFonts();
  if (!Fonts || !*Fonts) return false;
  const std::string Font(Fonts, std::strcspn(Fonts, ";"));
  for (int Level = 0; Level < LAST_LOG_LEVEL; ++Level) fluid_set_log_function(Level, nullptr, nullptr);
  std::unique_ptr<fluid_settings_t, SettingsFree> Settings(new_fluid_settings());
  if (!Settings) return false;
  fluid_settings_setnum(Settings.get(), "synth.sample-rate", Rate);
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
  const std::size_t Limit = static_cast<std::size_t>(MidiLimitSeconds * Rate);
  auto Render = [&] {
    fluid_synth_write_float(Synth.get(), Block, Left, 0, 1, Right, 0, 1);
    for (int I = 0; I < Block; ++I) {
      Out.push_back(Left[I]);
      Out.push_back(Right[I]);
    }
  };
  while (fluid_player_get_status(Player.get()) == FLUID_PLAYER_PLAYING && Out.size() / 2 < Limit) Render();
  // The last notes ring out for a second, as they do on the output.
  for (int I = 0; I < Rate / Block; ++I) Render();
  return true;
}

}  // namespace

bool DecodeSoundSamples(const std::string& FileName, int Rate, std::vector<float>& Out) {
  Out.clear();
  // A pipe or device would block the reads below.
  if (!NotARegularFileReason(FileName).empty()) return false;
  const std::vector<std::uint8_t> Midi = StandardMidiData(FileName);
  if (!Midi.empty()) return DecodeMidi(Midi, Rate, Out);
  try {
    EnsureOpen(true);
  } catch (const MediaError&) {
    return false;
  }
  Mix_Chunk* Chunk = Mix_LoadWAV(FileName.c_str());
  if (!Chunk) return false;
  const OutputFormat Format = OpenedFormat();
  const auto* Samples = reinterpret_cast<const std::int16_t*>(Chunk->abuf);
  const std::size_t Count = Chunk->alen / sizeof(std::int16_t);
  const std::size_t Frames = Count / static_cast<std::size_t>(std::max(Format.Channels, 1));
  // The mixer decodes to its output's format; the mix wants stereo at Rate.
  const double Step = static_cast<double>(Format.Rate) / Rate;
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

}  // namespace platform::mixer::output
