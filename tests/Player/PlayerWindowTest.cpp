// The player window end to end on the offscreen display: the show's timers,
// navigation, pause, the pointer watch, Esc, layout and the error rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "Chore/PlayerHost.h"
#include "tests/Player/PlayerTestSupport.h"

namespace playertest {
namespace {

// Two slides, each holding one object that never finishes, so only the buttons move the show. The
// next at 550 leaves the last object of slide 0 for slide 1, and the next at 1050 leaves slide 1
// for slide 0, so the window ends on index 0.
TEST(PlayerWindow, NextOnTheLastObjectStartsTheNextSlideAtOnceAndWraps) {
  TimedShow Show(Layout{{-1}, {-1}});
  OffscreenRun Run(640, 480);
  Run.Event("550:button:next");
  Run.Event("1050:button:next");
  Run.Play(Show.Slides, 1200, [&](TKivoSlideShowPlayerForm&) { EXPECT_EQ(Show.Slides.CurrentIndex, 0); });
  TimedObject& First = *Show.Objects[0][0];
  TimedObject& Second = *Show.Objects[1][0];
  // The current object is stopped in the same millisecond as the button event.
  EXPECT_EQ(First.First("Stop", 550), 550u);
  // Started by the next slide tick, not by the show tick at 600.
  EXPECT_LE(Second.First("Start"), 560u);
  // The 550 to 560 window allows one slide tick; the pause test shows that tick is 10 ms while the
  // show runs.
  EXPECT_GE(Second.First("Start"), 550u);
  // The last slide wraps to the first, which starts from its beginning.
  EXPECT_LE(First.First("Start", 1050), 1060u);
}

// Three slides of two never-finishing objects each, so only the next and back events change what
// runs.
TEST(PlayerWindow, BackGoesToThePreviousObjectThenFromTheFirstObjectToThePreviousSlide) {
  TimedShow Show(Layout{{-1, -1}, {-1, -1}, {-1, -1}});
  OffscreenRun Run(640, 480);
  Run.Event("300:button:next");  // object 1 of slide 0
  Run.Event("500:button:back");  // object 0 of slide 0 again
  Run.Event("700:button:back");  // the first object: the previous slide, the last one
  Run.Play(Show.Slides, 800, [&](TKivoSlideShowPlayerForm&) { EXPECT_EQ(Show.Slides.CurrentIndex, 2); });
  EXPECT_LE(Show.Objects[0][1]->First("Start"), 310u);
  EXPECT_LE(Show.Objects[0][0]->First("Start", 500), 510u);
  EXPECT_LE(Show.Objects[2][0]->First("Start", 700), 710u);
  // Back from the first object lands on the previous slide's first object, not its last. Going
  // back from slide 0 reaches slide 2, so slide 1 is never entered.
  EXPECT_EQ(Show.Objects[2][1]->Count("Start"), 0u);
  EXPECT_EQ(Show.Objects[1][0]->Count("Start"), 0u);
}

TEST(PlayerWindow, PauseAndResumeReachTheObjectOnceAndSetTheSlideTickInterval) {
  TimedShow Show(Layout{{-1}});
  OffscreenRun Run(640, 480);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> Intervals;  // (tick, interval)
  // Samples every 50 ms, pairing the virtual time with the slide timer's interval.
  Run.Every(50, [&](TKivoSlideShowPlayerForm& W) { Intervals.emplace_back(GetTickCount(), W.SlideTimer.Interval()); });
  bool DownWhilePaused = false;
  // This fires at 700, inside the pause from 300 to 1400, so DownWhilePaused records the button
  // state while paused.
  Run.Every(700, [&](TKivoSlideShowPlayerForm& W) {
    if (W.Paused) DownWhilePaused = W.StopBtn.Down();
  });
  Run.Event("300:button:stop");
  Run.Event("1400:button:stop");
  // At 1600, after the second stop press, both the pause flag and the button must be back up.
  Run.Play(Show.Slides, 1600, [&](TKivoSlideShowPlayerForm& W) {
    EXPECT_FALSE(W.Paused);
    EXPECT_FALSE(W.StopBtn.Down());
  });
  TimedObject& Obj = *Show.Objects[0][0];
  EXPECT_EQ(Obj.Count("Pause"), 1u);
  EXPECT_EQ(Obj.Count("Resume"), 1u);
  EXPECT_TRUE(DownWhilePaused);
  std::vector<std::uint32_t> After;
  // Ticks of exactly 300 or 1400 are allowed because the button event and a step can share that
  // millisecond.
  for (std::uint32_t T : Obj.Ticks("Step")) {
    EXPECT_FALSE(T > 300 && T < 1400) << "stepped at " << T << " while paused";
    if (T > 1400) After.push_back(T);
  }
  // From 1400 to 1600 at 10 ms there are about 20 steps. At least 10 are required, each exactly
  // one interval after the one before.
  ASSERT_GE(After.size(), 10u);
  for (std::size_t I = 1; I < After.size(); ++I) EXPECT_EQ(After[I] - After[I - 1], 10u);
  // Samples taken exactly at 300 or 1400 are skipped, since the interval may switch before or
  // after the probe in that tick.
  for (auto [Tick, Interval] : Intervals) {
    if (Tick > 300 && Tick < 1400) {
      EXPECT_EQ(Interval, 500u) << "at " << Tick;
    } else if (Tick < 300 || Tick > 1400) {
      EXPECT_EQ(Interval, 10u) << "at " << Tick;
    }
  }
}

// With no slides the stop button has nothing to pause, so the window keeps its running state and
// its 10 ms interval.
TEST(PlayerWindow, PauseWithoutASlideChangesNothing) {
  TSlides Empty;
  OffscreenRun Run(320, 200);
  Run.Event("5:button:stop");
  Run.Play(Empty, 50, [&](TKivoSlideShowPlayerForm& W) {
    EXPECT_FALSE(W.Paused);
    EXPECT_FALSE(W.StopBtn.Down());
    EXPECT_EQ(W.SlideTimer.Interval(), 10u);
  });
}

// Sets an environment variable for one scope and restores the earlier value, or removes the
// variable, when it goes. A null Value removes the variable instead of setting it.
class EnvironmentValue {
public:
  EnvironmentValue(const char* Name, const char* Value) : Name_(Name) {
    // The old value is copied at once because the string getenv returns may change with later
    // setenv calls.
    if (const char* Old = std::getenv(Name)) Old_ = Old, HadOld_ = true;
    if (Value) ::setenv(Name, Value, 1);
    else ::unsetenv(Name);
  }
  // If the variable was absent before the object was built, it is removed again here.
  ~EnvironmentValue() {
    if (HadOld_) ::setenv(Name_.c_str(), Old_.c_str(), 1);
    else ::unsetenv(Name_.c_str());
  }

private:
  std::string Name_, Old_;
  bool HadOld_ = false;
};

TEST(PlayerWindow, PointerMovedByMoreThanFourPixelsShowsTheBarAndThePointer) {
  struct Case {
    int Distance;
    bool Reacts;
  };
  // Four pixels is the largest move that must be ignored, and five the smallest that must react.
  for (const Case C : {Case{4, false}, Case{5, true}}) {
    SCOPED_TRACE(C.Distance);
    // Created inside the loop, so the variable is restored at the end of each case.
    EnvironmentValue Trace("LMOPLAYER_DEBUG", "1");
    TSlides Empty;
    OffscreenRun Run(640, 480);
    Run.Event("50:mouse-move:100,100");
    // After 3 s of rest over the stage the pointer is hidden; then it moves.
    Run.Event("3500:mouse-move:" + std::to_string(100 + C.Distance) + ",100");
    bool HiddenBefore = false;
    // The 3450 probe fires once before the 3500 move; its next firing would fall after the 3650
    // limit.
    Run.Every(3450, [&](TKivoSlideShowPlayerForm& W) { HiddenBefore = !W.CursorVisible; });
    ::testing::internal::CaptureStderr();
    // The limit is 150 ms after the move, far short of the 3 s rest that would hide the bar again.
    Run.Play(Empty, 3650, [&](TKivoSlideShowPlayerForm& W) {
      EXPECT_EQ(W.NavigationPanel.Visible(), C.Reacts);
      EXPECT_EQ(W.ExitBtnPanel.Visible(), C.Reacts);
      EXPECT_EQ(W.CursorVisible, C.Reacts);
      EXPECT_EQ(Run.Screen->CursorVisible(), C.Reacts);
    });
    // The capture spans the whole run. With the debug variable set, the window writes exactly the
    // two expected lines only when the move reacts.
    const std::string Err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(HiddenBefore);
    // The window gives the pointer back when it goes.
    EXPECT_TRUE(Run.Screen->CursorVisible());
    EXPECT_EQ(Err, C.Reacts ? "105 = 100\n100 = 100\n" : "");
  }
}

// The pointer moves twice and then rests from 150. The limit of 10000 leaves well over 3 s of
// rest, so each case shows whether resting there hides anything.
TEST(PlayerWindow, RestingHidesBarAndPointerOnlyOverTheStageWithTheFocus) {
  struct Case {
    const char* Name;
    const char* RestAt;
    bool LoseFocus;
    bool Hides;
  };
  // 640 x 480: the navigation bar covers x 205..436, y 423..479; the exit
  // button's panel x 0..47, y 423..479.
  for (const Case C : {Case{"stage", "300,200", false, true}, Case{"navigation bar", "320,450", false, false},
                       Case{"exit button", "20,450", false, false}, Case{"focus lost", "300,200", true, false}}) {
    SCOPED_TRACE(C.Name);
    TSlides Empty;
    OffscreenRun Run(640, 480);
    Run.Event("50:mouse-move:100,100");
    Run.Event(std::string("150:mouse-move:") + C.RestAt);
    // Focus is lost at 300, after the move and long before the 3 s rest ends.
    if (C.LoseFocus) Run.Event("300:focus-out");
    bool ShownAfterMove = false;
    // Only the sample at exactly 250 counts: 100 ms after the second move, every case must show
    // the bar.
    Run.Every(250, [&](TKivoSlideShowPlayerForm& W) {
      if (GetTickCount() == 250) ShownAfterMove = W.NavigationPanel.Visible();
    });
    // The final state shows the bar and pointer hidden only for the stage with focus.
    Run.Play(Empty, 10000, [&](TKivoSlideShowPlayerForm& W) {
      EXPECT_EQ(W.NavigationPanel.Visible(), !C.Hides);
      EXPECT_EQ(W.ExitBtnPanel.Visible(), !C.Hides);
      EXPECT_EQ(W.CursorVisible, !C.Hides);
      EXPECT_EQ(Run.Screen->CursorVisible(), !C.Hides);
    });
    EXPECT_TRUE(ShownAfterMove);
  }
}

TEST(PlayerWindow, EscClosesOnReleaseAndStopsTheCurrentObject) {
  TimedShow Show(Layout{{-1}});
  OffscreenRun Run(320, 200);
  Run.Event("300:key-down:27");
  Run.Event("1000:key-up:27");
  Run.Play(Show.Slides, 5000);
  // EndTime is read when Window.Play returns. It equals the key-up time, not the 5000 limit, so
  // the key-down at 300 alone did not close.
  EXPECT_EQ(Run.EndTime, 1000u);
  TimedObject& Obj = *Show.Objects[0][0];
  // The object is stopped in the same millisecond as the Esc release.
  EXPECT_EQ(Obj.First("Stop", 1000), 1000u);
  EXPECT_TRUE(Obj.KeyPressed);  // the key-down went to the object
}

TEST(PlayerWindow, ExitButtonClosesTheShow) {
  TimedShow Show(Layout{{-1}});
  OffscreenRun Run(320, 200);
  Run.Event("400:button:exit");
  Run.Play(Show.Slides, 5000);
  EXPECT_EQ(Run.EndTime, 400u);
  EXPECT_EQ(Show.Objects[0][0]->First("Stop", 400), 400u);
}

TEST(PlayerWindow, NavigationBarIsCentredAtTheBottomForEveryScreenSize) {
  struct Case {
    std::int32_t Width, Height, Left;
  };
  // The expected Left values fit (Width − 230) / 2 with integer division toward zero. For example,
  // 1000 gives 385, 200 gives −15, and 229 gives −1 / 2 = 0.
  for (const Case C : {Case{1000, 700, 385}, Case{1024, 768, 397}, Case{200, 100, -15}, Case{229, 100, 0}}) {
    SCOPED_TRACE(C.Width);
    TSlides Empty;
    OffscreenRun Run(C.Width, C.Height);
    Run.Play(Empty, 20, [&](TKivoSlideShowPlayerForm& W) {
      EXPECT_EQ(W.NavigationPanel.Left(), C.Left);
      EXPECT_EQ(W.NavigationPanel.Top(), C.Height - 57);
      EXPECT_EQ(W.ExitBtnPanel.BoundsRect(), (TRect{0, C.Height - 57, 48, C.Height}));
      EXPECT_EQ(W.Surface().GetClientRect(), (TRect{0, 0, C.Width, C.Height}));
      EXPECT_EQ(W.Surface().Buffer().Width(), C.Width);
    });
  }
}

// A slide object whose Step or Stop raises every time.
class FailingObject : public TimedObject {
  LMO_PLUGIN(FailingObject, TimedObject)
public:
  // FailStop is cleared before Finish, so any Stop reached from the destructor cannot throw out of
  // it.
  ~FailingObject() override {
    FailStop = false;
    Finish();
  }
  bool FailStep = false;
  bool FailStop = false;
  // Starting_ marks the Stop calls made from within Start, which must not raise.
  void Start(PlayerWindow* Form) override {
    Starting_ = true;
    TimedObject::Start(Form);
    Starting_ = false;
  }
  void Step() override {
    TimedObject::Step();
    if (FailStep) throw std::runtime_error("Schrittfehler");
  }
  // The base Stop notes the call first, so the tick is recorded even when this one throws.
  void Stop() override {
    TimedObject::Stop();
    if (FailStop && !Starting_) throw std::runtime_error("Stoppfehler");
  }

private:
  bool Starting_ = false;
};

TEST(PlayerWindow, AFailingObjectIsReportedOnceAndTheShowMovesOn) {
  struct Case {
    bool FailStep, FailStop;
    const char* Message;
  };
  for (const Case C : {Case{true, false, "Schrittfehler"}, Case{false, true, "Stoppfehler"}}) {
    SCOPED_TRACE(C.Message);
    TSlides Slides;
    auto Slide = std::make_unique<TSlide>();
    auto Bad = std::make_unique<FailingObject>();
    Bad->Duration = 200;
    Bad->StepsToFinish = 1;
    Bad->FailStep = C.FailStep;
    Bad->FailStop = C.FailStop;
    auto Next = std::make_unique<TimedObject>();
    TimedObject* After = Next.get();
    Slide->Objects.AddObject(std::move(Bad));
    Slide->Objects.AddObject(std::move(Next));
    Slides.AddSlide(std::move(Slide), nullptr);
    OffscreenRun Run(320, 200);
    ::testing::internal::CaptureStderr();
    Run.Play(Slides, 1000);
    const std::string Err = ::testing::internal::GetCapturedStderr();
    std::size_t Count = 0;
    // Each match restarts the search one character later, so every occurrence of the message is
    // counted.
    for (std::size_t At = Err.find(C.Message); At != std::string::npos; At = Err.find(C.Message, At + 1)) ++Count;
    EXPECT_EQ(Count, 1u) << Err;
    // Object 0 started at 100 with 200 ms: the next one follows soon after.
    EXPECT_GE(After->First("Start"), 300u);
    // The next object must start within 30 ms after 300: the failure neither stalls the show nor
    // repeats.
    EXPECT_LE(After->First("Start"), 330u);
  }
}

}  // namespace
}  // namespace playertest

namespace playertest {
namespace {

// Notes whether the window still existed when it was stopped.
class WindowWatchingObject : public TimedObject {
  LMO_PLUGIN(WindowWatchingObject, TimedObject)
public:
  ~WindowWatchingObject() override { Finish(); }
  // PlayerForm is checked first; a stop on an object without a form leaves the flag unchanged.
  void Stop() override {
    if (PlayerForm) StoppedWithWindow = PlayerForm == KivoSlideShowPlayerForm;
    TimedObject::Stop();
  }
  bool StoppedWithWindow = false;
};

// ShowPlayerWindow hosts the window itself, and the scripted platform close at 300 ends it.
// Afterwards the global pointer is null and the object has dropped its form.
TEST(PlayerWindow, APlatformCloseStopsTheCurrentObjectBeforeTheWindowGoes) {
  TSlides Slides;
  auto Slide = std::make_unique<TSlide>();
  auto Obj = std::make_unique<WindowWatchingObject>();
  WindowWatchingObject* Watched = Obj.get();
  Slide->Objects.AddObject(std::move(Obj));
  Slides.AddSlide(std::move(Slide), nullptr);
  OffscreenRun Run(320, 200);
  Run.Event("300:close");
  ShowPlayerWindow(Slides);
  EXPECT_EQ(KivoSlideShowPlayerForm, nullptr);
  EXPECT_TRUE(Watched->StoppedWithWindow);
  EXPECT_EQ(Watched->PlayerForm, nullptr);
  EXPECT_EQ(Watched->First("Stop", 300), 300u);
}

}  // namespace
}  // namespace playertest

namespace playertest {
namespace {

// One slide: a FailingObject whose Stop raises, then a plain object; a
// second slide with one plain object.
struct StopFailsShow {
  TSlides Slides;
  FailingObject* Bad = nullptr;
  TimedObject* SecondSlide = nullptr;
  // The destructor body runs before Slides is destroyed, so the bad object's Stop no longer raises
  // during destruction.
  ~StopFailsShow() { Bad->FailStop = false; }
  StopFailsShow() {
    auto Slide = std::make_unique<TSlide>();
    auto Obj = std::make_unique<FailingObject>();
    // Never finishes, so only the scripted event can move or close the show.
    Obj->StepsToFinish = -1;
    Obj->FailStop = true;
    Bad = Obj.get();
    Slide->Objects.AddObject(std::move(Obj));
    Slide->Objects.AddObject(std::make_unique<TimedObject>());
    Slides.AddSlide(std::move(Slide), nullptr);
    auto Other = std::make_unique<TSlide>();
    auto Plain = std::make_unique<TimedObject>();
    SecondSlide = Plain.get();
    Other->Objects.AddObject(std::move(Plain));
    Slides.AddSlide(std::move(Other), nullptr);
  }
};

TEST(PlayerWindow, EscExitAndSlideButtonsActEvenWhenTheObjectsStopRaises) {
  struct Case {
    const char* Event;
    bool Closes;
  };
  for (const Case C : {Case{"500:key-up:27", true}, Case{"500:button:exit", true}, Case{"500:button:slide-next", false},
                       Case{"500:button:slide-back", false}}) {
    SCOPED_TRACE(C.Event);
    StopFailsShow Show;
    OffscreenRun Run(320, 200);
    Run.Event(C.Event);
    // ShowPlayerWindow does not set a run limit the way Run.Play does, so it is set here.
    Run.Screen->SetRunLimit(2000);
    ::testing::internal::CaptureStderr();
    ShowPlayerWindow(Show.Slides);
    const std::string Err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(Err.find("Stoppfehler"), std::string::npos) << "the error is shown";
    if (C.Closes) {
      // A closing case must end at the event time, 500, not at the 2000 limit.
      EXPECT_EQ(Run.Clock.Elapsed(), 500u);
    } else {
      // With two slides, forward and back both reach the other one.
      EXPECT_GE(Show.SecondSlide->First("Start"), 500u);
      // The second slide must start within 20 ms after the event.
      EXPECT_LE(Show.SecondSlide->First("Start"), 520u);
    }
  }
}

TEST(PlayerWindow, AnObjectWhoseStepRaisedIsStoppedAtOnce) {
  TSlides Slides;
  auto Slide = std::make_unique<TSlide>();
  auto Obj = std::make_unique<FailingObject>();
  FailingObject* Bad = Obj.get();
  Obj->Duration = 1000;
  Obj->StepsToFinish = -1;
  Obj->FailStep = true;
  Slide->Objects.AddObject(std::move(Obj));
  Slides.AddSlide(std::move(Slide), nullptr);
  OffscreenRun Run(320, 200);
  ::testing::internal::CaptureStderr();
  Run.Play(Slides, 600);
  ::testing::internal::GetCapturedStderr();
  // Started and failed at the first slide tick; stopped in the same tick,
  // long before its 1000 ms would have ended it.
  // (Start itself stops first, so the Stop looked for is the one after the
  // failed Step.)
  const auto FailedStep = std::find_if(Bad->Calls.begin(), Bad->Calls.end(), [](auto& C) { return C.What == "Step"; });
  ASSERT_NE(FailedStep, Bad->Calls.end());
  // The search starts at the failed Step, skipping the Stop made inside Start.
  const auto StopAfter = std::find_if(FailedStep, Bad->Calls.end(), [](auto& C) { return C.What == "Stop"; });
  ASSERT_NE(StopAfter, Bad->Calls.end());
  EXPECT_EQ(StopAfter->Tick, FailedStep->Tick);
}

// An object whose Pause or Resume raises.
class FailingPauseObject : public TimedObject {
  LMO_PLUGIN(FailingPauseObject, TimedObject)
public:
  ~FailingPauseObject() override { Finish(); }
  // Only pausing raises; resuming keeps TimedObject's note-only behaviour.
  bool FailPause = true;
  void DoPause() override {
    if (FailPause) throw std::runtime_error("Pausenfehler");
  }
};

// When the object's pause raises, the window stays in its running state: not paused, button up,
// and the normal slide interval.
TEST(PlayerWindow, ThePauseButtonShowsThePauseStateWhenPauseRaised) {
  TSlides Slides;
  auto Slide = std::make_unique<TSlide>();
  Slide->Objects.AddObject(std::make_unique<FailingPauseObject>());
  Slides.AddSlide(std::move(Slide), nullptr);
  OffscreenRun Run(320, 200);
  Run.Event("300:button:stop");
  ::testing::internal::CaptureStderr();
  Run.Play(Slides, 600, [](TKivoSlideShowPlayerForm& W) {
    EXPECT_FALSE(W.Paused);
    EXPECT_FALSE(W.StopBtn.Down());
    EXPECT_EQ(W.SlideTimer.Interval(), TKivoSlideShowPlayerForm::SlideInterval);
  });
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Pausenfehler"), std::string::npos);
}

}  // namespace
}  // namespace playertest

namespace playertest {
namespace {

// An object that draws on every step.
class DrawingObject : public TimedObject {
  LMO_PLUGIN(DrawingObject, TimedObject)
public:
  ~DrawingObject() override { Finish(); }
  void Step() override {
    TimedObject::Step();
    if (!PlayerForm) return;
    // Shade_ changes on every step and only its low byte is used, under a fully opaque alpha, so
    // the drawn area differs from step to step.
    PlayerForm->PaintBox().Buffer().FillArea(0, 0, 10, 10, 0xFF000000u | (++Shade_ & 0xFF));
    PlayerForm->InvalidateAll();
  }

private:
  std::uint32_t Shade_ = 0;
};

// The display fails once while showing what an object drew: the error is
// reported, but the object is not blamed for it (it runs on, it is not
// finished or started again).
TEST(PlayerWindow, ADisplayErrorIsNotBlamedOnTheDrawingObject) {
  TSlides Slides;
  auto Slide = std::make_unique<TSlide>();
  auto Obj = std::make_unique<DrawingObject>();
  DrawingObject* Drawing = Obj.get();
  Slide->Objects.AddObject(std::move(Obj));
  Slides.AddSlide(std::move(Slide), nullptr);
  OffscreenRun Run(320, 200);
  bool Failed = false;
  // Throws once, on the first frame at or after 300 ms; later frames pass.
  Run.Screen->OnFrame = [&](const platform::Frame& F) {
    if (!Failed && F.Time >= 300) {
      Failed = true;
      throw std::runtime_error("Anzeigefehler");
    }
  };
  ::testing::internal::CaptureStderr();
  Run.Play(Slides, 800);
  const std::string Err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(Failed);
  EXPECT_NE(Err.find("Anzeigefehler"), std::string::npos) << Err;
  // A single Start shows the object was never restarted after the display error, and a late Step
  // shows it kept running.
  EXPECT_EQ(Drawing->Count("Start"), 1u);
  EXPECT_GT(Drawing->Ticks("Step").back(), 700u) << "stepped on after the display error";
}

}  // namespace
}  // namespace playertest
