// The programs' side of the video: every call goes to the implementation in
// the video module (or the one a program linked and handed over).
#include <atomic>

#include "Platform/Core/Clock.h"
#include "Platform/Core/Module.h"
#include "Platform/Video/SoundMix.h"
#include "Platform/Video/VideoImplementation.h"

namespace platform {

namespace {

// Atomic, so an implementation handed over on one thread is seen by lookups on others. Null means
// none was handed over.
std::atomic<const VideoImplementation*> Installed{nullptr};

}  // namespace

// Only the address is kept, so Implementation must stay alive for as long as videos are used.
void UseVideoImplementation(const VideoImplementation& Implementation) { Installed = &Implementation; }

const VideoImplementation& TheVideoImplementation() {
  // Per its declaration, this uses the handed-over table if there is one, otherwise the module
  // loaded on first call. It throws ModuleError when the module is missing or broken.
  return ModuleTable(Installed, VideoModuleFile, VideoModuleEntry);
}

std::unique_ptr<MovieDevice> CreateRealtimeMovieDevice() {
  return TheVideoImplementation().CreateRealtimeMovieDevice();
}

std::unique_ptr<MovieDevice> CreateVirtualMovieDevice() { return TheVideoImplementation().CreateVirtualMovieDevice(); }

std::unique_ptr<MovieDevice> CreateMovieDevice() {
  // A virtual clock gets the device that follows show time instead of wall time.
  if (CurrentClock().IsVirtual()) return CreateVirtualMovieDevice();
  return CreateRealtimeMovieDevice();
}

std::unique_ptr<PreparedMovie> PrepareMovie(const std::string& FileName, std::int32_t Width, std::int32_t Height,
                                            bool Virtual) {
  const VideoImplementation& Implementation = TheVideoImplementation();
  // Both branches load the module the same way; Virtual only picks the playback kind.
  return Virtual ? Implementation.PrepareVirtualMovie(FileName, Width, Height)
                 : Implementation.PrepareRealtimeMovie(FileName, Width, Height);
}

MovieInfo ProbeMovie(const std::string& FileName) { return TheVideoImplementation().ProbeMovie(FileName); }

bool DecodeMovieSound(const std::string& FileName, std::vector<float>& Out, double& OffsetMs) {
  // The outputs are reset before any attempt, so every failure, including a missing module, leaves
  // no samples and a zero offset.
  Out.clear();
  OffsetMs = 0;
  // Without the module no video's sound can be decoded: the file counts as
  // undecodable, as any other failure does.
  try {
    return TheVideoImplementation().DecodeMovieSound(FileName, Out, OffsetMs);
  } catch (const ModuleError&) {
    return false;
  }
}

struct MovieWriter::State {
  std::unique_ptr<MovieWriterBackend> Backend;
};

MovieWriter::MovieWriter(const std::string& FileName, const MovieWriterOptions& Options)
    : S_(std::make_unique<State>()) {
  // A missing module throws out of the constructor. Every other member forwards to the backend
  // opened here.
  S_->Backend = TheVideoImplementation().OpenMovieWriter(FileName, Options);
}

// Defined here, where State is complete, as unique_ptr needs to destroy it.
MovieWriter::~MovieWriter() = default;

void MovieWriter::WritePicture(const TColor32* Bits, std::int32_t Stride) { S_->Backend->WritePicture(Bits, Stride); }
void MovieWriter::RepeatPicture() { S_->Backend->RepeatPicture(); }
void MovieWriter::WriteSound(const float* Samples, std::int64_t Frames) { S_->Backend->WriteSound(Samples, Frames); }
void MovieWriter::Finish() { S_->Backend->Finish(); }
std::int64_t MovieWriter::PicturesWritten() const { return S_->Backend->PicturesWritten(); }

}  // namespace platform
