// The programs' side of the mixer: every call goes to the implementation in
// the mixer module, loaded by the first call that needs an output or a
// decoder. Asking whether the output was lost, or removing a video's sound,
// loads nothing: without the module nothing is open.
#include <atomic>

#include "Platform/Core/Module.h"
#include "Platform/Sound/MixerImplementation.h"

namespace platform {

namespace {

std::atomic<const MixerImplementation*> Loaded{nullptr};

// The implementation, or a MediaError that says why there is none: to the
// callers a missing mixer is a missing audio output.
const MixerImplementation& Mixer() {
  try {
    return TheMixerImplementation();
  } catch (const ModuleError& Error) {
    throw MediaError(Error.what());
  }
}

// The mixer device, made by the module when the first file is opened: a
// sound player that never opens anything loads no mixer.
class DeferredMixerDevice final : public SoundDevice {
public:
  void Open(const std::string& FileName) override {
    if (!Inner_) Inner_ = Mixer().CreateSoundDevice();
    Inner_->Open(FileName);
  }
  void Close() override {
    if (Inner_) Inner_->Close();
  }
  void Play() override {
    if (Inner_) Inner_->Play();
  }
  void Pause() override {
    if (Inner_) Inner_->Pause();
  }
  void Resume() override {
    if (Inner_) Inner_->Resume();
  }
  void Stop() override {
    if (Inner_) Inner_->Stop();
  }
  void Rewind() override {
    if (Inner_) Inner_->Rewind();
  }
  MediaMode Mode() override { return Inner_ ? Inner_->Mode() : MediaMode::NotReady; }
  bool AtEnd() override { return Inner_ && Inner_->AtEnd(); }
  std::int64_t LengthMs() override { return Inner_ ? Inner_->LengthMs() : -1; }
  std::int64_t PositionMs() override { return Inner_ ? Inner_->PositionMs() : -1; }

private:
  std::unique_ptr<SoundDevice> Inner_;
};

}  // namespace

const MixerImplementation& TheMixerImplementation() { return ModuleTable(Loaded, MixerModuleFile, MixerModuleEntry); }

std::unique_ptr<SoundDevice> CreateMixerSoundDevice() { return std::make_unique<DeferredMixerDevice>(); }

namespace mixer {

void EnsureOpen(bool ForDecoding) { Mixer().EnsureOpen(ForDecoding); }

bool OutputLost() {
  const MixerImplementation* Known = Loaded.load();
  return Known && Known->OutputLost();
}

int OutputAttempts() {
  const MixerImplementation* Known = Loaded.load();
  return Known ? Known->OutputAttempts() : 0;
}

void SetPostMixSource(PostMixSource* Source) {
  if (const MixerImplementation* Known = Loaded.load()) {
    Known->SetPostMixSource(Source);
    return;
  }
  // Nothing plays without the mixer; a source is installed only once it is
  // there (a source comes after EnsureOpen, which loads it).
  if (Source) Mixer().SetPostMixSource(Source);
}

OutputFormat OpenedFormat() {
  const MixerImplementation* Known = Loaded.load();
  if (!Known) throw MediaError("Keine Audioausgabe");
  return Known->OpenedFormat();
}

std::int64_t SoundLengthMs(const std::string& FileName) { return Mixer().SoundLengthMs(FileName); }

bool DecodeSoundSamples(const std::string& FileName, int Rate, std::vector<float>& Out) {
  Out.clear();
  const MixerImplementation* Implementation = nullptr;
  try {
    Implementation = &TheMixerImplementation();
  } catch (const ModuleError&) {
    return false;
  }
  return Implementation->DecodeSoundSamples(FileName, Rate, Out);
}

}  // namespace mixer

}  // namespace platform
