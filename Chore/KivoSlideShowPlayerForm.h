#pragma once
// The player window: covers the screen without a frame, holds the
// presentation surface, drives the show with three timers (next slide, slide
// step, pointer watch), offers the navigation bar and the exit button, ends
// the show on Esc (released) and forwards all other input to the
// presentation.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Chore/PlayerOptions.h"
#include "Chore/WinPaintBox32.h"
#include "Platform/App/Form.h"
#include "Platform/App/Timer.h"
#include "Platform/App/ToolBar.h"
#include "Platform/Core/WorkAhead.h"
#include "SlideObjects/MoviePanel.h"
#include "Platform/Sound/MediaPlayer.h"
#include "SlideObjects/PlayerWindow.h"
#include "SlideObjects/SoundPlayer.h"

class TSlides;
class TSlide;
class TDavazozavPlugin;

class TKivoSlideShowPlayerForm : public platform::Form, public PlayerWindow {
public:
  // Interval of the slide tick while running and while paused.
  static constexpr std::uint32_t SlideInterval = 10;
  static constexpr std::uint32_t PausedSlideInterval = 500;
  // The pointer watch: a movement is more than this many pixels on an axis;
  // the bar and the pointer hide after this much rest.
  static constexpr std::int32_t MovementThreshold = 4;
  static constexpr std::uint32_t IdleMilliseconds = 3000;
  // The navigation bar and the exit button grow by whole steps: one more
  // for each further this many lines of the stage (1x up to 1200 lines, 2x
  // at 2160), up to MaxBarScale.
  static constexpr std::int32_t LinesPerBarScale = 1200;
  static constexpr std::int32_t MaxBarScale = 3;
  static std::int32_t BarScaleFor(std::int32_t StageHeight);

  TKivoSlideShowPlayerForm();
  ~TKivoSlideShowPlayerForm() override;

  // Resets Slides, shows the window modally; true once it has been closed.
  bool Play(TSlides& Slides);

  // PlayerWindow
  void InvalidateAll() override;
  void InvalidateArea(const TRect& Area) override;
  void FlushSurface() override;
  PlayerSurface& PaintBox() override { return PaintBox_; }
  TSoundPlayer& SoundPlayer() override;
  TMoviePanel& VideoPlayer() override { return VideoPlayer_; }
  platform::WorkAhead* DecodeAhead() override { return Settings.DecodeAhead ? &DecodeAhead_ : nullptr; }
  // What the decode-ahead has done so far (tests, measurements).
  platform::WorkAhead::Counts DecodeAheadCounts() const { return DecodeAhead_.Statistics(); }

  // Runs the click handler of the button named slide-back, back, stop, next,
  // slide-next or exit, shown or not; false for another name.
  bool ClickButton(const std::string& Name);
  // Stops the current object and closes the window.
  void StopAndClose();

  // How the show is played (first slide, once, aspect, kiosk); set before
  // Play.
  TShowSettings Settings;
  // The scale the bar and the exit button are drawn at now.
  std::int32_t BarScale() const { return BarScale_; }
  // A navigation key pressed: acts as its button and answers true (the key
  // is consumed), or answers false for a key that goes to the presentation.
  bool NavigationKeyDown(std::uint16_t Key, platform::ShiftState Shift);

  // Components, in the order the window holds them.
  TWinPaintBox32& Surface() { return PaintBox_; }

private:
  TWinPaintBox32 PaintBox_;

public:
  platform::Timer DiashowTimer;
  platform::Timer SlideTimer;  // Tag 1: a slide is running and is stepped
  TSoundPlayerTimer SoundPlayerTimer;
  platform::MediaPlayer SoundMediaPlayer;
  platform::Timer MouseCaptureTimer;
  platform::ImageList ImageList1{39, 49};  // the buttons' pictures
  platform::ImageList ImageList2{39, 49};  // the same, with the pointer over them
  platform::Panel ExitBtnPanel;
  platform::ToolBar ToolBar1;
  platform::ToolButton ToolButton6;
  platform::Panel NavigationPanel;
  platform::ToolBar NavigationToolBar;
  platform::ToolButton SlideBackBtn;
  platform::ToolButton BackBtn;
  platform::ToolButton StopBtn;
  platform::ToolButton NextBtn;
  platform::ToolButton SlideNextBtn;

  // Fields.
  TSlides* Slides = nullptr;  // not owned
  bool SurfaceTouched = false;
  TPoint LastMousePos{-1, -1};  // screen coordinates
  std::uint32_t LastActivityTick = 0;
  bool CursorVisible = true;
  bool Paused = false;

  // Handlers, by the names the window wires them under.
  void DiashowTimerTimer();
  void SlideTimerTimer();
  void MouseCaptureTimerTimer();
  void StopBtnClick();
  void NextBtnClick();
  void BackBtnClick();
  void SlideNextBtnClick();
  void SlideBackBtnClick();
  void FormKeyUp(std::uint16_t& Key, platform::ShiftState Shift);
  void PaintBoxResize();
  void FormResize();

private:
  void GotoNextSlide();
  void GotoPreviousSlide();
  // Asks the decode-ahead for the pictures that come next: the rest of the
  // current slide, then the first ones of the slide after it. Only when the
  // show has moved since the last time (or the stage changed).
  void PlanDecodeAhead();
  // A jump or a new stage size: what was prepared is no longer wanted.
  void DropDecodeAhead();
  // Stops the current slide's current object; an error it raises is shown
  // (once per failing run) and answered with false instead of raised, so
  // that the caller's action still happens.
  bool StopCurrentObjectReporting();
  // The slide's step with its failure rule (TSlide::StepCountingFailuresAsDone);
  // errors are shown over the stage.
  bool StepSlide(TSlide& Slide);
  void WireEvents();
  // The button pictures and the panels' sizes for Scale (a scale whose
  // pictures are missing falls back to 1).
  void ApplyBarScale(std::int32_t Scale);
  // The surface over the whole window, or centred at the chosen aspect.
  void LayoutStage();
  // The current object waits for a key or click (timing mode 1).
  bool CurrentObjectWaitsForKey() const;
  // Esc released, or Q pressed where it ends the show.
  bool EndsTheShow(const platform::InputEvent& Event) const;

  TMoviePanel VideoPlayer_;
  std::unique_ptr<TSoundPlayer> SoundPlayer_;  // owned; objects play sounds through it
  std::int32_t BarScale_ = 0;
  // Keys consumed on key-down, whose key-up is consumed as well; the
  // character the last consumed key-down will also type (0: none).
  std::set<std::uint16_t> ConsumedKeys_;
  char ConsumedChar_ = 0;
  // The position the decode-ahead was last planned for (slide, object,
  // pending background, running, stage size); none after a drop.
  std::optional<std::array<std::int64_t, 6>> PlannedAt_;
  // Last: its worker stops before anything else of the window goes.
  platform::WorkAhead DecodeAhead_;
};
