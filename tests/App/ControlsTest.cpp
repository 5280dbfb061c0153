// Controls: layout on resize, hit testing of panels above the surface, tool
// buttons, key preview and focus, the pointer counter, coordinates.
#include <gtest/gtest.h>

#include "Platform/App/Timer.h"
#include "Platform/App/ToolBar.h"
#include "tests/App/AppTestSupport.h"

namespace platform::testing {
namespace {

using K = InputEvent::Kind;

// Every test here runs on an offscreen screen of 739 by 430 pixels, so a form shown without bounds
// of its own takes exactly that size.
class ControlsTest : public OffscreenTest {
protected:
  ControlsTest() : OffscreenTest(739, 430) {}
};

// The window grows from 739x430 to 1024x768, by 285 across and 338 down, and each child follows
// along its anchored sides while the client-aligned surface takes the whole window.
TEST_F(ControlsTest, AlignmentAndAnchorsFollowTheWindowSize) {
  Form Window;
  Window.SetBounds(0, 0, 739, 430);
  SolidSurface Surface(&Window);
  Surface.SetAlign(Align::Client);
  Panel Corner(&Window);
  Corner.SetBounds(0, 373, 48, 57);
  Corner.SetAnchors(AnchorLeft | AnchorBottom);
  Panel Stretch(&Window);
  Stretch.SetBounds(10, 10, 719, 20);
  Stretch.SetAnchors(AnchorLeft | AnchorTop | AnchorRight);
  int SurfaceResizes = 0;
  Surface.OnResize = [&](Control&) { ++SurfaceResizes; };
  // Corner keeps its left and bottom distances, so its top goes from 373 to 711; Stretch keeps
  // both side distances, so its right edge goes from 10 + 719 = 729 to 1014.
  Window.SetBounds(0, 0, 1024, 768);
  EXPECT_EQ(Surface.BoundsRect(), (TRect{0, 0, 1024, 768}));
  EXPECT_EQ(Corner.BoundsRect(), (TRect{0, 711, 48, 768}));
  EXPECT_EQ(Stretch.BoundsRect(), (TRect{10, 10, 1014, 30}));
  EXPECT_EQ(SurfaceResizes, 1);
  Window.SetBounds(0, 0, 1024, 768);  // same size: nothing happens
  EXPECT_EQ(SurfaceResizes, 1);
}

// The form is given no bounds, so what OnShow records is the size the modal window takes on the
// 739x430 screen.
TEST_F(ControlsTest, AModalWindowCoversThePrimaryScreen) {
  Form Window;
  SolidSurface Surface(&Window);
  Surface.SetAlign(Align::Client);
  TRect Seen;
  Window.OnShow = [&](Form& F) {
    Seen = F.BoundsRect();
    // Closing from OnShow ends the modal run as soon as the form is shown.
    F.Close();
  };
  Window.ShowModal();
  EXPECT_EQ(Seen, (TRect{0, 0, 739, 430}));
  EXPECT_EQ(Surface.ClientRect(), (TRect{0, 0, 739, 430}));
}

// Client points add every origin on the way to the screen: (1,2) in Inner plus Inner's (5,6),
// Outer's (10,20) and the window's (100,50) gives (116,78); ScreenToClient subtracts the same sum.
TEST_F(ControlsTest, ScreenAndClientCoordinates) {
  Form Window;
  Window.SetBounds(100, 50, 300, 200);
  Panel Outer(&Window);
  Outer.SetBounds(10, 20, 100, 100);
  Panel Inner(&Outer);
  Inner.SetBounds(5, 6, 10, 10);
  EXPECT_EQ(Inner.ClientToScreen(TPoint{1, 2}), (TPoint{116, 78}));
  EXPECT_EQ(Inner.ScreenToClient(TPoint{116, 78}), (TPoint{1, 2}));
  EXPECT_EQ(Window.ScreenToClient(TPoint{100, 50}), (TPoint{0, 0}));
}

// Bar starts hidden, so the press at 10 reaches the surface; the timer shows Bar at 20, the press
// at 30 lands on it in Bar's own coordinates (110 - 100, 105 - 100), and at 40 the timer hides Bar
// and stops itself.
TEST_F(ControlsTest, PanelsAboveTheSurfaceGetTheMouseAndHideWithoutARepaint) {
  Form Window;
  SolidSurface Surface(&Window);
  Surface.SetAlign(Align::Client);
  Surface.Fill = 0xFF0000FF;
  Panel Bar(&Window);
  Bar.SetBounds(100, 100, 50, 20);
  Bar.Color = 0xFFFF0000;
  Bar.Bevel = false;
  Bar.Hide();
  std::vector<std::string> Hits;
  Surface.OnMouseDown = [&](Control&, MouseButton, ShiftState, std::int32_t X, std::int32_t Y) {
    Hits.push_back("surface " + std::to_string(X) + "," + std::to_string(Y));
  };
  Bar.OnMouseDown = [&](Control&, MouseButton, ShiftState, std::int32_t X, std::int32_t Y) {
    Hits.push_back("bar " + std::to_string(X) + "," + std::to_string(Y));
  };
  InputEvent Down;
  Down.Type = K::MouseDown;
  Down.Position = TPoint{110, 105};
  InputEvent Up = Down;
  Up.Type = K::MouseUp;
  Screen->AddEvent(10, Down);
  Screen->AddEvent(10, Up);
  Timer Toggle;
  Toggle.SetInterval(20);
  Toggle.SetOnTimer([&](Timer& T) {
    if (!Bar.Visible()) Bar.Show();
    else {
      Bar.Hide();
      T.SetEnabled(false);
    }
  });
  Screen->AddEvent(30, Down);
  Screen->AddEvent(30, Up);
  // The run ends at 50, after the hide at 40, so the frame at 45 shows the surface again under the
  // bar's place.
  Screen->SetRunLimit(50);
  Window.ShowModal();
  EXPECT_EQ(Hits, (std::vector<std::string>{"surface 110,105", "bar 10,5"}));
  const int PaintsAtEnd = Surface.Paints;
  EXPECT_EQ(PaintsAtEnd, 1);  // showing and hiding the panel needed no paint
  ASSERT_NE(Screen->FrameAt(25), nullptr);
  EXPECT_EQ(Screen->FrameAt(25)->At(120, 110), 0xFFFF0000u);
  EXPECT_EQ(Screen->FrameAt(45)->At(120, 110), 0xFF0000FFu);
}

// One image's worth of pixels for the 39x49 image lists below; Add refuses any other count and
// returns -1, as for the 10-pixel vector.
std::vector<TColor32> Plain(TColor32 C) { return std::vector<TColor32>(39 * 49, C); }

TEST_F(ControlsTest, ToolButtonsClickToggleAndShowHotImages) {
  Form Window;
  SolidSurface Surface(&Window);
  Surface.SetAlign(Align::Client);
  Panel Holder(&Window);
  Holder.SetBounds(0, 373, 232, 57);
  ToolBar Bar(&Holder);
  Bar.SetBounds(1, 1, 230, 55);
  Bar.ButtonWidth = 46;
  Bar.ButtonHeight = 55;
  ImageList Normal(39, 49), Hot(39, 49);
  ASSERT_EQ(Normal.Add(Plain(0xFF00FF00)), 0);
  ASSERT_EQ(Hot.Add(Plain(0xFFFFFF00)), 0);
  EXPECT_EQ(Normal.Add(std::vector<TColor32>(10)), -1);
  Bar.Images = &Normal;
  Bar.HotImages = &Hot;
  // Buttons take places from left to right in the order they are made, ButtonWidth apart: Play
  // from 0 to 46, Pause from 46 to 92.
  ToolButton Play(Bar), Pause(Bar);
  Play.ImageIndex = Pause.ImageIndex = 0;
  // A check-style button flips Down on every click, and Down has already flipped when OnClick
  // runs.
  Pause.Kind = ToolButton::Style::Check;
  EXPECT_EQ(Pause.BoundsRect(), (TRect{46, 0, 92, 55}));
  int Clicks = 0;
  bool DownInHandler = false;
  Pause.OnClick = [&](Control&) {
    ++Clicks;
    DownInHandler = Pause.Down();
  };
  // Pause's centre on the screen: (1 + 46 + 23, 373 + 1 + 27).
  const TPoint At{70, 401};
  InputEvent Move;
  Move.Type = K::MouseMove;
  Move.Position = At;
  InputEvent Down = Move, Up = Move;
  Down.Type = K::MouseDown;
  Up.Type = K::MouseUp;
  Screen->AddEvent(10, Move);
  Screen->AddEvent(20, Down);
  Screen->AddEvent(20, Up);
  InputEvent Away = Down;
  Away.Position = TPoint{400, 100};
  Screen->AddEvent(30, Down);  // pressed here, released elsewhere: no click
  Screen->AddEvent(30, [&] {
    InputEvent U = Up;
    U.Position = Away.Position;
    return U;
  }());
  Screen->SetRunLimit(40);
  Window.ShowModal();
  EXPECT_EQ(Clicks, 1);
  EXPECT_TRUE(DownInHandler);
  EXPECT_TRUE(Pause.Down());
  // At 15 the pointer has rested on Pause since 10 without a press, so Pause draws its hot image
  // while Play, away from the pointer, keeps the normal one at its centre (1 + 23, 401).
  const Frame* Hovering = Screen->FrameAt(15);
  ASSERT_TRUE(Hovering);
  EXPECT_EQ(Hovering->At(At.X, At.Y), 0xFFFFFF00u);            // hot image
  EXPECT_EQ(Hovering->At(1 + 23, 373 + 1 + 27), 0xFF00FF00u);  // Play: normal image
  Pause.Click();                                               // a click from the program toggles too
  EXPECT_FALSE(Pause.Down());
  EXPECT_EQ(Clicks, 2);
}

// Key 65 at 10 comes before any child has the focus, so only the previewing form sees it; the
// timer at 20 gives Child the focus, so key 66 at 30 goes to the form first and then to Child, and
// the surface never gets a key.
TEST_F(ControlsTest, KeyPreviewAndFocusDecideWhoSeesAKey) {
  Form Window;
  SolidSurface Surface(&Window);  // no tab stop: never takes the focus
  Surface.SetAlign(Align::Client);
  Control Child(&Window);
  Child.TabStop = true;
  std::vector<std::string> Log;
  Window.OnKeyDown = [&](Control&, std::uint16_t& Key, ShiftState) { Log.push_back("form " + std::to_string(Key)); };
  Child.OnKeyDown = [&](Control&, std::uint16_t& Key, ShiftState) { Log.push_back("child " + std::to_string(Key)); };
  Surface.OnKeyDown = [&](Control&, std::uint16_t& Key, ShiftState) {
    Log.push_back("surface " + std::to_string(Key));
  };
  std::vector<bool> HadFocus;
  auto KeyAt = [&](std::uint64_t T, std::uint16_t Code) {
    InputEvent E;
    E.Type = K::KeyDown;
    E.Key = Code;
    Screen->AddEvent(T, E);
  };
  Window.KeyPreview = true;
  KeyAt(10, 65);
  Timer Step;
  Step.SetInterval(20);
  Step.SetOnTimer([&](Timer& T) {
    HadFocus.push_back(Window.WindowHasFocus());
    Surface.SetFocus();  // refused
    // The tick at 20 moves the focus to Child; the tick at 40, after the FocusOut at 35, finds the
    // window unfocused and stops the timer.
    if (HadFocus.size() == 1) Child.SetFocus();
    else T.SetEnabled(false);
  });
  KeyAt(30, 66);
  InputEvent Out;
  Out.Type = K::FocusOut;
  Screen->AddEvent(35, Out);
  Screen->SetRunLimit(50);
  Window.ShowModal();
  EXPECT_EQ(Log, (std::vector<std::string>{"form 65", "form 66", "child 66"}));
  EXPECT_EQ(HadFocus, (std::vector<bool>{true, false}));
  EXPECT_FALSE(Window.Active());
}

// ShowCursor keeps a counter starting at 0: each false subtracts one, each true adds one, and the
// cursor shows at 0 and hides at -1 and below.
TEST_F(ControlsTest, CursorCounterWorksLikeThePlatforms) {
  EXPECT_EQ(ShowCursor(false), -1);
  EXPECT_FALSE(Screen->CursorVisible());
  EXPECT_EQ(ShowCursor(false), -2);
  EXPECT_EQ(ShowCursor(true), -1);
  EXPECT_FALSE(Screen->CursorVisible());
  EXPECT_EQ(ShowCursor(true), 0);
  EXPECT_TRUE(Screen->CursorVisible());
}

// The request at 10 is refused; the one at 20 keeps the default action, closing the form and
// ending the run at 20, so the request queued for 1000 never arrives.
TEST_F(ControlsTest, CloseCanBeRefusedAndAPlatformCloseEndsTheRun) {
  Form Window;
  int Asked = 0;
  Window.OnClose = [&](Form&, CloseAction& Action) {
    // Only the first request changes Action; later ones leave it as the handler received it.
    if (++Asked == 1) Action = CloseAction::None;
  };
  InputEvent Close;
  Close.Type = K::CloseRequest;
  Screen->AddEvent(10, Close);
  Screen->AddEvent(20, Close);
  Screen->AddEvent(1000, Close);
  Window.ShowModal();
  EXPECT_EQ(Asked, 2);
  EXPECT_EQ(Clock.Elapsed(), 20u);
  EXPECT_FALSE(Screen->WindowOpen());
}

}  // namespace
}  // namespace platform::testing
