#pragma once
// The video implementation (everything that needs FFmpeg's libraries and
// libyuv) lives in a module of its own, lmo-video.so, loaded on first use:
// programs that never touch a video never load those libraries. This is
// the one table the module hands over; CreateMovieDevice, ProbeMovie,
// MovieWriter and DecodeMovieSound go through it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Video/MovieDevice.h"
#include "Platform/Video/MovieWriter.h"

namespace platform {

// What a MovieWriter does, behind it.
class MovieWriterBackend {
public:
  virtual ~MovieWriterBackend() = default;
  virtual void WritePicture(const TColor32* Bits, std::int32_t Stride) = 0;
  virtual void RepeatPicture() = 0;
  virtual void WriteSound(const float* Samples, std::int64_t Frames) = 0;
  virtual void Finish() = 0;
  virtual std::int64_t PicturesWritten() const = 0;
};

struct VideoImplementation {
  std::unique_ptr<MovieDevice> (*CreateRealtimeMovieDevice)();
  std::unique_ptr<MovieDevice> (*CreateVirtualMovieDevice)();
  MovieInfo (*ProbeMovie)(const std::string& FileName);
  std::unique_ptr<MovieWriterBackend> (*OpenMovieWriter)(const std::string& FileName,
                                                         const MovieWriterOptions& Options);
  bool (*DecodeMovieSound)(const std::string& FileName, std::vector<float>& Out, double& OffsetMs);
  std::unique_ptr<PreparedMovie> (*PrepareRealtimeMovie)(const std::string& FileName, std::int32_t Width,
                                                         std::int32_t Height);
  std::unique_ptr<PreparedMovie> (*PrepareVirtualMovie)(const std::string& FileName, std::int32_t Width,
                                                        std::int32_t Height);
};

inline constexpr char VideoModuleFile[] = "lmo-video.so";
inline constexpr char VideoModuleEntry[] = "lmo_video_implementation";

// The implementation in use: the one given to UseVideoImplementation, else
// the module's, loaded on the first call (from any thread). Throws ModuleError (a
// runtime_error) when the module is missing or broken.
const VideoImplementation& TheVideoImplementation();

// Programs that link the implementation themselves (fuzzers, benchmarks,
// tools) hand it over here and load no module.
void UseVideoImplementation(const VideoImplementation& Implementation);

}  // namespace platform
