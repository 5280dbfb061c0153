/*
 * Collects the FFmpeg-based movie functions into one static table, built on the first call and
 * returned by reference after that.
 */
#include "Platform/Video/LibavVideo.h"

namespace platform {

const VideoImplementation& video::LibavImplementation() {
  static const VideoImplementation Implementation{
      &MakeRealtimeMovieDevice, &MakeVirtualMovieDevice,  &ProbeMovieFile,         &OpenEncodingWriter,
      &DecodeMovieSoundTrack,   &PrepareRealtimePlayback, &PrepareVirtualPlayback,
  };
  return Implementation;
}

}  // namespace platform
