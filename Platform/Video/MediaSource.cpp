/*
 * Uses libavformat and libavcodec to open one local file, choose at most one picture stream and
 * one sound stream, and open their decoders. It also turns decoded frames into BGRA pixels and
 * interleaved 16-bit samples. MediaSource does all the opening in its constructor; afterwards it
 * hands out the packets of its two streams and converts frame timestamps into media milliseconds,
 * while callers feed those packets to the decoders it exposes. PictureConverter and SoundConverter
 * do not depend on it, and between calls they keep only their own scratch buffers and a cached
 * scaler or resampler.
 */
#include "Platform/Video/MediaSource.h"

extern "C" {
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <libyuv/convert_argb.h>
#include <libyuv/rotate_argb.h>
#include <libyuv/scale.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "Platform/Core/FileAccess.h"
#include "Platform/Sound/SoundDevice.h"

namespace platform::video {
namespace {

// The longest side of a panel picture we make; larger panels are not
// plausible and would only risk the pixel arithmetic.
constexpr std::int32_t MaxPanelSide = 16384;
// Changed through SetPicturePixelLimit. 1 << 26 is 67,108,864 pixels, so an 8192 x 8192 stream,
// exactly at the limit, is still opened; OpenDecoder refuses only larger ones.
std::int64_t PicturePixelLimit = std::int64_t{1} << 26;

// A FIFO, socket or device would block libavformat's open; only a regular
// file may be handed to it.
void RequireRegularFile(const std::string& FileName) {
  if (FileName.empty()) throw MediaError("Keine Videodatei angegeben");
  std::string Reason;
  // A negative descriptor means failure, with the cause in Reason.
  const int Fd = OpenRegularFileForReading(FileName, Reason);
  if (Fd < 0)
    throw MediaError(
        "Die Videodatei kann nicht ge\xC3\xB6"
        "ffnet werden: " +
        FileName + ": " + Reason);
  struct stat Info {};
  // A failing fstat also counts as empty. The descriptor is closed in every case, because
  // libavformat opens the file again by name.
  const bool Empty = ::fstat(Fd, &Info) != 0 || Info.st_size == 0;
  ::close(Fd);
  if (Empty) throw MediaError("Die Videodatei ist leer: " + FileName);
}

// Opaque is the address of MediaSource::Interrupted_. An empty function yields 0; returning 1
// makes libavformat abort the blocking operation.
int InterruptTrampoline(void* Opaque) {
  const auto* Check = static_cast<const std::function<bool()>*>(Opaque);
  return (*Check && (*Check)()) ? 1 : 0;
}

// Returns null on any failure, including a video stream whose header size exceeds the pixel limit.
// The constructor then treats that stream as absent instead of failing.
std::unique_ptr<AVCodecContext, CodecFree> OpenDecoder(AVStream* Stream, int Threads) {
  const AVCodec* Codec = avcodec_find_decoder(Stream->codecpar->codec_id);
  if (!Codec) return nullptr;
  if (Codec->type == AVMEDIA_TYPE_VIDEO &&
      static_cast<std::int64_t>(Stream->codecpar->width) * Stream->codecpar->height > PicturePixelLimit)
    return nullptr;
  std::unique_ptr<AVCodecContext, CodecFree> Context(avcodec_alloc_context3(Codec));
  if (!Context) return nullptr;
  if (avcodec_parameters_to_context(Context.get(), Stream->codecpar) < 0) return nullptr;
  Context->pkt_timebase = Stream->time_base;
  // 0 lets libavcodec choose the thread count; the sound decoder is always opened with 1.
  Context->thread_count = Threads;
  // Frames that a damaged stream declares larger are refused by the decoder.
  Context->max_pixels = PicturePixelLimit;
  if (avcodec_open2(Context.get(), Codec, nullptr) < 0) return nullptr;
  return Context;
}

// Degrees clockwise, from the stream's display matrix; only quarter turns
// are honoured.
int StreamRotation(AVStream* Stream) {
  const auto* Matrix =
      reinterpret_cast<const std::int32_t*>(av_stream_get_side_data(Stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
  if (!Matrix) return 0;
  // Counter-clockwise degrees, or NaN when the matrix gives no usable angle.
  const double CounterClockwise = av_display_rotation_get(Matrix);
  if (std::isnan(CounterClockwise)) return 0;
  // Example: a reading of 90 gives fmod(-90, 360) = -90, lifted to 270, so Quarter is 3 and 270 is
  // returned. A reading of -359.6 gives 359.6 and Quarter 4, which is within a degree, so 4 % 4 *
  // 90 = 0.
  double Clockwise = std::fmod(-CounterClockwise, 360.0);
  if (Clockwise < 0) Clockwise += 360.0;
  const double Quarter = std::round(Clockwise / 90.0);
  // An angle more than one degree from a quarter turn, such as 45, gives 0, which means no
  // rotation.
  if (std::fabs(Clockwise - Quarter * 90.0) > 1.0) return 0;
  return static_cast<int>(Quarter) % 4 * 90;
}

// Picks swscale's coefficient set for a colour space; unspecified and unlisted spaces fall back to
// BT.601.
int ScalerColourSpace(AVColorSpace Space) {
  switch (Space) {
    case AVCOL_SPC_BT709: return SWS_CS_ITU709;
    case AVCOL_SPC_FCC: return SWS_CS_FCC;
    case AVCOL_SPC_SMPTE240M: return SWS_CS_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: return SWS_CS_BT2020;
    default: return SWS_CS_ITU601;
  }
}

// libyuv's constants for a frame's colour matrix and range (4:2:0 input).
const libyuv::YuvConstants* YuvMatrix(const AVFrame* Frame, bool FullRange) {
  switch (Frame->colorspace) {
    case AVCOL_SPC_BT709: return FullRange ? &libyuv::kYuvF709Constants : &libyuv::kYuvH709Constants;
    case AVCOL_SPC_BT2020_NCL:
    // No full-range BT.2020 constants are used, so nullptr sends such frames, like any unlisted
    // space, to libswscale.
    case AVCOL_SPC_BT2020_CL: return FullRange ? nullptr : &libyuv::kYuv2020Constants;
    case AVCOL_SPC_UNSPECIFIED:
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M: return FullRange ? &libyuv::kYuvJPEGConstants : &libyuv::kYuvI601Constants;
    default: return nullptr;
  }
}

// The YUVJ formats imply full range even when color_range says nothing.
bool IsFullRangeFormat(int Format) {
  return Format == AV_PIX_FMT_YUVJ420P || Format == AV_PIX_FMT_YUVJ422P || Format == AV_PIX_FMT_YUVJ444P ||
         Format == AV_PIX_FMT_YUVJ440P || Format == AV_PIX_FMT_YUVJ411P;
}

}  // namespace

// An allocation failure becomes std::bad_alloc, so callers never receive a null frame.
FramePtr MakeFrame() {
  FramePtr Frame(av_frame_alloc());
  if (!Frame) throw std::bad_alloc();
  return Frame;
}

PacketPtr MakePacket() {
  PacketPtr Packet(av_packet_alloc());
  if (!Packet) throw std::bad_alloc();
  return Packet;
}

std::string AvErrorText(int Code) {
  char Text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(Code, Text, sizeof Text);
  return Text;
}

// Values below 1 become 1, so 0 or a negative value refuses every video stream larger than one
// pixel.
void SetPicturePixelLimit(std::int64_t Pixels) { PicturePixelLimit = std::max<std::int64_t>(Pixels, 1); }

// Example: 0 becomes 1 and 20000 becomes 16384.
std::int32_t ClampPanelSide(std::int32_t Side) { return std::clamp(Side, 1, MaxPanelSide); }

MediaSource::MediaSource(const std::string& FileName, int PictureThreads, std::function<bool()> Interrupted)
    : Interrupted_(std::move(Interrupted)) {
  // This call and av_max_alloc change libav settings for the whole process, not only for this
  // source.
  av_log_set_level(AV_LOG_QUIET);
  // A damaged header can ask libavformat for an index of hundreds of
  // megabytes; no single buffer a video of ours needs comes near this.
  av_max_alloc(std::size_t{128} << 20);
  RequireRegularFile(FileName);
  AVFormatContext* Raw = avformat_alloc_context();
  if (!Raw) throw std::bad_alloc();
  // Installed before avformat_open_input so that the open itself can be aborted. The opaque
  // pointer stays valid because the object can be neither copied nor moved, and a later
  // SetInterrupted takes effect without reinstalling it.
  Raw->interrupt_callback.callback = InterruptTrampoline;
  Raw->interrupt_callback.opaque = &Interrupted_;
  AVDictionary* Options = nullptr;
  // Together with the "file:" prefix below, this makes a name containing a colon be read only as a
  // local path.
  av_dict_set(&Options, "protocol_whitelist", "file", 0);
  // On failure avformat_open_input frees the context itself.
  const int Opened = avformat_open_input(&Raw, ("file:" + FileName).c_str(), nullptr, &Options);
  av_dict_free(&Options);
  if (Opened < 0) throw MediaError("Die Videodatei kann nicht gelesen werden: " + AvErrorText(Opened));
  // From here on Format_ owns the context, so any throw below closes it through the member's
  // destructor.
  Format_.reset(Raw);
  const int Found = avformat_find_stream_info(Raw, nullptr);
  if (Found < 0) throw MediaError("Die Videodatei kann nicht gelesen werden: " + AvErrorText(Found));

  const int Picture = av_find_best_stream(Raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  // Attached pictures, such as cover art, are single images rather than video and are skipped.
  if (Picture >= 0 && !(Raw->streams[Picture]->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
    PictureDecoder_ = OpenDecoder(Raw->streams[Picture], PictureThreads);
    // A decoder that reports no size is dropped, which leaves the file without a picture.
    if (PictureDecoder_ && PictureDecoder_->width > 0 && PictureDecoder_->height > 0) {
      PictureStream_ = Picture;
    } else {
      PictureDecoder_.reset();
    }
  }
  // PictureStream_ is passed as the related stream, so a sound stream tied to the chosen picture
  // is preferred.
  const int Sound = av_find_best_stream(Raw, AVMEDIA_TYPE_AUDIO, -1, PictureStream_, nullptr, 0);
  if (Sound >= 0) {
    SoundDecoder_ = OpenDecoder(Raw->streams[Sound], 1);
    if (SoundDecoder_ && SoundDecoder_->sample_rate > 0) {
      SoundStream_ = Sound;
    } else {
      SoundDecoder_.reset();
    }
  }
  if (PictureStream_ < 0 && SoundStream_ < 0)
    throw MediaError("Die Videodatei enth\xC3\xA4lt kein abspielbares Bild und keinen Ton");

  // Media time starts at the earliest start of the streams we play.
  bool HaveStart = false;
  double Start = 0;
  // Example: a picture starting at 0.5 s and sound at 0.45 s give StartMs_ = 450, so the sound
  // begins at media time 0 and the first picture at 50 ms. Streams with no start time are ignored.
  for (int Index : {PictureStream_, SoundStream_}) {
    if (Index < 0) continue;
    const AVStream* S = Raw->streams[Index];
    if (S->start_time == AV_NOPTS_VALUE) continue;
    const double Ms = static_cast<double>(S->start_time) * av_q2d(S->time_base) * 1000.0;
    if (!HaveStart || Ms < Start) Start = Ms;
    HaveStart = true;
  }
  StartMs_ = HaveStart ? Start : 0;

  if (PictureStream_ >= 0) {
    AVStream* S = Raw->streams[PictureStream_];
    Rotation_ = StreamRotation(S);
    AVRational Rate = S->avg_frame_rate;
    if (Rate.num <= 0 || Rate.den <= 0) Rate = S->r_frame_rate;
    if (Rate.num > 0 && Rate.den > 0) {
      const double Ms = 1000.0 / av_q2d(Rate);
      // Only rates from 1 to 1000 frames per second are used. 25 fps gives 40 ms; 0.5 fps would
      // give 2000 ms, so the default of 40 stays.
      if (Ms >= 1 && Ms <= 1000) FrameDurationMs_ = Ms;
    }
  }
  // Only the streams we decode are read from the file.
  for (unsigned I = 0; I < Raw->nb_streams; ++I)
    if (static_cast<int>(I) != PictureStream_ && static_cast<int>(I) != SoundStream_)
      Raw->streams[I]->discard = AVDISCARD_ALL;
}

MediaSource::~MediaSource() = default;

std::int32_t MediaSource::ShownWidth() const {
  if (!PictureDecoder_) return 0;
  // A 90 or 270 degree turn swaps the decoder's sides, so 1920 x 1080 is shown as 1080 x 1920.
  return Rotation_ % 180 ? PictureDecoder_->height : PictureDecoder_->width;
}

std::int32_t MediaSource::ShownHeight() const {
  if (!PictureDecoder_) return 0;
  return Rotation_ % 180 ? PictureDecoder_->width : PictureDecoder_->height;
}

std::int64_t MediaSource::StatedDurationMs() const {
  // duration is in AV_TIME_BASE units (microseconds), so 12,345,678 gives 12345 ms.
  if (Format_->duration == AV_NOPTS_VALUE || Format_->duration < 0) return -1;
  return Format_->duration / 1000;
}

bool MediaSource::ReadPacket(AVPacket* Packet) {
  for (;;) {
    // Unreferencing at the top of each pass releases the previous packet, and any skipped one,
    // before the struct is reused.
    av_packet_unref(Packet);
    const int Result = av_read_frame(Format_.get(), Packet);
    // EAGAIN is retried. Any other negative result, including end of file or an interrupt, ends
    // reading.
    if (Result == AVERROR(EAGAIN)) continue;
    if (Result < 0) return false;
    if (Packet->stream_index == PictureStream_ || Packet->stream_index == SoundStream_) return true;
  }
}

double MediaSource::MediaTimeMs(StreamKind Kind, const AVFrame* Frame, double Fallback) const {
  const int Index = Kind == StreamKind::Picture ? PictureStream_ : SoundStream_;
  // The Fallback is returned as given, without subtracting StartMs_.
  if (Index < 0 || Frame->best_effort_timestamp == AV_NOPTS_VALUE) return Fallback;
  const AVRational Base = Format_->streams[Index]->time_base;
  // Example: a time_base of 1/90000 and a timestamp of 45000 give 500 ms; with StartMs_ at 450 the
  // result is 50.
  return static_cast<double>(Frame->best_effort_timestamp) * av_q2d(Base) * 1000.0 - StartMs_;
}

PictureConverter::PictureConverter() = default;
PictureConverter::~PictureConverter() = default;

bool PictureConverter::Convert(const AVFrame* Frame, int Rotation, std::int32_t Width, std::int32_t Height,
                               std::vector<TColor32>& Out) {
  if (Frame->width <= 0 || Frame->height <= 0 || Width <= 0 || Height <= 0) return false;
  // For a quarter turn the picture is scaled to the swapped size and rotated afterwards. A request
  // for 1080 x 1920 at 90 degrees is scaled to 1920 x 1080 and then turned.
  const bool Turned = Rotation % 180 != 0;
  const int ScaledWidth = Turned ? Height : Width;
  const int ScaledHeight = Turned ? Width : Height;

  const std::size_t Count = static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height);
  // Without rotation the pixels go straight into Out; otherwise they go into the Unrotated_
  // scratch, which has the same pixel count.
  std::vector<TColor32>& Target = Rotation == 0 ? Out : Unrotated_;
  Target.resize(Count);
  if (!ConvertPlanar(Frame, ScaledWidth, ScaledHeight, Target)) {
    // Ownership passes into sws_getCachedContext, which may reuse the context when sizes and
    // formats match; whatever it returns is owned by Scaler_ again.
    Scaler_.reset(sws_getCachedContext(Scaler_.release(), Frame->width, Frame->height,
                                       static_cast<AVPixelFormat>(Frame->format), ScaledWidth, ScaledHeight,
                                       AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!Scaler_) return false;
    const bool FullRange = Frame->color_range == AVCOL_RANGE_JPEG || IsFullRangeFormat(Frame->format);
    const int* Coefficients = sws_getCoefficients(ScalerColourSpace(Frame->colorspace));
    // The source coefficients and range come from the frame. The target gets the default
    // coefficients at full range, brightness 0, and contrast and saturation of 1 << 16, which is
    // 1.0 in 16.16 fixed point.
    sws_setColorspaceDetails(Scaler_.get(), Coefficients, FullRange ? 1 : 0, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0,
                             1 << 16, 1 << 16);
    // BGRA's byte order matches libyuv's ARGB in memory, so both paths fill Target the same way:
    // one packed plane with 4 bytes per pixel.
    std::uint8_t* Planes[4] = {reinterpret_cast<std::uint8_t*>(Target.data()), nullptr, nullptr, nullptr};
    int Strides[4] = {ScaledWidth * 4, 0, 0, 0};
    if (sws_scale(Scaler_.get(), Frame->data, Frame->linesize, 0, Frame->height, Planes, Strides) <= 0) return false;
  }
  if (Rotation == 0) return true;
  Out.resize(Count);
  // Any non-zero rotation other than 90 or 180 is taken as 270.
  const libyuv::RotationMode Mode = Rotation == 90    ? libyuv::kRotate90
                                    : Rotation == 180 ? libyuv::kRotate180
                                                      : libyuv::kRotate270;
  // The source dimensions are the scaled ones; Out's stride is Width pixels, the length of a
  // rotated row.
  return libyuv::ARGBRotate(reinterpret_cast<const std::uint8_t*>(Unrotated_.data()), ScaledWidth * 4,
                            reinterpret_cast<std::uint8_t*>(Out.data()), Width * 4, ScaledWidth, ScaledHeight,
                            Mode) == 0;
}

// Returns false for formats or matrices it does not handle, so Convert falls back to libswscale.
// Out must already hold Width x Height pixels.
bool PictureConverter::ConvertPlanar(const AVFrame* Frame, int Width, int Height, std::vector<TColor32>& Out) {
  // The common case, 8-bit 4:2:0 with a matrix libyuv knows, is converted
  // (and scaled) by libyuv: several times faster than libswscale.
  if (Frame->format != AV_PIX_FMT_YUV420P && Frame->format != AV_PIX_FMT_YUVJ420P) return false;
  const bool FullRange = Frame->color_range == AVCOL_RANGE_JPEG || Frame->format == AV_PIX_FMT_YUVJ420P;
  const libyuv::YuvConstants* Matrix = YuvMatrix(Frame, FullRange);
  if (!Matrix) return false;
  const std::uint8_t* Y = Frame->data[0];
  const std::uint8_t* U = Frame->data[1];
  const std::uint8_t* V = Frame->data[2];
  int StrideY = Frame->linesize[0], StrideU = Frame->linesize[1], StrideV = Frame->linesize[2];
  // When the sizes differ, the planes are first scaled into Scaled_, which is kept between calls.
  // Chroma is half size rounded up, so 1281 x 721 gives 641 x 361 for each of U and V.
  if (Frame->width != Width || Frame->height != Height) {
    const int HalfWidth = (Width + 1) / 2, HalfHeight = (Height + 1) / 2;
    // Y, U and V lie back to back in this one buffer.
    Scaled_.resize(static_cast<std::size_t>(Width) * Height + 2 * static_cast<std::size_t>(HalfWidth) * HalfHeight);
    std::uint8_t* SY = Scaled_.data();
    std::uint8_t* SU = SY + static_cast<std::ptrdiff_t>(Width) * Height;
    std::uint8_t* SV = SU + static_cast<std::ptrdiff_t>(HalfWidth) * HalfHeight;
    if (libyuv::I420Scale(Y, StrideY, U, StrideU, V, StrideV, Frame->width, Frame->height, SY, Width, SU, HalfWidth, SV,
                          HalfWidth, Width, Height, libyuv::kFilterBilinear) != 0)
      return false;
    Y = SY;
    U = SU;
    V = SV;
    StrideY = Width;
    StrideU = StrideV = HalfWidth;
  }
  if (libyuv::I420ToARGBMatrix(Y, StrideY, U, StrideU, V, StrideV, reinterpret_cast<std::uint8_t*>(Out.data()),
                               Width * 4, Matrix, Width, Height) != 0)
    return false;
  return true;
}

// Channels outside 1 to 8 are clamped, so 0 becomes 1 and 12 becomes 8.
SoundConverter::SoundConverter(int Rate, int Channels) : Rate_(Rate), Channels_(std::clamp(Channels, 1, 8)) {}

// InLayout_ holds a copy made by av_channel_layout_copy, which is released here.
SoundConverter::~SoundConverter() { av_channel_layout_uninit(&InLayout_); }

int SoundConverter::Convert(const AVFrame* Frame, std::vector<std::int16_t>& Out) {
  // Frames with no samples, no rate or no channels append nothing and return 0.
  if (Frame->nb_samples <= 0 || Frame->sample_rate <= 0) return 0;
  AVChannelLayout In{};
  if (Frame->ch_layout.nb_channels > 0) {
    av_channel_layout_copy(&In, &Frame->ch_layout);
  } else {
    return 0;
  }
  // A layout that gives only a channel count is replaced by the default layout for that count.
  if (In.order == AV_CHANNEL_ORDER_UNSPEC) {
    const int Channels = In.nb_channels;
    av_channel_layout_uninit(&In);
    av_channel_layout_default(&In, Channels);
  }
  // The resampler is rebuilt only when the input layout, rate or format changes; otherwise its
  // state, including samples held back, carries over from the previous frame.
  if (!Resampler_ || av_channel_layout_compare(&In, &InLayout_) != 0 || InRate_ != Frame->sample_rate ||
      InFormat_ != Frame->format) {
    SwrContext* Raw = nullptr;
    AVChannelLayout OutLayout{};
    av_channel_layout_default(&OutLayout, Channels_);
    if (swr_alloc_set_opts2(&Raw, &OutLayout, AV_SAMPLE_FMT_S16, Rate_, &In, static_cast<AVSampleFormat>(Frame->format),
                            Frame->sample_rate, 0, nullptr) < 0 ||
        swr_init(Raw) < 0) {
      // Clearing Resampler_ makes the next call try to build a resampler again.
      swr_free(&Raw);
      av_channel_layout_uninit(&In);
      Resampler_.reset();
      return 0;
    }
    Resampler_.reset(Raw);
    av_channel_layout_uninit(&InLayout_);
    av_channel_layout_copy(&InLayout_, &In);
    InRate_ = Frame->sample_rate;
    InFormat_ = Frame->format;
  }
  av_channel_layout_uninit(&In);
  // Room is an upper bound covering this frame plus anything the resampler still holds. Out is
  // grown by that much and then cut back to what swr_convert produced.
  const int Room = swr_get_out_samples(Resampler_.get(), Frame->nb_samples);
  if (Room <= 0) return 0;
  const std::size_t Before = Out.size();
  Out.resize(Before + static_cast<std::size_t>(Room) * static_cast<std::size_t>(Channels_));
  auto* Target = reinterpret_cast<std::uint8_t*>(Out.data() + Before);
  const int Made = swr_convert(Resampler_.get(), &Target, Room, const_cast<const std::uint8_t**>(Frame->extended_data),
                               Frame->nb_samples);
  // A negative result from swr_convert counts as 0 samples, so Out returns to its previous size.
  Out.resize(Before + static_cast<std::size_t>(std::max(Made, 0)) * static_cast<std::size_t>(Channels_));
  return std::max(Made, 0);
}

}  // namespace platform::video
