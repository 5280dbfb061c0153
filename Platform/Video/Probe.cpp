// What a video file holds, read the way the movie devices open it, so that
// lmotool reports exactly what the player can play.
#include "Platform/Video/LibavVideo.h"
#include "Platform/Video/MediaSource.h"
#include "Platform/Video/MovieDevice.h"

namespace platform {

MovieInfo video::ProbeMovieFile(const std::string& FileName) {
  const video::MediaSource Source(FileName, 1);
  MovieInfo Info;
  Info.DurationMs = Source.StatedDurationMs();
  Info.Rotation = Source.Rotation();
  if (Source.HasPicture()) {
    Info.Width = Source.ShownWidth();
    Info.Height = Source.ShownHeight();
    Info.VideoCodec = Source.PictureDecoder()->codec->name;
  }
  if (Source.HasSound()) Info.AudioCodec = Source.SoundDecoder()->codec->name;
  return Info;
}

}  // namespace platform
