/*
 * Wraps a movie device in a hidden panel. Open creates and opens the device. Play arms a timer
 * whose ticks advance the device, mark the panel changed when a new picture comes, and reschedule
 * themselves for the device's next due tick. The end of playback or a failure stops the timer and
 * fires OnMovieEnd once per opening. Render copies the current picture into the screen buffer,
 * clipped to the panel, the clip rectangle and the screen. Close drops the device and marks the
 * panel changed.
 */
#include "SlideObjects/MoviePanel.h"

#include <algorithm>
#include <cstring>

#include "Platform/Core/Clock.h"
#include "Platform/Video/MovieDevice.h"

TMoviePanel::TMoviePanel(platform::Control* Parent) : platform::Panel(Parent) {
  Name = "VideoPlayer";
  Color = 0xFF000000;
  Bevel = false;
  Hide();
  Timer_.SetEnabled(false);
  // The timer stays off until Play arms it, so no tick runs before a device is playing.
  Timer_.SetOnTimer([this](platform::Timer&) { TimerTick(); });
}

TMoviePanel::~TMoviePanel() { Close(); }

void TMoviePanel::DoMovieEnd() {
  if (OnMovieEnd) OnMovieEnd(this);
}

bool TMoviePanel::Open() {
  Close();
  // Cleared on each opening so the new file's end is reported even when the previous file's end
  // already was.
  EndReported_ = false;
  try {
    Device_ = platform::CreateMovieDevice();
    Device_->Open(Filename, Width(), Height());
    return true;
  } catch (const std::exception&) {
    // Missing, unreadable or undecodable: the object ends by its timing mode.
    Device_.reset();
    return false;
  }
}

bool TMoviePanel::Open(std::unique_ptr<platform::PreparedMovie> Prepared, std::exception_ptr Failed) {
  Close();
  EndReported_ = false;
  try {
    // An error from opening ahead goes through the same catch as a failure here, so both overloads
    // give false alike.
    if (Failed) std::rethrow_exception(Failed);
    Device_ = platform::CreateMovieDevice();
    if (Prepared) Device_->Open(std::move(Prepared));
    else Device_->Open(Filename, Width(), Height());
    return true;
  } catch (const std::exception&) {
    Device_.reset();
    return false;
  }
}

void TMoviePanel::Play() {
  if (!Device_) return;
  Device_->Play();
  // A 1 ms interval makes the first tick come at once; from then on Schedule sets each wait.
  Timer_.SetInterval(1);
  Timer_.SetEnabled(true);
}

void TMoviePanel::Pause() {
  Timer_.SetEnabled(false);
  if (Device_) Device_->Pause();
}

void TMoviePanel::Stop() {
  Timer_.SetEnabled(false);
  if (Device_) Device_->Stop();
}

void TMoviePanel::Close() {
  Timer_.SetEnabled(false);
  if (!Device_) return;
  Device_->Close();
  Device_.reset();
  // Without a device, Render only fills the panel with Color, so this repaint clears the last
  // picture.
  ScreenChanged(ClientRect());
}

void TMoviePanel::TimerTick() {
  if (!Device_) {
    Timer_.SetEnabled(false);
    return;
  }
  if (Device_->Advance()) ScreenChanged(ClientRect());
  const platform::MovieState State = Device_->State();
  if (State == platform::MovieState::Ended || State == platform::MovieState::Failed) {
    Timer_.SetEnabled(false);
    // Reported once per opening, even when another tick reaches an ended state.
    if (!EndReported_) {
      EndReported_ = true;
      DoMovieEnd();
    }
    return;
  }
  Schedule();
}

void TMoviePanel::Schedule() {
  const std::optional<std::uint32_t> Due = Device_ ? Device_->NextDueTick() : std::nullopt;
  // With no due tick the timer stays off until the next Play.
  if (!Due) {
    Timer_.SetEnabled(false);
    return;
  }
  const std::uint32_t Now = GetTickCount();
  // A due tick in the past (an unsigned difference above half the range)
  // means at once.
  const std::uint32_t Wait = *Due - Now;
  // Due 1010 and Now 1005 wait 5 ms. Due 1000 and Now 1005 give 0xFFFFFFFB, above half the range,
  // so the wait is 1. A Due equal to Now also waits 1.
  Timer_.SetInterval(Wait > 0x7FFFFFFFu ? 1 : std::max<std::uint32_t>(Wait, 1));
  Timer_.SetEnabled(true);
}

void TMoviePanel::Render(const platform::PixelView& Screen, TPoint Origin, const TRect& Clip) {
  const TRect Whole{Origin.X, Origin.Y, Origin.X + Width(), Origin.Y + Height()};
  platform::FillPixels(Screen, Whole, Clip, Color);
  const platform::MovieFrame* Picture = Device_ ? Device_->Picture() : nullptr;
  if (!Picture) return;
  // Shown is the overlap of the panel, the clip, the screen and the picture's own size; any part
  // of the panel beyond the picture keeps the fill colour.
  const TRect Shown{std::max({Whole.Left, Clip.Left, 0}), std::max({Whole.Top, Clip.Top, 0}),
                    std::min({Whole.Left + std::min(Width(), Picture->Width), Clip.Right, Screen.Width}),
                    std::min({Whole.Top + std::min(Height(), Picture->Height), Clip.Bottom, Screen.Height})};
  if (Shown.Left >= Shown.Right || Shown.Top >= Shown.Bottom) return;
  const std::size_t Bytes = static_cast<std::size_t>(Shown.Right - Shown.Left) * sizeof(TColor32);
  for (std::int32_t Y = Shown.Top; Y < Shown.Bottom; ++Y) {
    // Bits is addressed in whole pixels, so Stride counts pixels per row; rows and columns are
    // taken relative to the panel's origin.
    const TColor32* From =
        Picture->Bits + static_cast<std::ptrdiff_t>(Y - Whole.Top) * Picture->Stride + (Shown.Left - Whole.Left);
    std::memcpy(Screen.Row(Y) + Shown.Left, From, Bytes);
  }
}
