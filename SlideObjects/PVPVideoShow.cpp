// The video object at run time: it plays its file in the window's video
// panel over its pixel rectangle and is done when the video has ended. A
// file that cannot be played, or that turns out unplayable while it plays,
// makes the object done at once; it then finishes by its timing mode.
#include <string>

#include "Platform/Core/Clock.h"
#include "Platform/Video/MovieDevice.h"
#include "SlideObjects/MoviePanel.h"
#include "SlideObjects/PVPVideo.h"
#include "SlideObjects/PlayerWindow.h"
#include "Tools/MediaFiles.h"

namespace {

// Everything an opening ahead depends on: the file, the panel's size and
// the kind of device (real time or virtual clock).
std::string AheadKey(const std::string& Path, std::int32_t Width, std::int32_t Height, bool Virtual) {
  return "video" + std::string(1, '\0') + Path + '\0' + std::to_string(Width) + '\0' + std::to_string(Height) + '\0' +
         (Virtual ? "virtual" : "real");
}

// A movie device's work prepared ahead for the panel of Form, or nothing
// when none was prepared for exactly this file, size and clock.
std::optional<platform::WorkAhead::Outcome> TakePrepared(PlayerWindow& Form, const TMoviePanel& Panel) {
  platform::WorkAhead* Ahead = Form.DecodeAhead();
  if (!Ahead || Ahead->Empty()) return std::nullopt;
  return Ahead->Take(AheadKey(Panel.Filename, Panel.Width(), Panel.Height(), platform::CurrentClock().IsVirtual()));
}

}  // namespace

std::optional<platform::WorkAhead::Job> TPVPVideo::AheadJob(const TRect& Stage) const {
  const std::string Path = ResolveMediaFile(FileName);
  if (!FileExistsNotFolder(Path)) return std::nullopt;
  const TRect R = PixelRect(Stage);
  const std::int32_t Width = R.Right - R.Left, Height = R.Bottom - R.Top;
  if (Width <= 0 || Height <= 0) return std::nullopt;
  const bool Virtual = platform::CurrentClock().IsVirtual();
  platform::WorkAhead::Job Job;
  Job.Key = AheadKey(Path, Width, Height, Virtual);
  Job.File = Path;
  // The first picture at the panel's size, and about as much again for the
  // pictures the decoder holds.
  Job.Bytes = std::uint64_t(Width) * std::uint64_t(Height) * 8;
  Job.Work = [Path, Width, Height, Virtual]() -> std::unique_ptr<platform::Prepared> {
    return platform::PrepareMovie(Path, Width, Height, Virtual);
  };
  return Job;
}

void TPVPVideo::Paint(platform::Canvas& Canvas, const TRect& ObjectRect, const TRect& StageRect) {
  (void)Canvas;
  (void)ObjectRect;
  (void)StageRect;
}

void TPVPVideo::Start(PlayerWindow* Form) {
  TDavazozavVisiblePlugin::Start(Form);
  StartPending = true;
  PlayState = 0;
  if (!PlayerForm) return;
  try {
    // The rectangle is taken once: the panel does not follow later changes
    // of the window size.
    const TRect R = PixelRect(PlayerForm->PaintBox().GetClientRect());
    TMoviePanel& Panel = PlayerForm->VideoPlayer();
    try {
      Panel.Close();
    } catch (...) {
    }
    // The panel takes its place before opening, so that the pictures are
    // made at the size they are shown at.
    Panel.SetBounds(R.Left, R.Top, R.Right - R.Left, R.Bottom - R.Top);
    Panel.Filename = ResolveMediaFile(FileName);
    // Opened ahead while the object before held the stage, if it was; the
    // same outcome as opening now in either case.
    bool Opened;
    if (std::optional<platform::WorkAhead::Outcome> Ahead = TakePrepared(*PlayerForm, Panel)) {
      std::unique_ptr<platform::PreparedMovie> Prepared(dynamic_cast<platform::PreparedMovie*>(Ahead->Result.get()));
      if (Prepared) Ahead->Result.release();
      Opened = Panel.Open(std::move(Prepared), Ahead->Error);
    } else {
      Opened = Panel.Open();
    }
    if (!Opened) throw std::runtime_error("video cannot be played");
    Panel.Show();
    Panel.OnMovieEnd = [this](TMoviePanel*) { MovieEnded(); };
    PlayState = 1;
  } catch (...) {
    PlayState = 2;
    State = 2;
  }
}

void TPVPVideo::Step() {
  if (!PlayerForm || State == 2 || !StartPending || PlayState != 1) return;
  StartPending = false;
  try {
    TMoviePanel& Panel = PlayerForm->VideoPlayer();
    Panel.Show();
    Panel.OnMovieEnd = [this](TMoviePanel*) { MovieEnded(); };
    Panel.Play();
    PlayState = 3;
  } catch (...) {
    PlayState = 2;
    State = 2;
  }
}

void TPVPVideo::MovieEnded() {
  State = 2;
  if (!PlayerForm) return;
  TMoviePanel& Panel = PlayerForm->VideoPlayer();
  try {
    Panel.Stop();
  } catch (...) {
  }
  Panel.Hide();
  // The stage under the panel is shown again.
  PlayerForm->InvalidateAll();
}

void TPVPVideo::Stop() {
  if (PlayerForm) {
    // Stop also runs from the destructor, so nothing may escape it.
    try {
      TMoviePanel& Panel = PlayerForm->VideoPlayer();
      Panel.OnMovieEnd = nullptr;
      Panel.Hide();
      try {
        Panel.Stop();
      } catch (...) {
      }
      try {
        Panel.Close();
      } catch (...) {
      }
      PlayerForm->InvalidateAll();
    } catch (...) {
    }
  }
  TDavazozavVisiblePlugin::Stop();
}

void TPVPVideo::DoPause() {
  if (PlayState != 3 || !PlayerForm) return;
  TMoviePanel& Panel = PlayerForm->VideoPlayer();
  Panel.Show();
  Panel.Pause();
}

void TPVPVideo::DoResume() {
  if (PlayState != 3 || !PlayerForm) return;
  TMoviePanel& Panel = PlayerForm->VideoPlayer();
  Panel.Show();
  // Continues from where it paused (Play restarts only after Stop).
  Panel.Play();
}
