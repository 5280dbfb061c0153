#pragma once
// The movie device: one video file played into a picture of a given size,
// with its sound. The video panel drives it from its timer on the UI thread:
// Advance takes the picture that is due now, Picture shows it, NextDueTick
// says when to look again, State tells when playing has ended or failed.
//
// Two devices, chosen by the current clock:
//  - real time: a reader and two decoder threads; the sound joins the
//    mixer's one output and is the clock the pictures follow (without sound,
//    or when the output is lost, a steady clock takes over);
//  - virtual clock: the picture at time t is the last frame whose media time
//    is at most t; the decoder is waited for and never skipped, so a show
//    renders the same on every run. Nothing is played on an audio output.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Platform/Core/Types.h"
#include "Platform/Core/WorkAhead.h"
#include "Platform/Sound/SoundDevice.h"

namespace platform {

struct MovieFrame {
  const TColor32* Bits = nullptr;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t Stride = 0;  // pixels from one row to the next
};

enum class MovieState : std::uint8_t { Closed, Ready, Playing, Paused, Stopped, Ended, Failed };

// A file opened ahead for one kind of device, on any thread: what the
// device's Open does (probe, decoders) and the decoding up to its first
// picture. A device of that kind takes it over in Open; any other device
// opens the file itself.
class PreparedMovie : public Prepared {
public:
  PreparedMovie(std::string FileName, std::int32_t Width, std::int32_t Height, bool Virtual)
      : FileName(std::move(FileName)), Width(Width), Height(Height), Virtual(Virtual) {}
  const std::string FileName;
  const std::int32_t Width, Height;
  const bool Virtual;  // made for the virtual-clock device
};

// Opens FileName as Open of the device of that kind would, and decodes it
// up to its first picture (the real-time kind also converts that picture
// to Width x Height). Touches no clock, device or output, so it may run on
// a worker thread. Throws the MediaError that Open would throw.
std::unique_ptr<PreparedMovie> PrepareMovie(const std::string& FileName, std::int32_t Width, std::int32_t Height,
                                            bool Virtual);

class MovieDevice {
public:
  virtual ~MovieDevice() = default;
  // Closes what was open, then opens FileName (UTF-8 path). It must be a
  // regular file whose header names at least one stream we can decode;
  // otherwise MediaError (German text). Pictures are made at Width x Height.
  virtual void Open(const std::string& FileName, std::int32_t Width, std::int32_t Height) = 0;
  // As Open, with the file opened ahead: the device continues from where
  // the preparation stood, so that its first picture is there at once. The
  // result is the same as Open of the same file and size.
  virtual void Open(std::unique_ptr<PreparedMovie> Prepared) {
    Open(Prepared->FileName, Prepared->Width, Prepared->Height);
  }
  // Harmless when nothing is open; ends every thread of the device.
  virtual void Close() = 0;
  // From the current position (from the beginning after Stop).
  virtual void Play() = 0;
  // Keeps the position; the clock stands until Play.
  virtual void Pause() = 0;
  // Halts; the next Play starts from the beginning.
  virtual void Stop() = 0;
  // Takes the picture due now; true when it changed.
  virtual bool Advance() = 0;
  // The current picture; null before the first.
  virtual const MovieFrame* Picture() const = 0;
  // The tick at which Advance has something new to do; none when nothing
  // will change by itself (not playing, or ended).
  virtual std::optional<std::uint32_t> NextDueTick() const = 0;
  // The media time being shown and heard now, in milliseconds.
  virtual double PositionMs() const = 0;
  // Ended: pictures and sound have played out (by decoded data, not by the
  // container's stated duration). Failed: nothing could be decoded, or
  // nothing came within the watchdog's time after Play.
  virtual MovieState State() = 0;
};

// The virtual device while the current clock is virtual, else the real-time one.
std::unique_ptr<MovieDevice> CreateMovieDevice();
std::unique_ptr<MovieDevice> CreateRealtimeMovieDevice();
std::unique_ptr<MovieDevice> CreateVirtualMovieDevice();

// What a file holds, for lmotool: read from its header and streams.
struct MovieInfo {
  std::int64_t DurationMs = -1;        // -1 when the container does not say
  std::int32_t Width = 0, Height = 0;  // of the picture as shown (rotation applied)
  std::string VideoCodec;              // empty without a decodable picture stream
  std::string AudioCodec;              // empty without a decodable sound stream
  std::int32_t Rotation = 0;           // degrees clockwise, a multiple of 90
};
// Throws MediaError with the reason the file cannot be played.
MovieInfo ProbeMovie(const std::string& FileName);

// How long a file that opened may stay without any picture or sound after
// Play before it counts as failed.
inline constexpr std::uint32_t MovieWatchdogMs = 5000;

}  // namespace platform
