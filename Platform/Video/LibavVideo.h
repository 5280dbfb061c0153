#pragma once
// The video implementation on FFmpeg's libraries, as the module and the
// programs that link it directly see it.
#include <memory>
#include <string>
#include <vector>

#include "Platform/Video/VideoImplementation.h"

namespace platform::video {

std::unique_ptr<MovieDevice> MakeRealtimeMovieDevice();
std::unique_ptr<MovieDevice> MakeVirtualMovieDevice();
std::unique_ptr<PreparedMovie> PrepareRealtimePlayback(const std::string& FileName, std::int32_t Width,
                                                       std::int32_t Height);
std::unique_ptr<PreparedMovie> PrepareVirtualPlayback(const std::string& FileName, std::int32_t Width,
                                                      std::int32_t Height);
MovieInfo ProbeMovieFile(const std::string& FileName);
std::unique_ptr<MovieWriterBackend> OpenEncodingWriter(const std::string& FileName, const MovieWriterOptions& Options);
bool DecodeMovieSoundTrack(const std::string& FileName, std::vector<float>& Out, double& OffsetMs);

// All of the above as the table the programs use (UseVideoImplementation).
const VideoImplementation& LibavImplementation();

}  // namespace platform::video
