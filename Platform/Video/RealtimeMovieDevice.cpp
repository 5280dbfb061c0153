// The movie device of the real player. Three threads of ours work behind
// it: a reader that splits the file into one packet queue per stream, a
// picture decoder that converts each due frame to the panel's size, and a
// sound decoder that resamples to the mixer's format. The sound is added to
// the mixer's one output after its own mixing, and the time of the sample
// being heard is the clock the pictures follow. Without sound, or when the
// output is lost, the clock runs on by itself from where it stood.
//
// The UI thread only takes finished pictures (Advance) and reads the state;
// it never waits for a decoder.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "Platform/Core/Clock.h"
#include "Platform/Sound/MixerAudio.h"
#include "Platform/Video/LibavVideo.h"
#include "Platform/Video/MediaSource.h"
#include "Platform/Video/MovieDevice.h"

namespace platform {
namespace {

using video::FramePtr;
using video::MediaSource;
using video::PacketPtr;
using video::StreamKind;
using Steady = std::chrono::steady_clock;

// Packets a stream's queue holds before the reader waits; it may overfill
// up to the larger bound while the other stream's queue runs low, so that a
// full picture queue never starves the sound.
constexpr std::size_t PacketQueueSize = 64;
constexpr std::size_t PacketQueueOverfill = 16 * PacketQueueSize;
constexpr std::size_t PacketQueueLow = 16;
// Converted pictures waiting to be shown.
constexpr std::size_t PictureQueueSize = 3;
// A picture later than this behind the clock is dropped before conversion.
constexpr double LateDropMs = 100;
// Late pictures are dropped, but never all pictures of this much media time.
constexpr double MinShownEveryMs = 250;
// How long the UI comes back when it waits for data.
constexpr std::uint32_t PollMs = 10;

double MsSince(Steady::time_point Then, Steady::time_point Now) {
  return std::chrono::duration<double, std::milli>(Now - Then).count();
}

struct ShownPicture {
  std::vector<TColor32> Pixels;
  double TimeMs = 0;
};

// A file opened ahead for the real-time device: the source, read and
// decoded up to its first picture, that picture converted at the panel's
// size, and what was read or decoded beside it on the way.
struct PreparedPlayback final : PreparedMovie {
  using PreparedMovie::PreparedMovie;
  std::unique_ptr<MediaSource> Source;
  std::deque<PacketPtr> SoundPackets;  // read before the first picture came
  std::deque<FramePtr> Frames;         // decoded after the first, not converted yet
  std::optional<ShownPicture> First;
  double LastTimeMs = 0;  // media time of the last picture decoded
  bool Flushed = false;   // the data ended: the picture decoder has been drained
};

// The sound read ahead of the first picture is kept for the sound decoder,
// but never more than the reader itself would queue.
constexpr std::size_t PreparedSoundPackets = PacketQueueOverfill;

std::unique_ptr<PreparedPlayback> Prepare(const std::string& FileName, std::int32_t Width, std::int32_t Height) {
  auto Prepared = std::make_unique<PreparedPlayback>(FileName, Width, Height, false);
  Prepared->Source = std::make_unique<MediaSource>(FileName, 0);
  MediaSource& Source = *Prepared->Source;
  Prepared->LastTimeMs = -Source.FrameDurationMs();
  if (!Source.HasPicture()) return Prepared;
  AVCodecContext* Decoder = Source.PictureDecoder();
  PacketPtr Packet = video::MakePacket();
  FramePtr Frame = video::MakeFrame();
  // Every picture the decoder has ready is taken, so that it accepts the
  // next packet when the device's decoder goes on.
  auto ReceiveAll = [&] {
    while (avcodec_receive_frame(Decoder, Frame.get()) >= 0) {
      Prepared->Frames.push_back(std::move(Frame));
      Frame = video::MakeFrame();
    }
  };
  while (Prepared->Frames.empty() && Prepared->SoundPackets.size() < PreparedSoundPackets) {
    if (!Source.ReadPacket(Packet.get())) {
      avcodec_send_packet(Decoder, nullptr);
      ReceiveAll();
      Prepared->Flushed = true;
      break;
    }
    if (Packet->stream_index == Source.PictureStream()) {
      if (avcodec_send_packet(Decoder, Packet.get()) >= 0) ReceiveAll();
      av_packet_unref(Packet.get());
    } else {
      PacketPtr Kept = video::MakePacket();
      av_packet_move_ref(Kept.get(), Packet.get());
      Prepared->SoundPackets.push_back(std::move(Kept));
    }
  }
  // The first picture that converts is shown first, as the decoder thread
  // would show it (pictures before it that cannot be converted are skipped).
  video::PictureConverter Converter;
  while (!Prepared->Frames.empty() && !Prepared->First) {
    FramePtr Next = std::move(Prepared->Frames.front());
    Prepared->Frames.pop_front();
    const double Time = std::max(
        0.0, Source.MediaTimeMs(StreamKind::Picture, Next.get(), Prepared->LastTimeMs + Source.FrameDurationMs()));
    Prepared->LastTimeMs = Time;
    ShownPicture Shown;
    Shown.TimeMs = Time;
    if (Converter.Convert(Next.get(), Source.Rotation(), video::ClampPanelSide(Width), video::ClampPanelSide(Height),
                          Shown.Pixels))
      Prepared->First = std::move(Shown);
  }
  return Prepared;
}

class RealtimeMovieDevice final : public MovieDevice, private mixer::PostMixSource {
public:
  ~RealtimeMovieDevice() override { Close(); }

  void Open(const std::string& FileName, std::int32_t Width, std::int32_t Height) override {
    Close();
    FileName_ = FileName;
    Width_ = video::ClampPanelSide(Width);
    Height_ = video::ClampPanelSide(Height);
    // Throws for a file that cannot be played; nothing runs yet.
    Abort_ = false;
    Source_ = std::make_unique<MediaSource>(FileName_, 0, [this] { return Abort_.load(); });
    Started_ = false;
    State_ = MovieState::Ready;
  }

  void Open(std::unique_ptr<PreparedMovie> Prepared) override {
    auto* Mine = dynamic_cast<PreparedPlayback*>(Prepared.get());
    if (!Mine || !Mine->Source) return MovieDevice::Open(std::move(Prepared));
    Close();
    FileName_ = Mine->FileName;
    Width_ = video::ClampPanelSide(Mine->Width);
    Height_ = video::ClampPanelSide(Mine->Height);
    Abort_ = false;
    Mine->Source->SetInterrupted([this] { return Abort_.load(); });
    Source_ = std::move(Mine->Source);
    Prepared.release();
    Prepared_.reset(Mine);
    Started_ = false;
    State_ = MovieState::Ready;
  }

  void Close() override {
    Halt();
    Prepared_.reset();
    Source_.reset();
    Current_.clear();
    HasPicture_ = false;
    State_ = MovieState::Closed;
  }

  void Play() override {
    if (State_ == MovieState::Closed || State_ == MovieState::Failed || State_ == MovieState::Playing) return;
    if (State_ == MovieState::Paused) {
      std::lock_guard<std::mutex> Hold(Lock_);
      ClockSteady_ = Steady::now();
      State_ = MovieState::Playing;
      return;
    }
    if (State_ == MovieState::Stopped || State_ == MovieState::Ended || Started_) {
      // From the beginning: the file is opened anew (there is no seeking).
      Halt();
      Prepared_.reset();
      Source_.reset();
      Abort_ = false;
      Source_ = std::make_unique<MediaSource>(FileName_, 0, [this] { return Abort_.load(); });
    }
    Launch();
  }

  void Pause() override {
    if (State_ != MovieState::Playing) return;
    std::lock_guard<std::mutex> Hold(Lock_);
    ClockMs_ = ClockAt(Steady::now());
    State_ = MovieState::Paused;
  }

  void Stop() override {
    if (State_ != MovieState::Playing && State_ != MovieState::Paused) return;
    Halt();
    State_ = MovieState::Stopped;
  }

  bool Advance() override {
    if (State_ != MovieState::Playing) return false;
    CheckOutput();
    bool Changed = false;
    std::unique_lock<std::mutex> Hold(Lock_);
    const double Now = ClockAt(Steady::now());
    while (!Pictures_.empty() && Pictures_.front().TimeMs <= Now) {
      Current_.swap(Pictures_.front().Pixels);
      // The picture shown before goes back to the decoder for reuse.
      if (Spare_.size() < PictureQueueSize) Spare_.push_back(std::move(Pictures_.front().Pixels));
      Pictures_.pop_front();
      Changed = true;
    }
    Hold.unlock();
    if (Changed) {
      HasPicture_ = true;
      Room_.notify_all();
    }
    return Changed;
  }

  const MovieFrame* Picture() const override {
    if (!HasPicture_) return nullptr;
    Frame_ = MovieFrame{Current_.data(), Width_, Height_, Width_};
    return &Frame_;
  }

  double PositionMs() const override {
    std::lock_guard<std::mutex> Hold(Lock_);
    return ClockAt(Steady::now());
  }

  std::optional<std::uint32_t> NextDueTick() const override {
    if (State_ != MovieState::Playing) return std::nullopt;
    std::lock_guard<std::mutex> Hold(Lock_);
    double Wait = PollMs;
    if (!Pictures_.empty()) Wait = std::clamp(Pictures_.front().TimeMs - ClockAt(Steady::now()), 0.0, Wait * 10);
    return GetTickCount() + static_cast<std::uint32_t>(std::ceil(Wait));
  }

  MovieState State() override {
    if (State_ != MovieState::Playing) return State_;
    CheckOutput();
    std::lock_guard<std::mutex> Hold(Lock_);
    const double Now = ClockAt(Steady::now());
    if (!AnyData_) {
      const bool NothingCame = PictureDone_ && SoundDone_;
      if (NothingCame || MsSince(PlayStarted_, Steady::now()) >= MovieWatchdogMs) State_ = MovieState::Failed;
      return State_;
    }
    const bool PicturesOut = PictureDone_ && Pictures_.empty() && Now >= PictureEndMs_;
    const bool SoundOut = SoundDone_ && (SoundLost_ || (SoundBuffered() == 0 && Now >= SoundFrontMs_));
    if (PicturesOut && SoundOut) State_ = MovieState::Ended;
    return State_;
  }

private:
  // --- clock (guarded by Lock_) ---
  double ClockAt(Steady::time_point Now) const {
    if (State_ != MovieState::Playing) return ClockMs_;
    return ClockMs_ + MsSince(ClockSteady_, Now);
  }

  void CheckOutput() {
    if (!SoundOutput_ || SoundLost_) return;
    if (!mixer::OutputLost()) return;
    // The output is gone: the video goes on silently on the steady clock.
    mixer::SetPostMixSource(nullptr);
    std::lock_guard<std::mutex> Hold(Lock_);
    SoundLost_ = true;
    SoundBuffer_.clear();
    SoundRead_ = 0;
    Room_.notify_all();
  }

  std::size_t SoundBuffered() const { return SoundBuffer_.size() - SoundRead_; }

  // --- threads ---
  void Launch() {
    Abort_ = false;
    Started_ = true;
    PacketsPicture_.clear();
    PacketsSound_.clear();
    Pictures_.clear();
    SoundBuffer_.clear();
    SoundRead_ = 0;
    ReaderDone_ = false;
    PictureDone_ = !Source_->HasPicture();
    SoundDone_ = !Source_->HasSound();
    SoundLost_ = false;
    AnyData_ = false;
    HadPicture_ = false;
    PictureEndMs_ = 0;
    SoundFrontMs_ = -1;
    ClockMs_ = 0;
    ClockSteady_ = PlayStarted_ = Steady::now();

    SoundOutput_ = false;
    if (Source_->HasSound()) {
      try {
        mixer::EnsureOpen(false);
        Output_ = mixer::OpenedFormat();
        SoundOutput_ = true;
      } catch (const MediaError&) {
        // No output: the sound is not decoded, the pictures play silently.
        SoundDone_ = true;
        Source_->Format()->streams[Source_->SoundStream()]->discard = AVDISCARD_ALL;
      }
    }
    // What was decoded ahead comes first: the first picture is due at once,
    // the sound read on the way goes to the sound decoder, the pictures
    // decoded after the first to the picture decoder.
    FirstDecoded_.clear();
    FirstLastTimeMs_ = -Source_->FrameDurationMs();
    Flushed_ = false;
    if (const std::unique_ptr<PreparedPlayback> Ahead = std::move(Prepared_)) {
      if (Ahead->First) {
        AnyData_ = HadPicture_ = true;
        PictureEndMs_ = Ahead->First->TimeMs + Source_->FrameDurationMs();
        Pictures_.push_back(std::move(*Ahead->First));
      }
      if (SoundOutput_) PacketsSound_ = std::move(Ahead->SoundPackets);
      FirstDecoded_ = std::move(Ahead->Frames);
      FirstLastTimeMs_ = Ahead->LastTimeMs;
      Flushed_ = Ahead->Flushed;
    }
    State_ = MovieState::Playing;
    Reader_ = std::thread([this] { ReadPackets(); });
    if (Source_->HasPicture()) PictureWorker_ = std::thread([this] { DecodePictures(); });
    if (SoundOutput_) {
      SoundWorker_ = std::thread([this] { DecodeSound(); });
      mixer::SetPostMixSource(this);
    }
  }

  void Halt() {
    mixer::SetPostMixSource(nullptr);
    {
      std::lock_guard<std::mutex> Hold(Lock_);
      Abort_ = true;
    }
    Room_.notify_all();
    Arrived_.notify_all();
    for (std::thread* T : {&Reader_, &PictureWorker_, &SoundWorker_})
      if (T->joinable()) T->join();
    PacketsPicture_.clear();
    PacketsSound_.clear();
    Pictures_.clear();
    SoundBuffer_.clear();
    SoundRead_ = 0;
  }

  void ReadPackets() {
    PacketPtr Packet = video::MakePacket();
    for (;;) {
      if (Abort_) return;
      if (!Source_->ReadPacket(Packet.get())) break;
      const bool IsPicture = Packet->stream_index == Source_->PictureStream();
      PacketPtr Kept = video::MakePacket();
      av_packet_move_ref(Kept.get(), Packet.get());
      std::unique_lock<std::mutex> Hold(Lock_);
      auto& Mine = IsPicture ? PacketsPicture_ : PacketsSound_;
      auto& Other = IsPicture ? PacketsSound_ : PacketsPicture_;
      const bool OtherFed = [&] { return IsPicture ? !SoundDone_ : !PictureDone_; }();
      Room_.wait(Hold, [&] {
        if (Abort_) return true;
        if (Mine.size() < PacketQueueSize) return true;
        // Overfill only while the other stream is hungry.
        return OtherFed && Other.size() < PacketQueueLow && Mine.size() < PacketQueueOverfill;
      });
      if (Abort_) return;
      Mine.push_back(std::move(Kept));
      Arrived_.notify_all();
    }
    std::lock_guard<std::mutex> Hold(Lock_);
    ReaderDone_ = true;
    Arrived_.notify_all();
  }

  // The next packet of a stream, or null at its end (or on abort).
  PacketPtr TakePacket(std::deque<PacketPtr>& Queue) {
    std::unique_lock<std::mutex> Hold(Lock_);
    Arrived_.wait(Hold, [&] { return Abort_ || !Queue.empty() || ReaderDone_; });
    if (Abort_ || Queue.empty()) return nullptr;
    PacketPtr Packet = std::move(Queue.front());
    Queue.pop_front();
    Room_.notify_all();
    return Packet;
  }

  void DecodePictures() {
    AVCodecContext* Decoder = Source_->PictureDecoder();
    FramePtr Frame = video::MakeFrame();
    video::PictureConverter Converter;
    double LastTime = FirstLastTimeMs_;
    // A picture prepared ahead was kept: it counts as shown.
    double LastKeptMs = HadPicture_ ? LastTime : -MinShownEveryMs;
    // Converts a decoded picture and queues it, unless it is late; false
    // when playing was aborted.
    auto Queue = [&](AVFrame* Decoded) {
      const double Time =
          std::max(0.0, Source_->MediaTimeMs(StreamKind::Picture, Decoded, LastTime + Source_->FrameDurationMs()));
      LastTime = Time;
      bool Late;
      {
        std::lock_guard<std::mutex> Hold(Lock_);
        AnyData_ = true;
        PictureEndMs_ = std::max(PictureEndMs_, Time + Source_->FrameDurationMs());
        // Never drop the first picture, and on a machine too slow for the
        // file keep one picture in every quarter second of media time: the
        // panel must go on showing something.
        Late = HadPicture_ && Time < ClockAt(Steady::now()) - LateDropMs && Time - LastKeptMs < MinShownEveryMs;
      }
      if (Late) {
        av_frame_unref(Decoded);
        return true;
      }
      LastKeptMs = Time;
      ShownPicture Shown;
      Shown.TimeMs = Time;
      {
        std::lock_guard<std::mutex> Hold(Lock_);
        if (!Spare_.empty()) {
          Shown.Pixels = std::move(Spare_.back());
          Spare_.pop_back();
        }
      }
      const bool Made = Converter.Convert(Decoded, Source_->Rotation(), Width_, Height_, Shown.Pixels);
      av_frame_unref(Decoded);
      if (!Made) return true;
      std::unique_lock<std::mutex> Hold(Lock_);
      Room_.wait(Hold, [&] { return Abort_ || Pictures_.size() < PictureQueueSize; });
      if (Abort_) return false;
      Pictures_.push_back(std::move(Shown));
      HadPicture_ = true;
      return true;
    };
    // Pictures decoded ahead, after the first one, come before any new.
    for (FramePtr& Ahead : FirstDecoded_)
      if (Abort_ || !Queue(Ahead.get())) return;
    FirstDecoded_.clear();
    bool Draining = Flushed_;
    while (!Abort_) {
      PacketPtr Packet;
      if (!Draining) {
        Packet = TakePacket(PacketsPicture_);
        if (Abort_) return;
        Draining = !Packet;
      }
      if (avcodec_send_packet(Decoder, Packet.get()) < 0 && !Draining) continue;
      while (!Abort_ && avcodec_receive_frame(Decoder, Frame.get()) >= 0)
        if (!Queue(Frame.get())) return;
      if (Draining) break;
    }
    std::lock_guard<std::mutex> Hold(Lock_);
    PictureDone_ = true;
  }

  void DecodeSound() {
    AVCodecContext* Decoder = Source_->SoundDecoder();
    FramePtr Frame = video::MakeFrame();
    video::SoundConverter Converter(Output_.Rate, Output_.Channels);
    std::vector<std::int16_t> Samples;
    const std::size_t Limit = static_cast<std::size_t>(Output_.Rate / 2) * static_cast<std::size_t>(Output_.Channels);
    bool Draining = false;
    while (!Abort_) {
      PacketPtr Packet;
      if (!Draining) {
        Packet = TakePacket(PacketsSound_);
        if (Abort_) return;
        Draining = !Packet;
      }
      if (avcodec_send_packet(Decoder, Packet.get()) < 0 && !Draining) continue;
      while (!Abort_ && avcodec_receive_frame(Decoder, Frame.get()) >= 0) {
        Samples.clear();
        const double Time = std::max(0.0, Source_->MediaTimeMs(StreamKind::Sound, Frame.get(), 0));
        Converter.Convert(Frame.get(), Samples);
        av_frame_unref(Frame.get());
        if (Samples.empty()) continue;
        std::unique_lock<std::mutex> Hold(Lock_);
        Room_.wait(Hold, [&] { return Abort_ || SoundLost_ || SoundBuffered() < Limit; });
        if (Abort_) return;
        AnyData_ = true;
        if (SoundLost_) continue;
        if (SoundFrontMs_ < 0) SoundFrontMs_ = Time;
        if (SoundRead_ > Limit) {
          SoundBuffer_.erase(SoundBuffer_.begin(), SoundBuffer_.begin() + static_cast<std::ptrdiff_t>(SoundRead_));
          SoundRead_ = 0;
        }
        SoundBuffer_.insert(SoundBuffer_.end(), Samples.begin(), Samples.end());
      }
      if (Draining) break;
    }
    std::lock_guard<std::mutex> Hold(Lock_);
    SoundDone_ = true;
  }

  // SDL's audio thread: adds the next samples and moves the clock.
  void Mix(std::int16_t* Samples, int Frames) override {
    std::unique_lock<std::mutex> Hold(Lock_);
    if (State_ != MovieState::Playing || SoundLost_ || SoundFrontMs_ < 0) return;
    const std::size_t Channels = static_cast<std::size_t>(Output_.Channels);
    const std::size_t Count = std::min(SoundBuffered() / Channels, static_cast<std::size_t>(Frames));
    if (Count == 0) return;
    const std::int16_t* From = SoundBuffer_.data() + SoundRead_;
    for (std::size_t I = 0; I < Count * Channels; ++I)
      Samples[I] = static_cast<std::int16_t>(std::clamp(Samples[I] + From[I], -32768, 32767));
    // What is handed over now is heard after the device's buffer has played.
    const double BufferMs = 1000.0 * Output_.BufferFrames / Output_.Rate;
    ClockMs_ = SoundFrontMs_ - BufferMs;
    ClockSteady_ = Steady::now();
    SoundRead_ += Count * Channels;
    SoundFrontMs_ += 1000.0 * static_cast<double>(Count) / Output_.Rate;
    Hold.unlock();
    Room_.notify_all();
  }

  std::string FileName_;
  std::int32_t Width_ = 1, Height_ = 1;
  std::unique_ptr<MediaSource> Source_;
  std::unique_ptr<PreparedPlayback> Prepared_;  // until the first Play
  // Handed from Launch to the picture decoder (set before it starts).
  std::deque<FramePtr> FirstDecoded_;
  double FirstLastTimeMs_ = 0;
  bool Flushed_ = false;
  std::vector<TColor32> Current_;
  mutable MovieFrame Frame_;
  bool HasPicture_ = false;
  bool Started_ = false;
  bool SoundOutput_ = false;
  mixer::OutputFormat Output_;

  std::thread Reader_, PictureWorker_, SoundWorker_;
  std::atomic<bool> Abort_{false};
  mutable std::mutex Lock_;
  std::condition_variable Room_;     // space in a queue, or abort
  std::condition_variable Arrived_;  // a packet, the reader's end, or abort

  // Guarded by Lock_.
  MovieState State_ = MovieState::Closed;
  std::deque<PacketPtr> PacketsPicture_, PacketsSound_;
  std::deque<ShownPicture> Pictures_;
  std::vector<std::vector<TColor32>> Spare_;  // pixel buffers to reuse
  std::vector<std::int16_t> SoundBuffer_;
  std::size_t SoundRead_ = 0;
  double SoundFrontMs_ = -1;  // media time of the next sample to hand over
  bool ReaderDone_ = false, PictureDone_ = true, SoundDone_ = true, SoundLost_ = false;
  bool AnyData_ = false, HadPicture_ = false;
  double PictureEndMs_ = 0;
  double ClockMs_ = 0;  // media time at ClockSteady_
  Steady::time_point ClockSteady_{}, PlayStarted_{};
};

}  // namespace

std::unique_ptr<MovieDevice> video::MakeRealtimeMovieDevice() { return std::make_unique<RealtimeMovieDevice>(); }

std::unique_ptr<PreparedMovie> video::PrepareRealtimePlayback(const std::string& FileName, std::int32_t Width,
                                                              std::int32_t Height) {
  return Prepare(FileName, Width, Height);
}

}  // namespace platform
