// The movie device of shows on the virtual clock (tests, lmotool render and
// export). The picture shown at time t is the last frame whose media time is
// at most t. Decoding happens on the caller's thread, one decoder thread
// inside libavcodec, and is never skipped: a damaged file shows the same
// pictures on every run. Sound is decoded too (the end of a video is the
// later of its last picture and its last sound), but played nowhere; an
// installed sound recorder receives it.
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

  void Close() override {
    CloseRecording();
    Source_.reset();
    Queue_.clear();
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
    if (State_ != MovieState::Playing || !Source_) return false;
    const double Now = NowMs();
    DecodeUntil(Now);
    FramePtr Due;
    while (!Queue_.empty() && Queue_.front().TimeMs <= Now) {
      Due = std::move(Queue_.front().Frame);
      Queue_.pop_front();
    }
    if (!Due) return false;
    HasPicture_ = Converter_.Convert(Due.get(), Source_->Rotation(), Width_, Height_, Pixels_) || HasPicture_;
    return HasPicture_;
  }

  const MovieFrame* Picture() const override {
    if (!HasPicture_) return nullptr;
    Frame_ = MovieFrame{Pixels_.data(), Width_, Height_, Width_};
    return &Frame_;
  }

  double PositionMs() const override { return NowMs(); }

  std::optional<std::uint32_t> NextDueTick() const override {
    if (State_ != MovieState::Playing) return std::nullopt;
    double Next;
    if (!Queue_.empty()) {
      Next = Queue_.front().TimeMs;
    } else if (!Drained()) {
      // More data is needed to know: decode again when what is known runs out.
      Next = std::max(PictureEndMs_, SoundEndMs_);
    } else {
      Next = EndMs();
    }
    if (!AnyData_) Next = std::min(Next, static_cast<double>(MovieWatchdogMs));
    const double Wait = std::max(0.0, std::ceil(Next - Played_));
    return StartTick_ + static_cast<std::uint32_t>(std::min(Wait, 4.0e9));
  }

  MovieState State() override {
    if (State_ != MovieState::Playing) return State_;
    const double Now = NowMs();
    if (!AnyData_) {
      if (Drained() || Now >= MovieWatchdogMs) Fail();
      return State_;
    }
    if (Drained() && Queue_.empty() && Now >= EndMs()) {
      Played_ = Now;
      State_ = MovieState::Ended;
      CloseRecording();
    }
    return State_;
  }

private:
  void Reopen() {
    CloseRecording();
    Source_.reset();
    Source_ = std::make_unique<MediaSource>(FileName_, 1);
    Packet_ = video::MakePacket();
    Decoded_ = video::MakeFrame();
    Queue_.clear();
    ReadEnd_ = false;
    PictureDone_ = !Source_->HasPicture();
    SoundDone_ = !Source_->HasSound();
    PictureEndMs_ = 0;
    SoundEndMs_ = 0;
    AnyData_ = false;
    SoundSamples_ = 0;
    RecordingId_ = 0;
  }

  double NowMs() const {
    if (State_ != MovieState::Playing) return Played_;
    return Played_ + static_cast<double>(static_cast<std::uint32_t>(GetTickCount() - StartTick_));
  }

  bool Drained() const { return PictureDone_ && SoundDone_; }
  double EndMs() const { return std::max(PictureEndMs_, SoundEndMs_); }

  void Fail() {
    State_ = MovieState::Failed;
    CloseRecording();
  }

  // Decodes until the picture after Now is known (or the pictures ran out)
  // and the sound reaches past Now (or ran out).
  void DecodeUntil(double Now) {
    while (!Drained()) {
      const bool NeedPicture = !PictureDone_ && (Queue_.empty() || Queue_.back().TimeMs <= Now);
      const bool NeedSound = !SoundDone_ && SoundEndMs_ <= Now;
      if (!NeedPicture && !NeedSound) return;
      DecodeSome();
    }
  }

  // Reads one packet (or, at the end of the data, drains both decoders).
  void DecodeSome() {
    if (!ReadEnd_ && Source_->ReadPacket(Packet_.get())) {
      const bool IsPicture = Packet_->stream_index == Source_->PictureStream();
      AVCodecContext* Decoder = IsPicture ? Source_->PictureDecoder() : Source_->SoundDecoder();
      // A packet the decoder refuses is damage it cannot conceal; go on.
      if (avcodec_send_packet(Decoder, Packet_.get()) >= 0)
        Receive(IsPicture ? StreamKind::Picture : StreamKind::Sound);
      return;
    }
    ReadEnd_ = true;
    if (!PictureDone_) {
      avcodec_send_packet(Source_->PictureDecoder(), nullptr);
      Receive(StreamKind::Picture);
      PictureDone_ = true;
    }
    if (!SoundDone_) {
      avcodec_send_packet(Source_->SoundDecoder(), nullptr);
      Receive(StreamKind::Sound);
      SoundDone_ = true;
    }
  }

  void Receive(StreamKind Kind) {
    AVCodecContext* Decoder = Kind == StreamKind::Picture ? Source_->PictureDecoder() : Source_->SoundDecoder();
    while (avcodec_receive_frame(Decoder, Decoded_.get()) >= 0) {
      AnyData_ = true;
      if (Kind == StreamKind::Picture) {
        // A frame without a time follows the one before it.
        const double Fallback = Queue_.empty() ? PictureEndMs_ : Queue_.back().TimeMs + Source_->FrameDurationMs();
        const double Time = std::max(0.0, Source_->MediaTimeMs(Kind, Decoded_.get(), Fallback));
        PictureEndMs_ = std::max(PictureEndMs_, Time + Source_->FrameDurationMs());
        FramePtr Kept = video::MakeFrame();
        av_frame_move_ref(Kept.get(), Decoded_.get());
        Queue_.push_back(TimedFrame{std::move(Kept), Time});
      } else {
        Samples_.clear();
        const int Count = SoundConverter_.Convert(Decoded_.get(), Samples_);
        // Sound is laid end to end from the first sample's time: the
        // samples themselves are what a listener hears.
        if (SoundSamples_ == 0) SoundStartMs_ = std::max(0.0, Source_->MediaTimeMs(Kind, Decoded_.get(), 0));
        SoundSamples_ += Count;
        SoundEndMs_ = SoundStartMs_ + static_cast<double>(SoundSamples_) * 1000.0 / video::OutputRate;
        av_frame_unref(Decoded_.get());
      }
    }
  }

  // The recorder hears the sound from where playing now stands.
  void OpenRecording() {
    if (!Source_ || !Source_->HasSound()) return;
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
  std::unique_ptr<MediaSource> Source_;
  video::PacketPtr Packet_;
  FramePtr Decoded_;
  video::PictureConverter Converter_;
  video::SoundConverter SoundConverter_;
  std::vector<std::int16_t> Samples_;
  std::deque<TimedFrame> Queue_;
  std::vector<TColor32> Pixels_;
  mutable MovieFrame Frame_;
  bool HasPicture_ = false;
  MovieState State_ = MovieState::Closed;
  bool ReadEnd_ = false;
  bool PictureDone_ = true;
  bool SoundDone_ = true;
  bool AnyData_ = false;
  double PictureEndMs_ = 0;
  double SoundStartMs_ = 0;
  double SoundEndMs_ = 0;
  std::int64_t SoundSamples_ = 0;
  double Played_ = 0;  // media time reached when playing last started or stood still
  std::uint32_t StartTick_ = 0;
  std::uint64_t RecordingId_ = 0;
};

}  // namespace

std::unique_ptr<MovieDevice> video::MakeVirtualMovieDevice() { return std::make_unique<VirtualMovieDevice>(); }

}  // namespace platform
