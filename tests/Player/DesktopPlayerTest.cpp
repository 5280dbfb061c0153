// The player window as desktop software on the offscreen display: the
// navigation keys, the rule for objects waiting for a key, Esc and Q in the
// middle of a long step, --once, --start, --aspect, --kiosk and the bar's
// scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/Core/Clock.h"
#include "tests/Player/PlayerTestSupport.h"

namespace playertest {
namespace {

// The index of the current object of the current slide; -1 for none.
int CurrentObjectIndex(TimedShow& Show) {
  const TSlide* Slide = Show.Slides.CurrentSlide();
  if (!Slide) return -1;
  const auto& Objects = Show.Objects[static_cast<std::size_t>(Show.Slides.CurrentIndex)];
  for (std::size_t I = 0; I < Objects.size(); ++I)
    if (Objects[I] == Slide->CurrentObject()) return static_cast<int>(I);
  return -1;
}

TEST(DesktopPlayer, EachNavigationKeyActsAsItsButtonAndIsConsumed) {
  struct Case {
    const char* Name;
    std::uint16_t Key;
    int Slide, Object;  // where the show is afterwards
    bool Paused, Ended;
  };
  // Every case starts at object 1 of slide 0 (of three slides of three
  // objects that never end by themselves).
  const Case Cases[] = {
      {"Right", 0x27, 0, 2, false, false}, {"Space", 0x20, 0, 2, false, false}, {"Enter", 0x0D, 0, 2, false, false},
      {"PgDn", 0x22, 0, 2, false, false},  {"Left", 0x25, 0, 0, false, false},  {"Backspace", 0x08, 0, 0, false, false},
      {"PgUp", 0x21, 0, 0, false, false},  {"Down", 0x28, 1, 0, false, false},  {"N", 'N', 1, 0, false, false},
      {"Up", 0x26, 2, 0, false, false},    {"Pause", 0x13, 0, 1, true, false},  {"S", 'S', 0, 1, true, false},
      {"Q", 'Q', 0, 1, false, true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TimedShow Show(Layout{{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}});
    OffscreenRun Run(640, 480);
    Run.Event("200:button:next");
    Run.Event("300:key-down:" + std::to_string(C.Key));
    Run.Event("320:key-up:" + std::to_string(C.Key));
    bool Paused = false;
    Run.Play(Show.Slides, 600, [&](TKivoSlideShowPlayerForm& W) { Paused = W.Paused; });
    EXPECT_EQ(Run.EndTime, C.Ended ? 300u : 600u);
    if (!C.Ended) {
      EXPECT_EQ(Show.Slides.CurrentIndex, C.Slide);
      EXPECT_EQ(CurrentObjectIndex(Show), C.Object);
    }
    EXPECT_EQ(Paused, C.Paused);
    // Consumed: the object that was current never saw the key, pressed or
    // released.
    EXPECT_FALSE(Show.Objects[0][1]->KeyPressed);
    EXPECT_EQ(Show.Objects[0][1]->Count("KeyUp"), 0u);
  }
}

TEST(DesktopPlayer, AHeldKeyMovesOnAgainButPausesOnlyOnce) {
  TimedShow Show(Layout{{-1, -1, -1, -1}});
  OffscreenRun Run(640, 480);
  for (const char* At : {"300", "330", "360"}) Run.Event(std::string(At) + ":key-down:34");  // PgDn repeating
  Run.Event("380:key-up:34");
  for (const char* At : {"400", "430"}) Run.Event(std::string(At) + ":key-down:83");  // S repeating
  Run.Event("450:key-up:83");
  bool Paused = false;
  Run.Play(Show.Slides, 600, [&](TKivoSlideShowPlayerForm& W) { Paused = W.Paused; });
  EXPECT_EQ(CurrentObjectIndex(Show), 3);
  EXPECT_TRUE(Paused);
}

TEST(DesktopPlayer, ForwardKeysGoToAnObjectWaitingForAKeyOtherNavigationKeysDoNot) {
  // Object 0 waits for a key (timing mode 1) and its work takes until a
  // second key: the first Space is its key, not "next object".
  TimedShow Show(Layout{{-1, -1}, {-1}});
  TimedObject& Waiting = *Show.Objects[0][0];
  Waiting.TimingMode = 1;
  OffscreenRun Run(640, 480);
  Run.Event("300:key-down:32");
  Run.Event("310:key-up:32");
  int AfterFirst = -2;
  Run.Every(400, [&](TKivoSlideShowPlayerForm&) {
    if (AfterFirst == -2) AfterFirst = CurrentObjectIndex(Show);
  });
  Run.Event("500:key-down:32");  // no longer waiting: next object
  Run.Event("510:key-up:32");
  Run.Play(Show.Slides, 600);
  EXPECT_EQ(AfterFirst, 0);
  EXPECT_TRUE(Waiting.KeyPressed);
  EXPECT_EQ(Show.Slides.CurrentIndex, 0);
  EXPECT_EQ(CurrentObjectIndex(Show), 1);

  // A waiting object whose work is done finishes by the key; N still moves
  // to the next slide without giving it the key.
  TimedShow Other(Layout{{1, -1}, {-1}});
  Other.Objects[0][0]->TimingMode = 1;
  OffscreenRun Second(640, 480);
  Second.Event("300:key-down:78");
  Second.Event("310:key-up:78");
  Second.Play(Other.Slides, 400);
  EXPECT_FALSE(Other.Objects[0][0]->KeyPressed);
  EXPECT_EQ(Other.Slides.CurrentIndex, 1);
}

// A slide object whose first step runs for six seconds, sleeping between its
// frames as a transition does.
class LongStepObject : public TimedObject {
  LMO_PLUGIN(LongStepObject, TimedObject)
public:
  ~LongStepObject() override { Finish(); }
  void Step() override {
    TimedObject::Step();
    for (int Frame = 0; Frame < 300 && !Done_; ++Frame) {
      ::Sleep(20);
      ++Frames;
    }
    Done_ = true;
  }
  int Frames = 0;

private:
  bool Done_ = false;
};

TEST(DesktopPlayer, EscAndQEndTheShowInTheMiddleOfALongStep) {
  struct Case {
    const char* Name;
    std::vector<std::string> Events;
    std::uint64_t EndsBy;
  };
  for (const Case& C : {Case{"Esc released", {"1000:key-down:27", "1050:key-up:27"}, 1150},
                        Case{"Q pressed", {"1000:key-down:81"}, 1100},
                        Case{"other keys wait", {"1000:key-down:39", "1010:key-up:39"}, 7000}}) {
    SCOPED_TRACE(C.Name);
    TSlides Slides;
    auto Slide = std::make_unique<TSlide>();
    auto Long = std::make_unique<LongStepObject>();
    Long->TimingMode = 2;
    LongStepObject& Obj = *Long;
    Slide->Objects.AddObject(std::move(Long));
    Slides.AddSlide(std::move(Slide), nullptr);
    OffscreenRun Run(320, 200);
    for (const std::string& E : C.Events) Run.Event(E);
    Run.Play(Slides, 20000, [](TKivoSlideShowPlayerForm&) {});
    if (C.EndsBy < 7000) {
      EXPECT_LE(Run.EndTime, C.EndsBy);
      EXPECT_LT(Obj.Frames, 300);
      EXPECT_GE(Obj.Count("Stop"), 1u);
    } else {
      EXPECT_EQ(Obj.Frames, 300);  // the step ran to its end
    }
  }
}

TEST(DesktopPlayer, OnceEndsAfterTheLastSlideAndStartBeginsWithTheChosenSlide) {
  struct Case {
    bool Once;
    std::int32_t Start;
    std::vector<std::size_t> Started;  // slides in the order they started
  };
  for (const Case& C : {Case{true, 0, {0, 1, 2}}, Case{true, 2, {1, 2}}, Case{false, 3, {2, 0, 1, 2}}}) {
    SCOPED_TRACE(std::to_string(C.Once) + " " + std::to_string(C.Start));
    TimedShow Show(Layout{{100}, {100}, {100}});
    OffscreenRun Run(320, 200);
    Run.Settings.Once = C.Once;
    Run.Settings.StartSlide = C.Start;
    Run.Play(Show.Slides, 2000);
    std::vector<std::pair<std::uint32_t, std::size_t>> Starts;
    for (std::size_t S = 0; S < 3; ++S)
      for (std::uint32_t Tick : Show.Objects[S][0]->Ticks("Start")) Starts.emplace_back(Tick, S);
    std::sort(Starts.begin(), Starts.end());
    std::vector<std::size_t> Order;
    for (std::size_t I = 0; I < Starts.size() && I < C.Started.size(); ++I) Order.push_back(Starts[I].second);
    EXPECT_EQ(Order, C.Started);
    if (C.Once) {
      // Ended by itself soon after the last slide's object, which ran once.
      EXPECT_EQ(Starts.size(), C.Started.size());
      EXPECT_LT(Run.EndTime, Starts.back().first + 300u);
    } else {
      EXPECT_EQ(Run.EndTime, 2000u);
    }
  }
  // An empty presentation played once ends at once.
  TSlides Empty;
  OffscreenRun Run(320, 200);
  Run.Settings.Once = true;
  Run.Play(Empty, 5000);
  EXPECT_LE(Run.EndTime, 200u);
}

TEST(DesktopPlayer, AspectKeepsTheStageCentredWithBlackAroundIt) {
  struct Case {
    std::int32_t ScreenWidth, ScreenHeight, AspectWidth, AspectHeight;
    TRect Stage;
  };
  for (const Case& C : {Case{1600, 900, 4, 3, TRect{200, 0, 1400, 900}}, Case{800, 800, 16, 9, TRect{0, 175, 800, 625}},
                        Case{1600, 900, 0, 0, TRect{0, 0, 1600, 900}}}) {
    SCOPED_TRACE(std::to_string(C.AspectWidth) + ":" + std::to_string(C.AspectHeight));
    TSlides Empty;
    OffscreenRun Run(C.ScreenWidth, C.ScreenHeight);
    Run.Settings.AspectWidth = C.AspectWidth;
    Run.Settings.AspectHeight = C.AspectHeight;
    Run.Play(Empty, 300, [&](TKivoSlideShowPlayerForm& W) {
      EXPECT_EQ(W.Surface().BoundsRect(), C.Stage);
      EXPECT_EQ(W.Surface().Buffer().Width(), C.Stage.Width());
      EXPECT_EQ(W.Surface().Buffer().Height(), C.Stage.Height());
      // The bar is centred over the stage, at the bottom of the screen.
      EXPECT_EQ(W.NavigationPanel.Left(), C.Stage.Left + (C.Stage.Width() - 230) / 2);
      EXPECT_EQ(W.NavigationPanel.Top(), C.ScreenHeight - 57);
    });
    const platform::Frame* Frame = Run.Screen->LastFrame();
    ASSERT_NE(Frame, nullptr);
    if (C.Stage.Left > 0) {
      EXPECT_EQ(Frame->At(C.Stage.Left / 2, C.ScreenHeight / 2) & 0xFFFFFF, 0u);
    }
    if (C.Stage.Top > 0) {
      EXPECT_EQ(Frame->At(C.ScreenWidth / 2, C.Stage.Top / 2) & 0xFFFFFF, 0u);
    }
  }
}

TEST(DesktopPlayer, KioskHasNoBarNoPointerAndNoNavigationKeysButEscEnds) {
  TimedShow Show(Layout{{-1, -1}});
  OffscreenRun Run(640, 480);
  Run.Settings.Kiosk = true;
  Run.Event("300:mouse-move:10,10");
  Run.Event("400:mouse-move:300,300");
  Run.Event("500:key-down:39");  // Right: goes to the object as any key
  Run.Event("510:key-up:39");
  Run.Event("600:key-down:81");  // Q: no key of the show in a kiosk
  Run.Event("610:key-up:81");
  bool EverShown = false;
  Run.Every(50, [&](TKivoSlideShowPlayerForm& W) {
    EverShown = EverShown || W.NavigationPanel.Visible() || W.ExitBtnPanel.Visible() || Run.Screen->CursorVisible();
  });
  Run.Event("800:key-down:27");
  Run.Event("900:key-up:27");
  Run.Play(Show.Slides, 5000);
  EXPECT_FALSE(EverShown);
  EXPECT_EQ(Run.EndTime, 900u);
  EXPECT_TRUE(Show.Objects[0][0]->KeyPressed);
  EXPECT_EQ(Show.Objects[0][1]->Count("Start"), 0u);
}

TEST(DesktopPlayer, TheBarGrowsByWholeStepsWithPicturesDrawnForItsScale) {
  struct Case {
    std::int32_t Width, Height, Scale;
  };
  for (const Case& C : {Case{1920, 1200, 1}, Case{2560, 1440, 2}, Case{3840, 2160, 2}}) {
    SCOPED_TRACE(C.Height);
    TSlides Empty;
    OffscreenRun Run(C.Width, C.Height);
    Run.Event("100:mouse-move:10,10");
    Run.Event("200:mouse-move:400,400");
    Run.Play(Empty, 400, [&](TKivoSlideShowPlayerForm& W) {
      EXPECT_EQ(W.BarScale(), C.Scale);
      EXPECT_EQ(W.NavigationPanel.BoundsRect(), (TRect{(C.Width - 230 * C.Scale) / 2, C.Height - 57 * C.Scale,
                                                       (C.Width - 230 * C.Scale) / 2 + 232 * C.Scale, C.Height}));
      EXPECT_EQ(W.ExitBtnPanel.BoundsRect(), (TRect{0, C.Height - 57 * C.Scale, 48 * C.Scale, C.Height}));
      EXPECT_EQ(W.SlideNextBtn.BoundsRect().Width(), 46 * C.Scale);
      ASSERT_EQ(W.ImageList1.Count(), 6);
      EXPECT_EQ(W.ImageList1.Width(), 39 * C.Scale);
      EXPECT_EQ(W.ImageList2.Height(), 49 * C.Scale);
    });
    // On the screen: the pause button's square is drawn at the scale, with
    // a sharp edge (no stretching blur): the picture's own pixels appear.
    const platform::Frame* Frame = Run.Screen->LastFrame();
    ASSERT_NE(Frame, nullptr);
    const std::int32_t PanelLeft = (C.Width - 230 * C.Scale) / 2, PanelTop = C.Height - 57 * C.Scale;
    const std::int32_t CentreX = PanelLeft + C.Scale + 2 * 46 * C.Scale + 23 * C.Scale;
    const std::int32_t CentreY = PanelTop + C.Scale + 27 * C.Scale;
    EXPECT_NE(Frame->At(CentreX, CentreY), Frame->At(CentreX, PanelTop + 2 * C.Scale));
  }
  EXPECT_EQ(TKivoSlideShowPlayerForm::BarScaleFor(1200), 1);
  EXPECT_EQ(TKivoSlideShowPlayerForm::BarScaleFor(1201), 2);
  EXPECT_EQ(TKivoSlideShowPlayerForm::BarScaleFor(2160), 2);
  EXPECT_EQ(TKivoSlideShowPlayerForm::BarScaleFor(100000), TKivoSlideShowPlayerForm::MaxBarScale);
}

}  // namespace
}  // namespace playertest
