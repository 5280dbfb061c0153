/*
 * Plays a TSlides presentation in a form that covers the screen. Two timers drive the show.
 * DiashowTimer moves to the next slide whenever SlideTimer.Tag is 0, which sets Tag to 1, and
 * SlideTimer then steps the current slide until a step returns false and Tag drops back to 0.
 * MouseCaptureTimer brings back the navigation and exit bars and the cursor when the mouse moves,
 * and hides them again once it is idle. Keys go first to the form's navigation handling and
 * otherwise to the slides. After each step, the pictures and videos coming next are planned for
 * decoding ahead at the current stage size.
 */
#include "Chore/KivoSlideShowPlayerForm.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <vector>

#include "Platform/App/Application.h"
#include "Platform/App/DebugTrace.h"
#include "Platform/Core/StartupTrace.h"
#include "Platform/Core/Clock.h"
#include "Platform/Core/FileAccess.h"
#include "Platform/Pictures/Picture.h"
#include "SlideObjects/PVPPicture.h"
#include "SlideObjects/PVPVideo.h"
#include "Slides/Slides.h"
#include "Tools/MediaFiles.h"

namespace {

constexpr std::uint16_t EscapeKey = 27;

// Any button other than right or middle maps to left.
TMouseButton ToSystemButton(platform::MouseButton Button) {
  switch (Button) {
    case platform::MouseButton::Right: return TMouseButton::mbRight;
    case platform::MouseButton::Middle: return TMouseButton::mbMiddle;
    default: return TMouseButton::mbLeft;
  }
}

// The right and bottom edges lie outside the rectangle.
bool Contains(const TRect& R, TPoint P) { return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom; }

// The six button pictures from a 234 x 49 strip (six 39 x 49 pictures side
// by side); nothing when the file is missing or not such a strip.
void LoadStrip(const std::string& Path, platform::ImageList& List) {
  // Anything that is not a regular file is skipped without being opened.
  if (!platform::NotARegularFileReason(Path).empty()) return;
  std::ifstream In(Path, std::ios::binary);
  if (!In) return;
  const std::vector<std::uint8_t> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  const platform::DecoderFunction Decode = platform::ThePictureFormats().Find("png");
  if (!Decode) return;
  try {
    const auto Picture = Decode(Bytes, platform::DecodeHints{});
    const platform::RasterImage* Image = Picture ? Picture->Raster() : nullptr;
    // Example: at scale 2 the lists hold 78 x 98 pictures, so the strip must be 98 high and at
    // least 468 wide.
    if (!Image || Image->Height != List.Height() || Image->Width < 6 * List.Width()) return;
    for (std::int32_t Index = 0; Index < 6; ++Index) {
      std::vector<TColor32> Pixels;
      Pixels.reserve(static_cast<std::size_t>(List.Width()) * List.Height());
      for (std::int32_t Y = 0; Y < List.Height(); ++Y)
        for (std::int32_t X = 0; X < List.Width(); ++X) Pixels.push_back(Image->At(Index * List.Width() + X, Y));
      List.Add(std::move(Pixels));
    }
  } catch (const std::exception& Error) {
    std::fprintf(stderr, "%s: %s\n", Path.c_str(), Error.what());
  }
}

}  // namespace

TKivoSlideShowPlayerForm::TKivoSlideShowPlayerForm()
    : PaintBox_(this),
      ExitBtnPanel(this),
      ToolBar1(&ExitBtnPanel),
      ToolButton6(ToolBar1),
      NavigationPanel(this),
      NavigationToolBar(&NavigationPanel),
      SlideBackBtn(NavigationToolBar),
      BackBtn(NavigationToolBar),
      StopBtn(NavigationToolBar),
      NextBtn(NavigationToolBar),
      SlideNextBtn(NavigationToolBar),
      VideoPlayer_(this) {
  Name = "KivoSlideShowPlayerForm";
  Caption = "KivoSlideShowPlayerForm";
  KeyPreview = true;
  Color = platform::ButtonFace;
  // The design size; the window covers the screen once shown, and the layout
  // below follows it there.
  SetBounds(0, 0, 739, 430);

  PaintBox_.SetAlign(platform::Align::Client);

  // DiashowTimer does nothing but check SlideTimer.Tag every 100 ms. The slide timer's interval
  // changes with pausing in StopBtnClick.
  DiashowTimer.SetInterval(100);
  SlideTimer.SetInterval(SlideInterval);
  // Tag 0 means no slide is being stepped, so the first show tick moves on to a slide.
  SlideTimer.Tag = 0;
  MouseCaptureTimer.SetInterval(100);

  ExitBtnPanel.Name = "ExitBtnPanel";
  // The starting place at the bottom left; FormResize and ApplyBarScale move and size it later.
  ExitBtnPanel.SetBounds(0, Height() - 57, 48, 57);
  ExitBtnPanel.SetAnchors(platform::AnchorLeft | platform::AnchorBottom);
  ExitBtnPanel.Hide();
  ToolBar1.Name = "ToolBar1";
  ToolBar1.Images = &ImageList1;
  ToolBar1.HotImages = &ImageList2;
  ToolBar1.SetAlign(platform::Align::Client);
  ToolButton6.Name = "ToolButton6";
  ToolButton6.ImageIndex = 5;

  // Centred horizontally by PaintBoxResize and kept at the bottom by
  // FormResize; the left anchor keeps the platform from moving it again.
  NavigationPanel.Name = "NavigationPanel";
  NavigationPanel.SetBounds((Width() - 230) / 2, Height() - 57, 232, 57);
  NavigationPanel.SetAnchors(platform::AnchorLeft | platform::AnchorBottom);
  NavigationPanel.Hide();
  NavigationToolBar.Name = "NavigationToolBar";
  NavigationToolBar.Images = &ImageList1;
  NavigationToolBar.HotImages = &ImageList2;
  platform::ToolButton* Buttons[] = {&SlideBackBtn, &BackBtn, &StopBtn, &NextBtn, &SlideNextBtn};
  const char* Names[] = {"SlideBackBtn", "BackBtn", "StopBtn", "NextBtn", "SlideNextBtn"};
  // Image indices 0 to 4 pick the strip's pictures in this order of buttons; the exit button uses
  // index 5.
  for (int I = 0; I < 5; ++I) {
    Buttons[I]->Name = Names[I];
    Buttons[I]->ImageIndex = I;
  }
  // A check button, so its down state can show the pause, which StopBtnClick sets.
  StopBtn.Kind = platform::ToolButton::Style::Check;
  ApplyBarScale(1);

  VideoPlayer_.SetBounds(8, 40, 25, 25);

  SoundMediaPlayer.Visible = false;
  // The sound player is built on the form's media player and its timer.
  SoundPlayer_ = std::make_unique<TSoundPlayer>(SoundMediaPlayer, SoundPlayerTimer);

  WireEvents();
}

TKivoSlideShowPlayerForm::~TKivoSlideShowPlayerForm() {
  // The destructor body runs before any member is destroyed, so the sound player goes while the
  // media player and timer it was made with still exist.
  SoundPlayer_.reset();
  // A cursor hidden by kiosk mode or idling is shown again for whatever comes after the show.
  if (!CursorVisible) {
    platform::ShowCursor(true);
    CursorVisible = true;
  }
}

std::int32_t TKivoSlideShowPlayerForm::BarScaleFor(std::int32_t StageHeight) {
  // Rounds up: a stage exactly LinesPerBarScale high gives 1, and one line more gives 2. A height
  // of 0 or less still gives 1, and MaxBarScale caps the result.
  return std::clamp((StageHeight + LinesPerBarScale - 1) / LinesPerBarScale, 1, MaxBarScale);
}

void TKivoSlideShowPlayerForm::ApplyBarScale(std::int32_t Scale) {
  // At the same scale there is nothing to reload or lay out.
  if (Scale == BarScale_) return;
  // The pictures are drawn for each scale (buttons@2x.png, ...), so the
  // glyphs stay crisp instead of being stretched.
  const std::string Data = GetProgramDataFolder();
  const std::string Suffix = Scale == 1 ? std::string(".png") : "@" + std::to_string(Scale) + "x.png";
  platform::ImageList Normal(39 * Scale, 49 * Scale), Hot(39 * Scale, 49 * Scale);
  LoadStrip(Data + "buttons" + Suffix, Normal);
  LoadStrip(Data + "buttons-hot" + Suffix, Hot);
  // A larger scale needs both full strips, or everything falls back to scale 1. At scale 1 missing
  // pictures are accepted and the buttons go without them.
  if (Scale > 1 && (Normal.Count() < 6 || Hot.Count() < 6)) {
    ApplyBarScale(1);
    return;
  }
  ImageList1 = std::move(Normal);
  ImageList2 = std::move(Hot);
  BarScale_ = Scale;

  // The panels keep their left edge and sit on the window's bottom. The toolbar inside is inset by
  // one scaled pixel.
  ExitBtnPanel.SetBounds(ExitBtnPanel.Left(), Height() - 57 * Scale, 48 * Scale, 57 * Scale);
  ToolBar1.ButtonWidth = 46 * Scale;
  ToolBar1.ButtonHeight = 55 * Scale;
  NavigationPanel.SetBounds(NavigationPanel.Left(), Height() - 57 * Scale, 232 * Scale, 57 * Scale);
  NavigationToolBar.ButtonWidth = 46 * Scale;
  NavigationToolBar.ButtonHeight = 55 * Scale;
  NavigationToolBar.SetBounds(Scale, Scale, 230 * Scale, 55 * Scale);
  NavigationToolBar.Arrange();
  ToolBar1.Arrange();
  ExitBtnPanel.Invalidate();
  NavigationPanel.Invalidate();
}

void TKivoSlideShowPlayerForm::LayoutStage() {
  // With no aspect set, the paint box fills the window.
  if (Settings.AspectWidth <= 0 || Settings.AspectHeight <= 0) {
    if (PaintBox_.Alignment() != platform::Align::Client) PaintBox_.SetAlign(platform::Align::Client);
    return;
  }
  // The largest rectangle of the chosen aspect inside the window, centred.
  const std::int64_t W = Width(), H = Height();
  std::int64_t StageWidth = W;
  // Rounded to nearest. At 16:9 a 1000 x 700 window gives (9000 + 8) / 16 = 563, so the stage is
  // 1000 x 563 at top 68. In 1000 x 500, height 563 is too tall, so the width becomes (8000 + 4) /
  // 9 = 889 at left 55.
  std::int64_t StageHeight = (W * Settings.AspectHeight + Settings.AspectWidth / 2) / Settings.AspectWidth;
  if (StageHeight > H) {
    StageHeight = H;
    StageWidth = (H * Settings.AspectWidth + Settings.AspectHeight / 2) / Settings.AspectHeight;
  }
  // The stage is at least 1 x 1, even in a tiny window.
  StageWidth = std::max<std::int64_t>(StageWidth, 1);
  StageHeight = std::max<std::int64_t>(StageHeight, 1);
  // Alignment is switched off so that the explicit bounds hold.
  PaintBox_.SetAlign(platform::Align::None);
  PaintBox_.SetBounds(static_cast<std::int32_t>((W - StageWidth) / 2), static_cast<std::int32_t>((H - StageHeight) / 2),
                      static_cast<std::int32_t>(StageWidth), static_cast<std::int32_t>(StageHeight));
}

void TKivoSlideShowPlayerForm::WireEvents() {
  DiashowTimer.SetOnTimer([this](platform::Timer&) { DiashowTimerTimer(); });
  SlideTimer.SetOnTimer([this](platform::Timer&) { SlideTimerTimer(); });
  MouseCaptureTimer.SetOnTimer([this](platform::Timer&) { MouseCaptureTimerTimer(); });

  StopBtn.OnClick = [this](platform::Control&) { StopBtnClick(); };
  NextBtn.OnClick = [this](platform::Control&) { NextBtnClick(); };
  BackBtn.OnClick = [this](platform::Control&) { BackBtnClick(); };
  SlideNextBtn.OnClick = [this](platform::Control&) { SlideNextBtnClick(); };
  SlideBackBtn.OnClick = [this](platform::Control&) { SlideBackBtnClick(); };
  ToolButton6.OnClick = [this](platform::Control&) { StopAndClose(); };

  // The paint box's own key handlers pass keys straight to the slides, without the form's
  // navigation.
  auto KeyDown = [this](platform::Control&, std::uint16_t& Key, platform::ShiftState Shift) {
    if (Slides) Slides->KeyDown(this, Key, Shift);
  };
  auto KeyPress = [this](platform::Control&, char& Key) {
    if (Slides) Slides->KeyPress(this, Key);
  };
  OnKeyDown = [this](platform::Control&, std::uint16_t& Key, platform::ShiftState Shift) {
    // A key used for navigation does not reach the slides.
    if (NavigationKeyDown(Key, Shift)) return;
    if (Slides) Slides->KeyDown(this, Key, Shift);
  };
  OnKeyPress = [this](platform::Control&, char& Key) {
    // The character a consumed navigation key types is consumed with it.
    const char Consumed = ConsumedChar_;
    ConsumedChar_ = 0;
    // Example: Space moved on, so the ' ' it types next is dropped. ConsumedChar_ is cleared
    // either way, so only the very next character is checked.
    if (Consumed && std::tolower(static_cast<unsigned char>(Key)) == Consumed) return;
    if (Slides) Slides->KeyPress(this, Key);
  };
  OnKeyUp = [this](platform::Control&, std::uint16_t& Key, platform::ShiftState Shift) { FormKeyUp(Key, Shift); };
  PaintBox_.OnKeyDown = KeyDown;
  PaintBox_.OnKeyPress = KeyPress;
  PaintBox_.OnKeyUp = [this](platform::Control&, std::uint16_t& Key, platform::ShiftState Shift) {
    if (Slides) Slides->KeyUp(this, Key, Shift);
  };
  PaintBox_.OnMouseDown = [this](platform::Control&, platform::MouseButton Button, platform::ShiftState Shift,
                                 std::int32_t X, std::int32_t Y) {
    if (Slides) Slides->MouseDown(this, ToSystemButton(Button), Shift, X, Y);
  };
  PaintBox_.OnMouseMove = [this](platform::Control&, platform::ShiftState Shift, std::int32_t X, std::int32_t Y) {
    if (Slides) Slides->MouseMove(this, Shift, X, Y);
  };
  PaintBox_.OnMouseUp = [this](platform::Control&, platform::MouseButton Button, platform::ShiftState Shift,
                               std::int32_t X, std::int32_t Y) {
    if (Slides) Slides->MouseUp(this, ToSystemButton(Button), Shift, X, Y);
  };
  PaintBox_.OnResize = [this](platform::Control&) { PaintBoxResize(); };
  OnResize = [this](platform::Control&) { FormResize(); };
  // The window is open at its final size: the first slide's pictures are
  // decoded while the show waits for its first tick (the timers count from
  // the window's creation, before it opened; the first slide still starts
  // at that tick).
  OnShow = [this](platform::Form&) {
    PlanDecodeAhead();
    platform::StartupMark("first slide's pictures planned ahead");
  };
}

bool TKivoSlideShowPlayerForm::Play(TSlides& Presentation) {
  Slides = &Presentation;
  Slides->Reset();
  // The slides are played in this window (until Play returns).
  Slides->SetWindow(this);
  // The show tick moves on to the chosen first slide.
  if (Settings.StartSlide > 1 && Settings.StartSlide <= Slides->Count()) Slides->CurrentIndex = Settings.StartSlide - 2;
  if (Settings.AspectWidth > 0 && Settings.AspectHeight > 0) Color = 0xFF000000;
  if (Settings.Kiosk) {
    // In kiosk mode the mouse timer is stopped and the cursor stays hidden for the whole show, so
    // the bars never appear.
    MouseCaptureTimer.SetEnabled(false);
    if (CursorVisible) {
      platform::ShowCursor(false);
      CursorVisible = false;
    }
  }
  // Lays out the stage and bars for the current size before the window is shown.
  FormResize();
  platform::Application& App = platform::Application::Instance();
  // Scripted "button:NAME" commands click the buttons.
  auto PreviousCommand = App.OnCommand;
  App.OnCommand = [this](const platform::InputEvent& Event) {
    if (Event.Name == "button") ClickButton(Event.Args);
  };
  // Esc and Q end the show also in the middle of a long step (a
  // transition), instead of waiting for it to finish.
  auto PreviousInterrupt = App.OnInterruptingInput;
  App.OnInterruptingInput = [this](const platform::InputEvent& Event) { return EndsTheShow(Event); };
  // Its destructor runs whenever Play leaves, including by an exception from ShowModal. It
  // restores both handlers and detaches the window from the slides.
  struct RestoreCommand {
    platform::Application& App;
    TSlides& Slides;
    std::function<void(const platform::InputEvent&)> Previous;
    std::function<bool(const platform::InputEvent&)> PreviousInterrupt;
    ~RestoreCommand() {
      App.OnCommand = std::move(Previous);
      App.OnInterruptingInput = std::move(PreviousInterrupt);
      Slides.SetWindow(nullptr);
    }
  } Restoring{App, Presentation, std::move(PreviousCommand), std::move(PreviousInterrupt)};
  // Returns once the window has closed, for example through StopAndClose.
  ShowModal();
  return true;
}

void TKivoSlideShowPlayerForm::InvalidateAll() {
  PaintBox_.InvalidateSurface(true, true);
  // SurfaceTouched tells FlushSurface that there is something to paint.
  SurfaceTouched = true;
}

void TKivoSlideShowPlayerForm::InvalidateArea(const TRect& Area) {
  PaintBox_.InvalidateRect(Area);
  SurfaceTouched = true;
}

void TKivoSlideShowPlayerForm::FlushSurface() {
  // When nothing was invalidated, nothing is repainted.
  if (!SurfaceTouched) return;
  // A fault while painting or presenting is the display's, not the drawing
  // object's: it is reported here and never reaches the object's Step.
  try {
    PaintBox_.Update();
  } catch (const std::exception& Error) {
    platform::Application::Instance().ShowError(Error.what());
  } catch (...) {
    platform::Application::Instance().ShowError("Unbekannter Fehler");
  }
}

TSoundPlayer& TKivoSlideShowPlayerForm::SoundPlayer() { return *SoundPlayer_; }

bool TKivoSlideShowPlayerForm::ClickButton(const std::string& ButtonName) {
  platform::ToolButton* Button = nullptr;
  // These are the scripted names; any other name clicks nothing and returns false.
  if (ButtonName == "slide-back") Button = &SlideBackBtn;
  else if (ButtonName == "back") Button = &BackBtn;
  else if (ButtonName == "stop") Button = &StopBtn;
  else if (ButtonName == "next") Button = &NextBtn;
  else if (ButtonName == "slide-next") Button = &SlideNextBtn;
  else if (ButtonName == "exit") Button = &ToolButton6;
  if (!Button) return false;
  Button->Click();
  return true;
}

void TKivoSlideShowPlayerForm::GotoNextSlide() {
  if (!Slides) return;
  // With Once, leaving the last slide, or an empty show, closes the window instead of coming round
  // again.
  if (Settings.Once && (Slides->Count() == 0 || Slides->CurrentIndex == Slides->Count() - 1)) {
    // Played once: the last slide has ended (or there is none).
    StopAndClose();
    return;
  }
  Slides->NextSlide();
  if (TSlide* Slide = Slides->CurrentSlide()) Slide->ResetPlayState();
  // With Tag 1, SlideTimer steps the new slide while DiashowTimer waits.
  SlideTimer.Tag = 1;
}

void TKivoSlideShowPlayerForm::GotoPreviousSlide() {
  if (!Slides) return;
  Slides->PreviousSlide();
  if (TSlide* Slide = Slides->CurrentSlide()) Slide->ResetPlayState();
  SlideTimer.Tag = 1;
}

bool TKivoSlideShowPlayerForm::StopCurrentObjectReporting() {
  TSlide* Slide = Slides ? Slides->CurrentSlide() : nullptr;
  if (!Slide) return true;
  return Slide->StopCurrentObjectReporting(
      [](const std::string& Text) { platform::Application::Instance().ShowError(Text); });
}

void TKivoSlideShowPlayerForm::StopAndClose() {
  // The window closes also when the object cannot be stopped: the error is
  // shown, but the user is never kept in the show.
  StopCurrentObjectReporting();
  Close();
}

void TKivoSlideShowPlayerForm::DiashowTimerTimer() {
  platform::StartupMarkOnce("first show tick");
  if (SlideTimer.Tag == 0) GotoNextSlide();
}

void TKivoSlideShowPlayerForm::SlideTimerTimer() {
  // Runs only while a slide is being stepped.
  if (SlideTimer.Tag != 1) return;
  TSlide* Slide = Slides ? Slides->CurrentSlide() : nullptr;
  // With no current slide, control goes back to DiashowTimer.
  if (!Slide) {
    SlideTimer.Tag = 0;
    return;
  }
  // Pausing keeps Tag 1, so on resume the slide goes on from where it was.
  if (Paused) return;
  // A false step return puts Tag back to 0, and the next show tick moves on.
  if (!StepSlide(*Slide)) SlideTimer.Tag = 0;
  platform::StartupMarkOnce("first slide step done");
  PlanDecodeAhead();
}

void TKivoSlideShowPlayerForm::PlanDecodeAhead() {
  if (!Settings.DecodeAhead || !Slides || Slides->Count() <= 0) return;
  TSlide* Slide = Slides->CurrentSlide();
  // While a slide is being stepped, its remaining objects are planned too.
  const bool Running = SlideTimer.Tag == 1 && Slide;
  const TRect Stage = PaintBox_.GetClientRect();
  const std::array<std::int64_t, 6> Position{
      Slides->CurrentIndex, Slide ? Slide->CurrentIndex : -1, Slide && Slide->PendingBackground, Running, Stage.Width(),
      Stage.Height()};
  // The plan depends only on these six values, so ticks that leave them unchanged do not plan
  // again.
  if (PlannedAt_ == Position) return;
  PlannedAt_ = Position;

  std::vector<platform::WorkAhead::Job> Jobs;
  // Adds jobs for From's objects from index First onwards while the MaxItems limit allows; only
  // pictures and videos give jobs.
  auto Consider = [&](const TSlide& From, std::int32_t First) {
    for (std::int32_t Index = std::max(First, 0);
         Index < From.Objects.Count() && Jobs.size() < platform::DecodeAheadLimits.MaxItems; ++Index) {
      const TDavazozavPlugin* Object = From.Objects.Objects(Index);
      std::optional<platform::WorkAhead::Job> Job;
      if (const auto* Picture = dynamic_cast<const TPVPPicture*>(Object)) Job = Picture->AheadJob(Stage);
      else if (const auto* Video = dynamic_cast<const TPVPVideo*>(Object)) Job = Video->AheadJob(Stage);
      // The same picture or video again (a one-slide show coming round) is one job.
      if (Job && std::none_of(Jobs.begin(), Jobs.end(), [&](const auto& J) { return J.Key == Job->Key; }))
        Jobs.push_back(std::move(*Job));
    }
  };
  // The objects still to come on this slide (the current one is stepped
  // already, unless the background is still pending before it).
  if (Running) Consider(*Slide, Slide->PendingBackground ? Slide->CurrentIndex : Slide->CurrentIndex + 1);
  // Then the slide the show moves to next, unless the show ends there.
  const std::int32_t Last = Slides->Count() - 1;
  // After the last slide the show comes round to slide 0, unless Once ends it there.
  if (!(Settings.Once && Slides->CurrentIndex >= Last)) {
    const std::int32_t Next = Slides->CurrentIndex >= Last ? 0 : Slides->CurrentIndex + 1;
    Consider(*Slides->Slides[static_cast<std::size_t>(Next)], 0);
  }
  // Handed over as one list, nearest first: this slide's remaining objects, then the next slide's.
  DecodeAhead_.Want(std::move(Jobs));
}

void TKivoSlideShowPlayerForm::DropDecodeAhead() {
  // Forgetting the last position makes the next PlanDecodeAhead plan again, even at the same
  // place.
  PlannedAt_.reset();
  DecodeAhead_.DropAll();
}

bool TKivoSlideShowPlayerForm::StepSlide(TSlide& Slide) {
  // Errors passed to the callback are shown through the application.
  return Slide.StepCountingFailuresAsDone(
      [](const std::string& Text) { platform::Application::Instance().ShowError(Text); });
}

void TKivoSlideShowPlayerForm::MouseCaptureTimerTimer() {
  const std::uint32_t Now = GetTickCount();
  // Tick 0 and position (-1, -1) mean nothing has been seen yet, so the first run takes the
  // current values.
  if (LastActivityTick == 0) LastActivityTick = Now;
  const TPoint P = platform::GetCursorPos();
  if (LastMousePos.X == -1 && LastMousePos.Y == -1) LastMousePos = P;
  const std::int32_t DX = P.X - LastMousePos.X, DY = P.Y - LastMousePos.Y;
  // Movement of more than MovementThreshold on either axis counts as activity. The bars and cursor
  // come back, and the idle time starts over.
  if (DX > MovementThreshold || DX < -MovementThreshold || DY > MovementThreshold || DY < -MovementThreshold) {
    platform::OutputDebugString(std::to_string(P.X) + " = " + std::to_string(LastMousePos.X));
    platform::OutputDebugString(std::to_string(P.Y) + " = " + std::to_string(LastMousePos.Y));
    if (!NavigationPanel.Visible()) NavigationPanel.Show();
    if (!ExitBtnPanel.Visible()) ExitBtnPanel.Show();
    if (!CursorVisible) {
      platform::ShowCursor(true);
      CursorVisible = true;
    }
    LastMousePos = P;
    LastActivityTick = Now;
    return;
  }
  // The unsigned difference stays right across a wrap of the tick counter.
  if (static_cast<std::uint32_t>(Now - LastActivityTick) < IdleMilliseconds) return;
  // Restarted even when the checks below hide nothing, so the next try comes a full idle period
  // later.
  LastActivityTick = Now;
  const TPoint InSurface = PaintBox_.ScreenToClient(P);
  const bool OverStage = Contains(PaintBox_.BoundsRect(), InSurface) &&
                         !Contains(ExitBtnPanel.BoundsRect(), InSurface) &&
                         !Contains(NavigationPanel.BoundsRect(), InSurface);
  // Hides only when the cursor is over the stage and not over a bar, the window has focus and the
  // cursor is still shown.
  if (!OverStage || !WindowHasFocus() || !CursorVisible) return;
  LastMousePos = P;
  platform::ShowCursor(false);
  CursorVisible = false;
  NavigationPanel.Hide();
  ExitBtnPanel.Hide();
  // The areas the bars covered are repainted now, not at the next step.
  InvalidateArea(NavigationPanel.BoundsRect());
  InvalidateArea(ExitBtnPanel.BoundsRect());
  FlushSurface();
}

void TKivoSlideShowPlayerForm::StopBtnClick() {
  TSlide* Slide = Slides ? Slides->CurrentSlide() : nullptr;
  // The toggle shows the pause state, also after a click that changed
  // nothing or whose pause or resume raised (the error then goes on to the
  // application's report with the state unchanged).
  struct ShowState {
    TKivoSlideShowPlayerForm& Form;
    ~ShowState() { Form.StopBtn.SetDown(Form.Paused); }
  } Showing{*this};
  if (!Slide) return;
  if (!Paused) {
    // Paused changes only after the call has returned, so a call that raises leaves the state as
    // it was.
    Slide->PauseCurrentObject();
    Paused = true;
    SlideTimer.SetInterval(PausedSlideInterval);
  } else {
    Slide->ResumeCurrentObject();
    Paused = false;
    SlideTimer.SetInterval(SlideInterval);
  }
}

void TKivoSlideShowPlayerForm::NextBtnClick() {
  TSlide* Slide = Slides ? Slides->CurrentSlide() : nullptr;
  // When the slide has no next object to go to, the whole slide moves on.
  if (Slide && !Slide->RequestNextObject()) SlideNextBtnClick();
}

void TKivoSlideShowPlayerForm::BackBtnClick() {
  // Going back leaves whatever was decoded ahead without use.
  DropDecodeAhead();
  TSlide* Slide = Slides ? Slides->CurrentSlide() : nullptr;
  if (Slide && !Slide->RequestPreviousObject()) SlideBackBtnClick();
}

void TKivoSlideShowPlayerForm::SlideNextBtnClick() {
  // Forward is where the decode-ahead looks: the next slide's first
  // pictures stay prepared; the rest goes at the next planning.
  StopCurrentObjectReporting();
  GotoNextSlide();
}

void TKivoSlideShowPlayerForm::SlideBackBtnClick() {
  DropDecodeAhead();
  StopCurrentObjectReporting();
  GotoPreviousSlide();
}

void TKivoSlideShowPlayerForm::FormKeyUp(std::uint16_t& Key, platform::ShiftState Shift) {
  // The key-up of a navigation key ends its repeat check and reaches nothing else.
  if (ConsumedKeys_.erase(Key)) return;
  // Esc closes the window on key-up, and that key-up still goes to the slides.
  if (Key == EscapeKey) StopAndClose();
  if (Slides) Slides->KeyUp(this, Key, Shift);
}

bool TKivoSlideShowPlayerForm::CurrentObjectWaitsForKey() const {
  TSlide* Slide = Slides ? Slides->CurrentSlide() : nullptr;
  const TDavazozavPlugin* Object = Slide ? Slide->CurrentObject() : nullptr;
  // True only while the object has had neither a key nor a click.
  return Object && Object->TimingMode == 1 && !Object->KeyPressed && !Object->MouseClicked;
}

bool TKivoSlideShowPlayerForm::NavigationKeyDown(std::uint16_t Key, platform::ShiftState Shift) {
  ConsumedChar_ = 0;
  // In kiosk mode, and for any key with Ctrl or Alt held, every key is left to the slides.
  if (Settings.Kiosk || (Shift & (platform::CtrlKey | platform::AltKey))) return false;
  namespace vk = platform::vk;
  // A held key repeats its key-down: moving on repeats, toggling and ending
  // do not.
  const bool Repeat = ConsumedKeys_.count(Key) > 0;
  char Typed = 0;
  switch (Key) {
    case vk::Right:
    case vk::Space:
    case vk::Return:
    case vk::Next:
      // An object waiting for a key gets it, as it always has, and then
      // ends once its work is done.
      if (CurrentObjectWaitsForKey()) return false;
      // The character each key types, in the lower case that OnKeyPress compares against; Right
      // and Next type none.
      Typed = Key == vk::Space ? ' ' : Key == vk::Return ? '\r' : 0;
      NextBtn.Click();
      break;
    case vk::Left:
    case vk::Back:
    case vk::Prior:
      Typed = Key == vk::Back ? '\b' : 0;
      BackBtn.Click();
      break;
    case vk::Down:
    case 'N':
      Typed = Key == 'N' ? 'n' : 0;
      SlideNextBtn.Click();
      break;
    case vk::Up: SlideBackBtn.Click(); break;
    case vk::Pause:
    case 'S':
      Typed = Key == 'S' ? 's' : 0;
      if (!Repeat) StopBtn.Click();
      break;
    case 'Q':
      Typed = 'q';
      if (!Repeat) StopAndClose();
      break;
    default: return false;
  }
  // Recorded so that the key-up and the typed character are swallowed too.
  ConsumedKeys_.insert(Key);
  ConsumedChar_ = Typed;
  return true;
}

bool TKivoSlideShowPlayerForm::EndsTheShow(const platform::InputEvent& Event) const {
  using Kind = platform::InputEvent::Kind;
  // Esc ends the show on key-up even in kiosk mode, as FormKeyUp does. Q ends it on key-down only
  // outside kiosk mode and without Ctrl or Alt, as in NavigationKeyDown.
  if (Event.Type == Kind::KeyUp && Event.Key == EscapeKey) return true;
  return !Settings.Kiosk && Event.Type == Kind::KeyDown && Event.Key == 'Q' &&
         !(Event.Shift & (platform::CtrlKey | platform::AltKey));
}

void TKivoSlideShowPlayerForm::PaintBoxResize() {
  // Centres the navigation bar under the stage rather than the window.
  NavigationPanel.SetLeft(PaintBox_.Left() + (PaintBox_.Width() - NavigationToolBar.Width()) / 2);
}

void TKivoSlideShowPlayerForm::FormResize() {
  // Prepared at the old stage size: of no use at the new one.
  DropDecodeAhead();
  LayoutStage();
  // Comes after LayoutStage because the scale follows the new stage height. PaintBoxResize comes
  // last because it uses the toolbar width that ApplyBarScale set.
  ApplyBarScale(BarScaleFor(PaintBox_.Height()));
  // Both bars stay on the window's bottom, and the exit bar also follows the stage's left edge.
  NavigationPanel.SetTop(Height() - NavigationPanel.Height());
  ExitBtnPanel.SetBounds(PaintBox_.Left(), Height() - ExitBtnPanel.Height(), ExitBtnPanel.Width(),
                         ExitBtnPanel.Height());
  PaintBoxResize();
}
