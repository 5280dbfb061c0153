#pragma once
// Writes a video file from BGRA pictures at a constant frame rate and
// interleaved float sound, in-process with FFmpeg's libraries: H.264 through
// libx264 (or another encoder by name), AAC, MP4 with the index in front.
// Pictures are converted to BT.601 limited-range 4:2:0 and tagged as such.
// The show exporter and our test-media generator use it.
#include <cstdint>
#include <memory>
#include <string>

#include "Platform/Core/Types.h"

namespace platform {

struct MovieWriterOptions {
  std::int32_t Width = 640;
  std::int32_t Height = 480;
  int Fps = 30;
  std::string VideoCodec = "libx264";
  std::string Preset = "veryfast";  // x264 only
  int Crf = 23;                     // x264 only
  int BitRate = 0;                  // other encoders; 0: the encoder's default
  int Threads = 0;                  // encoder threads; fix it for byte-identical files
  std::string AudioCodec = "aac";   // empty: no sound track
  int AudioRate = 44100;
  int AudioChannels = 2;
  int AudioBitRate = 160000;
  int Rotation = 0;  // degrees clockwise the picture is to be shown turned (a display matrix)
};

class MovieWriter {
public:
  // Creates FileName (the container follows its extension). Throws
  // MediaError (an English text for the tool) when it cannot.
  MovieWriter(const std::string& FileName, const MovieWriterOptions& Options);
  ~MovieWriter();
  MovieWriter(const MovieWriter&) = delete;
  MovieWriter& operator=(const MovieWriter&) = delete;

  // The next picture, Width x Height pixels.
  void WritePicture(const TColor32* Bits, std::int32_t Stride);
  // The same picture as the last one again (cheaper: no conversion).
  void RepeatPicture();
  // The next Frames sample frames of sound, interleaved, AudioChannels wide.
  void WriteSound(const float* Samples, std::int64_t Frames);
  // Flushes the encoders and writes the index; the file is complete after it.
  void Finish();

  std::int64_t PicturesWritten() const;

private:
  struct State;
  std::unique_ptr<State> S_;
};

}  // namespace platform
