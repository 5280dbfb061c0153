// The movie device of shows on the virtual clock (tests, lmotool render and
// export). The picture shown at time t is the last frame whose media time is
// at most t. Decoding happens on the caller's thread, one decoder thread
// inside libavcodec, and is never skipped: a damaged file shows the same
// pictures on every run. Sound is decoded too (the end of a video is the
// later of its last picture and its last sound), but played nowhere; an
// installed sound recorder receives it.
#include <algorithm>
#include <cmath>
#include <deque>

#include "Platform/Core/Clock.h"
#include "Platform/Video/LibavVideo.h"
#include "Platform/Video/MediaSource.h"
#include "Platform/Video/MovieDevice.h"
#include "Platform/Sound/SoundRecorder.h"

namespace platform {
namespace {

using video::FramePtr;
using video::MediaSource;
using video::StreamKind;

struct TimedFrame {
  FramePtr Frame;
  double TimeMs = 0;
};

// A file being decoded: the source, the decoded pictures not shown yet and
// how far each stream has come. Nothing here reads a clock, so the work can
// begin ahead on another thread and continue on the show's.
struct Decoding {
  explicit Decoding(const std::string& FileName)
      : Source(FileName, 1),
        Packet(video::MakePacket()),
        Decoded(video::MakeFrame()),
        PictureDone(!Source.HasPicture()),
        SoundDone(!Source.HasSound()) {}

  bool Drained() const { return PictureDone && SoundDone; }
  double EndMs() const { return std::max(PictureEndMs, SoundEndMs); }

  // Decodes until the picture after Now is known (or the pictures ran out)
  // and the sound reaches past Now (or ran out).
  void DecodeUntil(double Now) {
    while (!Drained()) {
      const bool NeedPicture = !PictureDone && (Queue.empty() || Queue.back().TimeMs <= Now);
      const bool NeedSound = !SoundDone && SoundEndMs <= Now;
      if (!NeedPicture && !NeedSound) return;
      DecodeSome();
    }
  }

  // Reads one packet (or, at the end of the data, drains both decoders).
  void DecodeSome() {
    if (!ReadEnd && Source.ReadPacket(Packet.get())) {
      const bool IsPicture = Packet->stream_index == Source.PictureStream();
      AVCodecContext* Decoder = IsPicture ? Source.PictureDecoder() : Source.SoundDecoder();
      // A packet the decoder refuses is damage it cannot conceal; go on.
      if (avcodec_send_packet(Decoder, Packet.get()) >= 0) Receive(IsPicture ? StreamKind::Picture : StreamKind::Sound);
      return;
    }
    ReadEnd = true;
    if (!PictureDone) {
      avcodec_send_packet(Source.PictureDecoder(), nullptr);
      Receive(StreamKind::Picture);
      PictureDone = true;
    }
    if (!SoundDone) {
      avcodec_send_packet(Source.SoundDecoder(), nullptr);
      Receive(StreamKind::Sound);
      SoundDone = true;
    }
  }

  void Receive(StreamKind Kind) {
    AVCodecContext* Decoder = Kind == StreamKind::Picture ? Source.PictureDecoder() : Source.SoundDecoder();
    while (avcodec_receive_frame(Decoder, Decoded.get()) >= 0) {
      AnyData = true;
      if (Kind == StreamKind::Picture) {
        // A frame without a time follows the one before it.
        const double Fallback = Queue.empty() ? PictureEndMs : Queue.back().TimeMs + Source.FrameDurationMs();
        const double Time = std::max(0.0, Source.MediaTimeMs(Kind, Decoded.get(), Fallback));
        PictureEndMs = std::max(PictureEndMs, Time + Source.FrameDurationMs());
        FramePtr Kept = video::MakeFrame();
        av_frame_move_ref(Kept.get(), Decoded.get());
        Queue.push_back(TimedFrame{std::move(Kept), Time});
      } else {
        Samples.clear();
        const int Count = SoundConverter.Convert(Decoded.get(), Samples);
        // Sound is laid end to end from the first sample's time: the
        // samples themselves are what a listener hears.
        if (SoundSamples == 0) SoundStartMs = std::max(0.0, Source.MediaTimeMs(Kind, Decoded.get(), 0));
        SoundSamples += Count;
        SoundEndMs = SoundStartMs + static_cast<double>(SoundSamples) * 1000.0 / video::OutputRate;
        av_frame_unref(Decoded.get());
      }
    }
  }

  MediaSource Source;
  video::PacketPtr Packet;
  FramePtr Decoded;
  video::SoundConverter SoundConverter;
  std::vector<std::int16_t> Samples;
  std::deque<TimedFrame> Queue;
  bool ReadEnd = false;
  bool PictureDone = true;
  bool SoundDone = true;
  bool AnyData = false;
  double PictureEndMs = 0;
  double SoundStartMs = 0;
  double SoundEndMs = 0;
  std::int64_t SoundSamples = 0;
};

// A file opened ahead for the virtual device: decoded as far as the first
// Advance (at any time from 0 on) decodes in any case, so the device goes on
// exactly as if it had done that work itself.
struct PreparedDecoding final : PreparedMovie {
  using PreparedMovie::PreparedMovie;
  std::unique_ptr<Decoding> State;
};

class VirtualMovieDevice final : public MovieDevice {
public:
  ~VirtualMovieDevice() override { Close(); }

  void Open(const std::string& FileName, std::int32_t Width, std::int32_t Height) override {
    Close();
    FileName_ = FileName;
    Width_ = video::ClampPanelSide(Width);
    Height_ = video::ClampPanelSide(Height);
    Reopen();
    State_ = MovieState::Ready;
  }

  void Open(std::unique_ptr<PreparedMovie> Prepared) override {
    auto* Mine = dynamic_cast<PreparedDecoding*>(Prepared.get());
    if (!Mine || !Mine->State) return MovieDevice::Open(std::move(Prepared));
    Close();
    FileName_ = Mine->FileName;
    Width_ = video::ClampPanelSide(Mine->Width);
    Height_ = video::ClampPanelSide(Mine->Height);
    Adopt(std::move(Mine->State));
    State_ = MovieState::Ready;
  }

  void Close() override {
    CloseRecording();
    Stream_.reset();
    Pixels_.clear();
    HasPicture_ = false;
    State_ = MovieState::Closed;
  }

  void Play() override {
    if (State_ == MovieState::Closed || State_ == MovieState::Failed || State_ == MovieState::Playing) return;
    if (State_ == MovieState::Stopped || State_ == MovieState::Ended) {
      Reopen();
      Played_ = 0;
    }
    StartTick_ = GetTickCount();
    State_ = MovieState::Playing;
    OpenRecording();
  }

  void Pause() override {
    if (State_ != MovieState::Playing) return;
    Played_ = NowMs();
    State_ = MovieState::Paused;
    CloseRecording();
  }

  void Stop() override {
    if (State_ != MovieState::Playing && State_ != MovieState::Paused) return;
    Played_ = NowMs();
    State_ = MovieState::Stopped;
    CloseRecording();
  }

  bool Advance() override {
    if (State_ != MovieState::Playing || !Stream_) return false;
    const double Now = NowMs();
    Stream_->DecodeUntil(Now);
    std::deque<TimedFrame>& Queue = Stream_->Queue;
    FramePtr Due;
    while (!Queue.empty() && Queue.front().TimeMs <= Now) {
      Due = std::move(Queue.front().Frame);
      Queue.pop_front();
    }
    if (!Due) return false;
    HasPicture_ = Converter_.Convert(Due.get(), Stream_->Source.Rotation(), Width_, Height_, Pixels_) || HasPicture_;
    return HasPicture_;
  }

  const MovieFrame* Picture() const override {
    if (!HasPicture_) return nullptr;
    Frame_ = MovieFrame{Pixels_.data(), Width_, Height_, Width_};
    return &Frame_;
  }

  double PositionMs() const override { return NowMs(); }

  std::optional<std::uint32_t> NextDueTick() const override {
    if (State_ != MovieState::Playing || !Stream_) return std::nullopt;
    const Decoding& S = *Stream_;
    double Next;
    if (!S.Queue.empty()) {
      Next = S.Queue.front().TimeMs;
    } else if (!S.Drained()) {
      // More data is needed to know: decode again when what is known runs out.
      Next = std::max(S.PictureEndMs, S.SoundEndMs);
    } else {
      Next = S.EndMs();
    }
    if (!S.AnyData) Next = std::min(Next, static_cast<double>(MovieWatchdogMs));
    const double Wait = std::max(0.0, std::ceil(Next - Played_));
    return StartTick_ + static_cast<std::uint32_t>(std::min(Wait, 4.0e9));
  }

  MovieState State() override {
    if (State_ != MovieState::Playing || !Stream_) return State_;
    const Decoding& S = *Stream_;
    const double Now = NowMs();
    if (!S.AnyData) {
      if (S.Drained() || Now >= MovieWatchdogMs) Fail();
      return State_;
    }
    if (S.Drained() && S.Queue.empty() && Now >= S.EndMs()) {
      Played_ = Now;
      State_ = MovieState::Ended;
      CloseRecording();
    }
    return State_;
  }

private:
  // Opens the file anew; its sound is resampled afresh as well.
  void Reopen() { Adopt(std::make_unique<Decoding>(FileName_)); }

  void Adopt(std::unique_ptr<Decoding> Stream) {
    CloseRecording();
    Stream_ = std::move(Stream);
    RecordingId_ = 0;
  }

  double NowMs() const {
    if (State_ != MovieState::Playing) return Played_;
    return Played_ + static_cast<double>(static_cast<std::uint32_t>(GetTickCount() - StartTick_));
  }

  void Fail() {
    State_ = MovieState::Failed;
    CloseRecording();
  }

  // The recorder hears the sound from where playing now stands.
  void OpenRecording() {
    if (!Stream_ || !Stream_->Source.HasSound()) return;
    if (SoundRecorder* Recorder = CurrentSoundRecorder())
      RecordingId_ = Recorder->BeginMovieSound(FileName_, Played_, GetTickCount());
  }

  void CloseRecording() {
    if (RecordingId_ == 0) return;
    if (SoundRecorder* Recorder = CurrentSoundRecorder()) Recorder->End(RecordingId_, GetTickCount());
    RecordingId_ = 0;
  }

  std::string FileName_;
  std::int32_t Width_ = 1, Height_ = 1;
  std::unique_ptr<Decoding> Stream_;
  video::PictureConverter Converter_;
  std::vector<TColor32> Pixels_;
  mutable MovieFrame Frame_;
  bool HasPicture_ = false;
  MovieState State_ = MovieState::Closed;
  double Played_ = 0;  // media time reached when playing last started or stood still
  std::uint32_t StartTick_ = 0;
  std::uint64_t RecordingId_ = 0;
};

}  // namespace

std::unique_ptr<MovieDevice> video::MakeVirtualMovieDevice() { return std::make_unique<VirtualMovieDevice>(); }

std::unique_ptr<PreparedMovie> video::PrepareVirtualPlayback(const std::string& FileName, std::int32_t Width,
                                                             std::int32_t Height) {
  auto Prepared = std::make_unique<PreparedDecoding>(FileName, Width, Height, true);
  Prepared->State = std::make_unique<Decoding>(FileName);
  Prepared->State->DecodeUntil(0);
  return Prepared;
}

}  // namespace platform
