/*
 * Fills the module's function table with its own functions and hands it out through the exported C
 * entry point that the loader finds by name.
 */
#include "Platform/Sound/MixerOutput.h"
#include "Platform/Sound/MixerImplementation.h"

namespace platform::mixer::output {

const MixerImplementation& Implementation() {
  // The fields are filled by position, so this order must match the struct's, which puts
  // CreateMixerDevice in CreateSoundDevice.
  static const MixerImplementation Table{
      &EnsureOpen,   &OutputLost,    &OutputAttempts,     &SetPostMixSource,
      &OpenedFormat, &SoundLengthMs, &DecodeSoundSamples, &CreateMixerDevice,
  };
  return Table;
}

}  // namespace platform::mixer::output

// The mixer module's one entry point.
extern "C" __attribute__((visibility("default"))) const platform::MixerImplementation* lmo_mixer_implementation() {
  return &platform::mixer::output::Implementation();
}
