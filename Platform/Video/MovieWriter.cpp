/*
 * Encodes BGRA pictures and interleaved float sound into a container file with libavformat and
 * libavcodec. The constructor checks the options and opens a YUV 4:2:0, BT.601 limited-range video
 * encoder. When an audio codec is named, it also opens that encoder with a resampler and a sample
 * FIFO, then creates the file and writes its header. Each picture is converted into one reused
 * frame and sent with a pts counting pictures from zero. Sound is converted chunk by chunk into
 * the FIFO and encoded in encoder-sized frames whose pts counts samples. Finish must come last: it
 * flushes the queued sound, drains both encoders and writes the trailer.
 */
#include "Platform/Video/LibavVideo.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
}

#include <libyuv/convert_from_argb.h>

#include <algorithm>
#include <vector>

#include "Platform/Sound/SoundDevice.h"
#include "Platform/Video/MediaSource.h"

namespace platform {

using video::AvErrorText;
using video::CodecFree;
using video::FramePtr;
using video::PacketPtr;
using video::ResamplerFree;

namespace {

// Deleter for the output context: closes the IO context only for formats that own a file and only
// while pb is set, so a constructor that throws after avio_open still closes the file, and a pb
// nulled by Finish is not closed twice.
struct OutputCloser {
  void operator()(AVFormatContext* Context) const {
    if (!(Context->oformat->flags & AVFMT_NOFILE) && Context->pb) avio_closep(&Context->pb);
    avformat_free_context(Context);
  }
};

struct FifoFree {
  void operator()(AVAudioFifo* Fifo) const { av_audio_fifo_free(Fifo); }
};

// Turns a negative libav result into a MediaError naming the step plus libav's text; zero and
// positive results pass through.
void Check(int Result, const char* What) {
  if (Result < 0) throw MediaError(std::string(What) + ": " + AvErrorText(Result));
}

}  // namespace

// Everything the writer keeps between calls; the codec, stream, frame and packet objects are
// created once in the constructor and reused by every later call.
struct EncodingState {
  MovieWriterOptions Options;
  std::unique_ptr<AVFormatContext, OutputCloser> Format;
  std::unique_ptr<AVCodecContext, CodecFree> Video, Audio;
  AVStream* VideoStream = nullptr;
  AVStream* AudioStream = nullptr;
  FramePtr Picture, SoundFrame;
  PacketPtr Packet;
  std::unique_ptr<SwrContext, ResamplerFree> Resampler;
  std::unique_ptr<AVAudioFifo, FifoFree> Fifo;
  std::int64_t PictureIndex = 0;
  std::int64_t SamplesWritten = 0;
  bool HavePicture = false;
  bool Finished = false;

  // Takes every packet the encoder has ready. EAGAIN means it needs more input and EOF means it is
  // fully flushed. Timestamps are rescaled because the muxer may pick a stream time base other
  // than the codec's.
  void Drain(AVCodecContext* Codec, AVStream* Stream) {
    for (;;) {
      const int Result = avcodec_receive_packet(Codec, Packet.get());
      if (Result == AVERROR(EAGAIN) || Result == AVERROR_EOF) return;
      Check(Result, "encoding failed");
      av_packet_rescale_ts(Packet.get(), Codec->time_base, Stream->time_base);
      Packet->stream_index = Stream->index;
      Check(av_interleaved_write_frame(Format.get(), Packet.get()), "writing failed");
    }
  }

  // With the time base 1/Fps the pts is the picture count: at 30 fps the 31st picture gets pts 30,
  // one second in.
  void EncodePicture() {
    Picture->pts = PictureIndex++;
    Check(avcodec_send_frame(Video.get(), Picture.get()), "encoding failed");
    Drain(Video.get(), VideoStream);
  }

  // Encodes whole encoder frames of sound from the FIFO (all of it at the end).
  void EncodeSound(bool Final) {
    // An encoder that states no frame size takes frames of 1024 samples here.
    const int FrameSize = Audio->frame_size > 0 ? Audio->frame_size : 1024;
    // Example: FrameSize 1024 with 2500 samples queued sends two frames and leaves 452; with Final
    // set, those 452 go out as a short last frame.
    while (av_audio_fifo_size(Fifo.get()) >= FrameSize || (Final && av_audio_fifo_size(Fifo.get()) > 0)) {
      const int Count = std::min(FrameSize, av_audio_fifo_size(Fifo.get()));
      // av_frame_get_buffer needs a frame without buffers, and the previous buffer may still be
      // referenced by the encoder.
      av_frame_unref(SoundFrame.get());
      SoundFrame->nb_samples = Count;
      SoundFrame->format = Audio->sample_fmt;
      SoundFrame->sample_rate = Audio->sample_rate;
      Check(av_channel_layout_copy(&SoundFrame->ch_layout, &Audio->ch_layout), "sound frame");
      Check(av_frame_get_buffer(SoundFrame.get(), 0), "sound frame");
      av_audio_fifo_read(Fifo.get(), reinterpret_cast<void**>(SoundFrame->data), Count);
      // The pts counts samples, matching the audio time base 1/AudioRate.
      SoundFrame->pts = SamplesWritten;
      SamplesWritten += Count;
      Check(avcodec_send_frame(Audio.get(), SoundFrame.get()), "encoding failed");
      Drain(Audio.get(), AudioStream);
    }
  }
};

// Encodes pictures and sound into a movie file, behind MovieWriter.
class EncodingWriter final : public MovieWriterBackend {
public:
  EncodingWriter(const std::string& FileName, const MovieWriterOptions& Options);
  void WritePicture(const TColor32* Bits, std::int32_t Stride) override;
  void RepeatPicture() override;
  void WriteSound(const float* Samples, std::int64_t Frames) override;
  void Finish() override;
  std::int64_t PicturesWritten() const override;

private:
  using State = EncodingState;
  std::unique_ptr<State> S_;
};

EncodingWriter::EncodingWriter(const std::string& FileName, const MovieWriterOptions& Options)
    : S_(std::make_unique<State>()) {
  // This sets libav's logging level for the whole process, not just this writer.
  av_log_set_level(AV_LOG_QUIET);
  State& S = *S_;
  S.Options = Options;
  // 4:2:0 chroma planes are half the picture's width and height, so odd sizes are refused.
  if (Options.Width <= 0 || Options.Height <= 0 || Options.Width % 2 || Options.Height % 2)
    throw MediaError("the picture size must be positive and even");
  if (Options.Fps <= 0) throw MediaError("the frame rate must be positive");
  AVFormatContext* Raw = nullptr;
  // With no format and no format name given, the container is guessed from the file name's
  // extension.
  Check(avformat_alloc_output_context2(&Raw, nullptr, nullptr, FileName.c_str()), "unknown container");
  S.Format.reset(Raw);

  const AVCodec* VideoCodec = avcodec_find_encoder_by_name(Options.VideoCodec.c_str());
  if (!VideoCodec) throw MediaError("no video encoder " + Options.VideoCodec);
  S.Video.reset(avcodec_alloc_context3(VideoCodec));
  AVCodecContext* V = S.Video.get();
  V->width = Options.Width;
  V->height = Options.Height;
  V->pix_fmt = AV_PIX_FMT_YUV420P;
  V->time_base = AVRational{1, Options.Fps};
  V->framerate = AVRational{Options.Fps, 1};
  // One keyframe at least every ten seconds, e.g. 300 pictures at 30 fps.
  V->gop_size = Options.Fps * 10;
  V->thread_count = Options.Threads;
  V->color_range = AVCOL_RANGE_MPEG;
  V->colorspace = AVCOL_SPC_SMPTE170M;
  V->color_primaries = AVCOL_PRI_SMPTE170M;
  V->color_trc = AVCOL_TRC_SMPTE170M;
  if (Options.BitRate > 0) V->bit_rate = Options.BitRate;
  if (VideoCodec->id == AV_CODEC_ID_MPEG1VIDEO || VideoCodec->id == AV_CODEC_ID_MPEG2VIDEO) V->max_b_frames = 0;
  // Must be set before avcodec_open2 so the encoder puts its headers in extradata for containers
  // that want them there.
  if (S.Format->oformat->flags & AVFMT_GLOBALHEADER) V->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* VideoOptions = nullptr;
  if (Options.VideoCodec == "libx264") {
    av_dict_set(&VideoOptions, "preset", Options.Preset.c_str(), 0);
    av_dict_set_int(&VideoOptions, "crf", Options.Crf, 0);
  }
  const int VideoOpened = avcodec_open2(V, VideoCodec, &VideoOptions);
  // The dictionary is freed whether or not opening succeeded, before Check can throw.
  av_dict_free(&VideoOptions);
  Check(VideoOpened, "the video encoder refused its settings");
  S.VideoStream = avformat_new_stream(S.Format.get(), nullptr);
  if (!S.VideoStream) throw std::bad_alloc();
  S.VideoStream->time_base = V->time_base;
  S.VideoStream->avg_frame_rate = V->framerate;
  Check(avcodec_parameters_from_context(S.VideoStream->codecpar, V), "video stream");
  // Modulo keeps 0, 360 and 720 from writing a matrix; -90 % 360 is -90 in C++, so it still writes
  // one.
  if (Options.Rotation % 360 != 0) {
    auto* Matrix = reinterpret_cast<std::int32_t*>(
        av_stream_new_side_data(S.VideoStream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(std::int32_t)));
    // Readers take a matrix set to +R as a picture to be shown turned R clockwise.
    if (Matrix) av_display_rotation_set(Matrix, static_cast<double>(Options.Rotation));
  }

  if (!Options.AudioCodec.empty()) {
    const AVCodec* AudioCodec = avcodec_find_encoder_by_name(Options.AudioCodec.c_str());
    if (!AudioCodec) throw MediaError("no audio encoder " + Options.AudioCodec);
    S.Audio.reset(avcodec_alloc_context3(AudioCodec));
    AVCodecContext* A = S.Audio.get();
    A->sample_rate = Options.AudioRate;
    av_channel_layout_default(&A->ch_layout, Options.AudioChannels);
    // The encoder's first listed sample format is used; S16 only when it lists none.
    A->sample_fmt = AudioCodec->sample_fmts ? AudioCodec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    A->bit_rate = Options.AudioBitRate;
    A->time_base = AVRational{1, Options.AudioRate};
    if (S.Format->oformat->flags & AVFMT_GLOBALHEADER) A->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Check(avcodec_open2(A, AudioCodec, nullptr), "the audio encoder refused its settings");
    S.AudioStream = avformat_new_stream(S.Format.get(), nullptr);
    if (!S.AudioStream) throw std::bad_alloc();
    S.AudioStream->time_base = A->time_base;
    Check(avcodec_parameters_from_context(S.AudioStream->codecpar, A), "audio stream");
    SwrContext* Swr = nullptr;
    // The input layout, rate and channel count match the encoder's, so the resampler only converts
    // from interleaved float to the encoder's sample format.
    AVChannelLayout In{};
    av_channel_layout_default(&In, Options.AudioChannels);
    Check(swr_alloc_set_opts2(&Swr, &A->ch_layout, A->sample_fmt, A->sample_rate, &In, AV_SAMPLE_FMT_FLT,
                              Options.AudioRate, 0, nullptr),
          "sound conversion");
    S.Resampler.reset(Swr);
    Check(swr_init(Swr), "sound conversion");
    // The 4096-sample size is only the start; av_audio_fifo_write enlarges the FIFO as needed.
    S.Fifo.reset(av_audio_fifo_alloc(A->sample_fmt, Options.AudioChannels, 4096));
    if (!S.Fifo) throw std::bad_alloc();
  }

  // Formats flagged AVFMT_NOFILE do their own IO and get no pb.
  if (!(S.Format->oformat->flags & AVFMT_NOFILE))
    Check(avio_open(&S.Format->pb, FileName.c_str(), AVIO_FLAG_WRITE), "cannot create the file");
  AVDictionary* MuxOptions = nullptr;
  // faststart moves the MP4 index to the front of the file; any muxer whose name contains "mp4"
  // gets it.
  if (std::string(S.Format->oformat->name).find("mp4") != std::string::npos)
    av_dict_set(&MuxOptions, "movflags", "+faststart", 0);
  // Byte-identical files on every run: no encoder version or time stamps.
  S.Format->flags |= AVFMT_FLAG_BITEXACT;
  const int Written = avformat_write_header(S.Format.get(), &MuxOptions);
  av_dict_free(&MuxOptions);
  Check(Written, "cannot write the file");

  // One picture frame serves every call; its format and size must be set before
  // av_frame_get_buffer allocates the planes.
  S.Picture = video::MakeFrame();
  S.Picture->format = AV_PIX_FMT_YUV420P;
  S.Picture->width = Options.Width;
  S.Picture->height = Options.Height;
  S.Picture->color_range = AVCOL_RANGE_MPEG;
  S.Picture->colorspace = AVCOL_SPC_SMPTE170M;
  Check(av_frame_get_buffer(S.Picture.get(), 0), "picture buffer");
  S.SoundFrame = video::MakeFrame();
  S.Packet = video::MakePacket();
}

std::int64_t EncodingWriter::PicturesWritten() const { return S_->PictureIndex; }

void EncodingWriter::WritePicture(const TColor32* Bits, std::int32_t Stride) {
  State& S = *S_;
  // If the encoder still holds a reference to this buffer, make_writable gives the frame its own
  // copy, so the conversion does not overwrite a picture being encoded.
  Check(av_frame_make_writable(S.Picture.get()), "picture buffer");
  // Stride is in pixels, so the byte stride is four times it; libyuv's ARGB reads memory as B, G,
  // R, A bytes.
  libyuv::ARGBToI420(reinterpret_cast<const std::uint8_t*>(Bits), Stride * 4, S.Picture->data[0],
                     S.Picture->linesize[0], S.Picture->data[1], S.Picture->linesize[1], S.Picture->data[2],
                     S.Picture->linesize[2], S.Options.Width, S.Options.Height);
  S.HavePicture = true;
  S.EncodePicture();
}

void EncodingWriter::RepeatPicture() {
  State& S = *S_;
  if (!S.HavePicture) {
    // Nothing shown yet: black.
    Check(av_frame_make_writable(S.Picture.get()), "picture buffer");
    for (int Plane = 0; Plane < 3; ++Plane) {
      // Limited-range black: luma 16, chroma 128. The chroma planes are half size, e.g. 320x240
      // for a 640x480 picture.
      const int Rows = Plane == 0 ? S.Options.Height : S.Options.Height / 2;
      for (int Y = 0; Y < Rows; ++Y)
        std::fill_n(S.Picture->data[Plane] + static_cast<std::ptrdiff_t>(Y) * S.Picture->linesize[Plane],
                    Plane == 0 ? S.Options.Width : S.Options.Width / 2, Plane == 0 ? 16 : 128);
    }
    S.HavePicture = true;
  } else {
    // The converted picture stays in the frame; make_writable keeps its contents when it has to
    // copy, so only a new pts is sent.
    Check(av_frame_make_writable(S.Picture.get()), "picture buffer");
  }
  S.EncodePicture();
}

void EncodingWriter::WriteSound(const float* Samples, std::int64_t Frames) {
  State& S = *S_;
  // Without an audio track, or with no frames, the call does nothing.
  if (!S.Audio || Frames <= 0) return;
  while (Frames > 0) {
    // At most 8192 sample frames per pass keep the counts within int and bound the converted
    // frame's size.
    const int Chunk = static_cast<int>(std::min<std::int64_t>(Frames, 8192));
    // swr_get_out_samples returns an upper bound that includes samples the resampler still holds,
    // so the converted frame cannot overflow.
    const int Room = swr_get_out_samples(S.Resampler.get(), Chunk);
    FramePtr Converted = video::MakeFrame();
    Converted->nb_samples = Room;
    Converted->format = S.Audio->sample_fmt;
    Check(av_channel_layout_copy(&Converted->ch_layout, &S.Audio->ch_layout), "sound");
    Check(av_frame_get_buffer(Converted.get(), 0), "sound");
    const auto* In = reinterpret_cast<const std::uint8_t*>(Samples);
    // The input is interleaved, so one data pointer covers every channel.
    const int Made = swr_convert(S.Resampler.get(), Converted->data, Room, &In, Chunk);
    Check(Made, "sound conversion");
    av_audio_fifo_write(S.Fifo.get(), reinterpret_cast<void**>(Converted->data), Made);
    S.EncodeSound(false);
    // The pointer moves by frames times channels floats, e.g. 16384 floats for 8192 stereo frames.
    Samples += static_cast<std::ptrdiff_t>(Chunk) * S.Options.AudioChannels;
    Frames -= Chunk;
  }
}

void EncodingWriter::Finish() {
  State& S = *S_;
  if (S.Finished) return;
  // Finished is set before the work, so a second call does nothing, even when the first one threw.
  S.Finished = true;
  if (S.Audio) {
    S.EncodeSound(true);
    // A null frame puts the encoder into drain mode, and Drain then stops at AVERROR_EOF.
    Check(avcodec_send_frame(S.Audio.get(), nullptr), "encoding failed");
    S.Drain(S.Audio.get(), S.AudioStream);
  }
  Check(avcodec_send_frame(S.Video.get(), nullptr), "encoding failed");
  S.Drain(S.Video.get(), S.VideoStream);
  Check(av_write_trailer(S.Format.get()), "writing failed");
  // Closing here reports a failed final write and nulls pb, so the deleter does not close the file
  // again.
  if (!(S.Format->oformat->flags & AVFMT_NOFILE)) Check(avio_closep(&S.Format->pb), "writing failed");
}

std::unique_ptr<MovieWriterBackend> video::OpenEncodingWriter(const std::string& FileName,
                                                              const MovieWriterOptions& Options) {
  return std::make_unique<EncodingWriter>(FileName, Options);
}

}  // namespace platform
