#pragma once
// The mixer's implementation (SDL2_mixer, FluidSynth and the decoders behind
// them) lives in a module of its own, lmo-mixer.so, loaded on first use: a
// start that plays no sound before its first frame does not load those
// libraries. This is the one table the module hands over; the functions of
// MixerAudio.h and CreateMixerSoundDevice go through it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Sound/MixerAudio.h"
#include "Platform/Sound/SoundDevice.h"

namespace platform {

struct MixerImplementation {
  void (*EnsureOpen)(bool ForDecoding);
  bool (*OutputLost)();
  int (*OutputAttempts)();
  void (*SetPostMixSource)(mixer::PostMixSource* Source);
  mixer::OutputFormat (*OpenedFormat)();
  std::int64_t (*SoundLengthMs)(const std::string& FileName);
  bool (*DecodeSoundSamples)(const std::string& FileName, int Rate, std::vector<float>& Out);
  std::unique_ptr<SoundDevice> (*CreateSoundDevice)();
};

inline constexpr char MixerModuleFile[] = "lmo-mixer.so";
inline constexpr char MixerModuleEntry[] = "lmo_mixer_implementation";

// The module's implementation, loaded on the first call (from any thread).
// Throws ModuleError (a runtime_error) when the module is missing or broken.
const MixerImplementation& TheMixerImplementation();

}  // namespace platform
