// The slide object base: the finishing rule on the platform clock, the
// lifecycle, pause and resume, the input notifications.
#include <gtest/gtest.h>

#include "CKS/CKSStreamWinTypes.h"
#include "Platform/Core/Clock.h"
#include "SlideObjects/DavazozavPlugin.h"

namespace {

// Counts the calls the base makes on its subclass.
class TCountingObject : public TDavazozavPlugin {
  LMO_PLUGIN(TCountingObject, TDavazozavPlugin)
public:
  // Calling Finish here, in the subclass destructor, lets the overridden Stop and ReleaseResources
  // run. From the base destructor, C++ would dispatch to the base versions.
  ~TCountingObject() override { Finish(); }
  void Stop() override {
    ++Stops;
    TDavazozavPlugin::Stop();
  }
  void DoPause() override { ++Pauses; }
  void DoResume() override { ++Resumes; }
  void ReleaseResources() override { ++Releases; }
  // Counters the tests read to see how often the base called each override.
  int Stops = 0;
  int Pauses = 0;
  int Resumes = 0;
  int Releases = 0;
};

// The virtual clock starts at 5000 and is installed as the platform clock. Members are destroyed
// in reverse order, so Obj is gone before the clock is uninstalled.
class SlideObjectBase : public ::testing::Test {
protected:
  platform::VirtualClock Clock{5000};
  platform::ScopedClock UseClock{Clock};
  TCountingObject Obj;
};

// Mode 0 finishes once State is 2 and Duration has elapsed, so 99 of 100 ms is not enough while
// 100 is. Mode 1 needs State 2 plus a key or click. Modes 2, 3 and 255 finish as soon as State is
// 2, whatever the duration. No mode finishes without State 2.
TEST_F(SlideObjectBase, FinishingRuleByTimingMode) {
  const struct {
    std::uint8_t Mode;
    std::uint32_t Duration;
    std::uint32_t Elapsed;
    bool Done;
    bool Key;
    bool Finished;
  } Cases[] = {
      {0, 0, 0, true, false, true},     {0, 0, 0, false, false, false},    {0, 100, 99, true, false, false},
      {0, 100, 100, true, false, true}, {0, 100, 500, false, true, false}, {1, 0, 0, true, false, false},
      {1, 0, 0, true, true, true},      {1, 0, 0, false, true, false},     {2, 9999, 0, true, false, true},
      {3, 9999, 0, true, false, true},  {255, 9999, 0, true, false, true}, {255, 0, 0, false, false, false},
  };
  for (const auto& C : Cases) {
    Obj.TimingMode = C.Mode;
    Obj.Duration = C.Duration;
    // Start resets State, the input flags and StartTick for each row, so rows do not carry over
    // even though the clock keeps running across them.
    Obj.Start(nullptr);
    Clock.Advance(C.Elapsed);
    if (C.Key) {
      std::uint16_t Key = 65;
      Obj.KeyDown(Key, 0);
    }
    if (C.Done) Obj.State = 2;
    EXPECT_EQ(Obj.IsFinished(), C.Finished) << "mode " << int(C.Mode) << " duration " << C.Duration << " elapsed "
                                            << C.Elapsed << " done " << C.Done << " key " << C.Key;
  }
}

// A key down, key press, mouse down and click each count as input, yet mode 1 still waits for
// State 2 before finishing.
TEST_F(SlideObjectBase, KeyOrClickBeforeTheWorkIsDoneCountsInModeOne) {
  Obj.TimingMode = 1;
  for (int Input = 0; Input < 4; ++Input) {
    Obj.Start(nullptr);
    std::uint16_t Key = 32;
    TKeyChar Char = 'a';
    switch (Input) {
      case 0: Obj.KeyDown(Key, 0); break;
      case 1: Obj.KeyPress(Char); break;
      case 2: Obj.MouseDown(TMouseButton::mbLeft, 0, 1, 1); break;
      case 3: Obj.Click(); break;
    }
    EXPECT_FALSE(Obj.IsFinished()) << Input;  // still working
    Obj.State = 2;
    EXPECT_TRUE(Obj.IsFinished()) << Input;
  }
}

// Only a mouse move, a mouse up and a key up are sent. None of them counts as input, so mode 1
// stays unfinished even with State 2.
TEST_F(SlideObjectBase, MoveReleaseAndKeyUpDoNotCount) {
  Obj.TimingMode = 1;
  Obj.Start(nullptr);
  std::uint16_t Key = 32;
  Obj.MouseMove(0, 10, 10);
  Obj.MouseUp(TMouseButton::mbLeft, 0, 10, 10);
  Obj.KeyUp(Key, 0);
  Obj.State = 2;
  EXPECT_FALSE(Obj.IsFinished());
}

// The object starts at 0xFFFFFFF0 with a duration of 0x20. After 0x1F ms the counter has wrapped
// to 0x0F. Unsigned subtraction still gives 0x1F elapsed, one short of the duration. One more
// millisecond makes 0x20.
TEST_F(SlideObjectBase, ElapsedTimeSurvivesTheTickCounterWrapping) {
  platform::VirtualClock NearWrap(0xFFFFFFF0u);
  platform::ScopedClock UseNearWrap(NearWrap);
  Obj.Duration = 0x20;
  Obj.Start(nullptr);
  Obj.State = 2;
  NearWrap.Advance(0x1F);
  EXPECT_LT(GetTickCount(), Obj.StartTick);  // wrapped
  EXPECT_FALSE(Obj.IsFinished());
  NearWrap.Advance(1);
  EXPECT_TRUE(Obj.IsFinished());
}

// Starting an object that is running, paused and has seen a key and a click calls Stop exactly
// once and then begins afresh. The new StartTick is the fixture's 5000 plus the 70 advanced.
TEST_F(SlideObjectBase, StartStopsFirstAndBeginsAfresh) {
  int Window = 0;
  auto* Form = reinterpret_cast<PlayerWindow*>(&Window);  // only stored, never used
  Obj.Start(Form);
  std::uint16_t Key = 1;
  Obj.KeyDown(Key, 0);
  Obj.Click();
  Obj.Pause();
  Obj.State = 2;
  Clock.Advance(70);
  const int StopsBefore = Obj.Stops;
  Obj.Start(Form);  // never stopped
  EXPECT_EQ(Obj.Stops, StopsBefore + 1);
  EXPECT_EQ(Obj.State, 0);
  EXPECT_EQ(Obj.StartTick, 5070u);
  EXPECT_FALSE(Obj.KeyPressed);
  EXPECT_FALSE(Obj.MouseClicked);
  EXPECT_FALSE(Obj.Paused);
  EXPECT_EQ(Obj.PlayerForm, Form);
  Obj.Stop();
  Obj.Stop();  // tolerated twice
  EXPECT_EQ(Obj.PlayerForm, nullptr);
}

// DoPause and DoResume run only on a real change of state. A repeated Pause or an unmatched Resume
// does nothing.
TEST_F(SlideObjectBase, PauseAndResumeToggleOnce) {
  Obj.Start(nullptr);
  Obj.Resume();  // without Pause: nothing
  Obj.Pause();
  Obj.Pause();
  EXPECT_TRUE(Obj.Paused);
  Obj.Resume();
  EXPECT_FALSE(Obj.Paused);
  EXPECT_EQ(Obj.Pauses, 1);
  EXPECT_EQ(Obj.Resumes, 1);
  // Pausing does not stop the timing of mode 0.
  Obj.Duration = 10;
  Obj.Pause();
  Clock.Advance(10);
  Obj.State = 2;
  EXPECT_TRUE(Obj.IsFinished());
}

// Writes what its destruction runs to a journal that outlives it.
class TDyingObject : public TDavazozavPlugin {
  LMO_PLUGIN(TDyingObject, TDavazozavPlugin)
public:
  ~TDyingObject() override { Finish(); }
  void Stop() override {
    if (Log) Log->push_back("Stop");
    TDavazozavPlugin::Stop();
  }
  void ReleaseResources() override {
    if (Log) Log->push_back("ReleaseResources");
  }
  std::vector<std::string>* Log = nullptr;
};

// Destroying the object calls Stop and then ReleaseResources, each exactly once.
TEST(SlideObjectLifetime, DestructionStopsThenReleasesOnce) {
  std::vector<std::string> Log;
  {
    TDyingObject Obj;
    Obj.Log = &Log;
  }
  EXPECT_EQ(Log, (std::vector<std::string>{"Stop", "ReleaseResources"}));
}

// The five headerless bytes are the timing mode, 1, then the duration as a little-endian 32-bit
// value, 0x000003E8 = 1000. The object reads exactly these five bytes and writes them back
// unchanged.
TEST_F(SlideObjectBase, FiveBytePayload) {
  TMemoryStream Memory(std::vector<std::uint8_t>{0x01, 0xE8, 0x03, 0x00, 0x00});
  TCKSStreamWinTypes Stream(&Memory, cksModeHeaderless);
  Obj.LoadFromStream(Stream);
  EXPECT_EQ(Obj.TimingMode, 1);
  EXPECT_EQ(Obj.Duration, 1000u);
  EXPECT_EQ(Stream.GetPosition(), 5);
  TMemoryStream Out;
  TCKSStreamWinTypes Writer(&Out, cksModeHeaderless);
  Obj.SaveToStream(Writer);
  EXPECT_EQ(Out.Bytes(), Memory.Bytes());
}

// DoChange passes its flag straight to the handler, while Changed reports with true.
TEST_F(SlideObjectBase, ChangeNotification) {
  std::vector<bool> Seen;
  Obj.DoChange(true);  // no handler: nothing
  Obj.SetOnChange([&](TDavazozavPlugin* Sender, bool Rebuild) {
    EXPECT_EQ(Sender, &Obj);
    Seen.push_back(Rebuild);
  });
  Obj.DoChange(false);
  Obj.Changed();
  EXPECT_EQ(Seen, (std::vector<bool>{false, true}));
}

}  // namespace
