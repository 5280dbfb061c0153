// The video object at run time: it plays its file in the window's video
// panel over its pixel rectangle and is done when the video has ended. A
// file that cannot be played, or that turns out unplayable while it plays,
// makes the object done at once; it then finishes by its timing mode.
#include "SlideObjects/MoviePanel.h"
#include "SlideObjects/PVPVideo.h"
#include "SlideObjects/PlayerWindow.h"
#include "Tools/MediaFiles.h"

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
    if (!Panel.Open()) throw std::runtime_error("video cannot be played");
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
