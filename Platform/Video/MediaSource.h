#pragma once
// The FFmpeg side of the movie devices: a media file opened for decoding
// (demuxer plus one picture and one sound decoder), pictures converted to
// BGRA at the panel's size, sound resampled to the mixer's format. Both
// devices and the probe use it; nothing here knows about clocks or threads.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Core/Types.h"

namespace platform::video {

struct FormatCloser {
  void operator()(AVFormatContext* Context) const { avformat_close_input(&Context); }
};
struct CodecFree {
  void operator()(AVCodecContext* Context) const { avcodec_free_context(&Context); }
};
struct FrameFree {
  void operator()(AVFrame* Frame) const { av_frame_free(&Frame); }
};
struct PacketFree {
  void operator()(AVPacket* Packet) const { av_packet_free(&Packet); }
};
struct ScalerFree {
  void operator()(SwsContext* Context) const { sws_freeContext(Context); }
};
struct ResamplerFree {
  void operator()(SwrContext* Context) const { swr_free(&Context); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

FramePtr MakeFrame();
PacketPtr MakePacket();
std::string AvErrorText(int Code);

// The sound format of the mixer's output, which a video's sound is made to.
inline constexpr int OutputRate = 44100;
inline constexpr int OutputChannels = 2;

enum class StreamKind : std::uint8_t { Picture, Sound };

class MediaSource {
public:
  // Opens FileName for decoding. Only regular files are accepted (a FIFO or
  // device would block the open), and only through the file protocol (a
  // name is never taken for a network address). Interrupted, when set, is
  // polled during blocking reads; returning true aborts them. PictureThreads
  // is the decoder's thread count (0: as many as useful). Throws MediaError.
  MediaSource(const std::string& FileName, int PictureThreads, std::function<bool()> Interrupted = {});
  ~MediaSource();
  MediaSource(const MediaSource&) = delete;
  MediaSource& operator=(const MediaSource&) = delete;

  // Replaces the interruption check (a source opened ahead gets the one of
  // the device that takes it over); only while nothing reads the source.
  void SetInterrupted(std::function<bool()> Interrupted) { Interrupted_ = std::move(Interrupted); }
  bool HasPicture() const { return PictureStream_ >= 0; }
  bool HasSound() const { return SoundStream_ >= 0; }
  int PictureStream() const { return PictureStream_; }
  int SoundStream() const { return SoundStream_; }
  AVCodecContext* PictureDecoder() const { return PictureDecoder_.get(); }
  AVCodecContext* SoundDecoder() const { return SoundDecoder_.get(); }
  AVFormatContext* Format() const { return Format_.get(); }
  // Degrees clockwise the picture is turned when shown: 0, 90, 180 or 270.
  int Rotation() const { return Rotation_; }
  // The shown size of a picture (rotation applied).
  std::int32_t ShownWidth() const;
  std::int32_t ShownHeight() const;
  // How long one picture stays when the next one's time is not known yet.
  double FrameDurationMs() const { return FrameDurationMs_; }
  // Duration the container states, or -1.
  std::int64_t StatedDurationMs() const;

  // The next packet of a stream we decode; false at the end of the data or
  // at a read error (a truncated file ends where its data ends).
  bool ReadPacket(AVPacket* Packet);
  // The media time of a decoded frame in milliseconds: its timestamp less
  // the earliest start of the file's streams; Fallback when it has none.
  double MediaTimeMs(StreamKind Kind, const AVFrame* Frame, double Fallback) const;

private:
  std::unique_ptr<AVFormatContext, FormatCloser> Format_;
  std::unique_ptr<AVCodecContext, CodecFree> PictureDecoder_;
  std::unique_ptr<AVCodecContext, CodecFree> SoundDecoder_;
  std::function<bool()> Interrupted_;
  int PictureStream_ = -1;
  int SoundStream_ = -1;
  int Rotation_ = 0;
  double StartMs_ = 0;
  double FrameDurationMs_ = 40;
};

// Converts decoded pictures to BGRA pixels of a given shown size, stretched
// (bilinear), with the colour matrix and range the frame declares, turned by
// Rotation. 8-bit 4:2:0 goes through libyuv, every other format through
// libswscale.
class PictureConverter {
public:
  PictureConverter();
  ~PictureConverter();
  PictureConverter(const PictureConverter&) = delete;
  PictureConverter& operator=(const PictureConverter&) = delete;
  // Out receives Width x Height pixels (stride Width). False when the frame
  // cannot be converted (unknown format, zero size).
  bool Convert(const AVFrame* Frame, int Rotation, std::int32_t Width, std::int32_t Height, std::vector<TColor32>& Out);

private:
  bool ConvertPlanar(const AVFrame* Frame, int Width, int Height, std::vector<TColor32>& Out);

  std::unique_ptr<SwsContext, ScalerFree> Scaler_;
  std::vector<TColor32> Unrotated_;
  std::vector<std::uint8_t> Scaled_;
};

// Resamples decoded sound to interleaved 16-bit samples at Rate with
// Channels channels (by default the mixer's usual output).
class SoundConverter {
public:
  explicit SoundConverter(int Rate = OutputRate, int Channels = OutputChannels);
  ~SoundConverter();
  SoundConverter(const SoundConverter&) = delete;
  SoundConverter& operator=(const SoundConverter&) = delete;
  // Appends the converted samples of Frame to Out; returns the number of
  // sample frames appended.
  int Convert(const AVFrame* Frame, std::vector<std::int16_t>& Out);

private:
  std::unique_ptr<SwrContext, ResamplerFree> Resampler_;
  int Rate_;
  int Channels_;
  AVChannelLayout InLayout_{};
  int InRate_ = 0;
  int InFormat_ = -1;
};

// The largest decoded picture accepted, in pixels (a larger stream is not
// played; its sound still is). 2^26 by default; the fuzz targets lower it.
void SetPicturePixelLimit(std::int64_t Pixels);

// The panel's size for pictures of a file: at least 1 x 1, at most what the
// pixel arithmetic holds.
std::int32_t ClampPanelSide(std::int32_t Side);

}  // namespace platform::video
