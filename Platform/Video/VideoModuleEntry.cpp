// The video module's one entry point: the implementation on FFmpeg's
// libraries, for the programs that load it on first use.
#include "Platform/Video/LibavVideo.h"

extern "C" __attribute__((visibility("default"))) const platform::VideoImplementation* lmo_video_implementation() {
  return &platform::video::LibavImplementation();
}
