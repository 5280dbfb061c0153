// Process-wide services the application fills: the message box and
// process-messages hooks, and the debugger trace.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Platform/App/DebugTrace.h"
#include "Platform/App/Timer.h"
#include "Platform/Core/Hooks.h"
#include "tests/App/AppTestSupport.h"

namespace platform::testing {
namespace {

class ServicesTest : public OffscreenTest {};

TEST_F(ServicesTest, MessageBoxHookShowsTheTextUnderTheApplicationTitle) {
  ::testing::internal::CaptureStderr();
  platform::ShowMessageBox("Datei \"x.lmo\" nicht gefunden!");
  ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(Screen->MessageBoxes.size(), 1u);
  EXPECT_EQ(Screen->MessageBoxes[0].first, "Testprogramm");
  EXPECT_EQ(Screen->MessageBoxes[0].second, "Datei \"x.lmo\" nicht gefunden!");
}

TEST_F(ServicesTest, LongWorkThatProcessesMessagesSeesInputButNoTimer) {
  Form Window;
  Window.KeyPreview = true;
  int Keys = 0, Ticks = 0, TicksDuringWork = -1;
  Window.OnKeyDown = [&](Control&, std::uint16_t&, ShiftState) { ++Keys; };
  Timer Tick;
  Tick.SetInterval(10);
  Tick.SetOnTimer([&](Timer&) { ++Ticks; });
  Timer Work;
  Work.SetInterval(50);
  Work.SetOnTimer([&](Timer& W) {
    W.SetEnabled(false);
    const int Before = Ticks;
    for (int Block = 0; Block < 5; ++Block) {
      Sleep(20);  // copying one block
      platform::ProcessMessages();
    }
    TicksDuringWork = Ticks - Before;
  });
  InputEvent Key;
  Key.Type = InputEvent::Kind::KeyDown;
  Key.Key = 65;
  Screen->AddEvent(80, Key);
  int KeysAfterWork = -1;
  App().OnRunLimit = [&] {
    KeysAfterWork = Keys;
    Window.Close();
  };
  Screen->SetRunLimit(150);
  Window.ShowModal();
  EXPECT_EQ(TicksDuringWork, 0);
  EXPECT_EQ(KeysAfterWork, 1);  // handled inside the work, at its next block
}

TEST(DebugTrace, WritesLinesOnlyWhenAsked) {
  ::unsetenv("LMOPLAYER_DEBUG");
  ::testing::internal::CaptureStderr();
  OutputDebugString("512 = 508");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ::setenv("LMOPLAYER_DEBUG", "", 1);
  ::testing::internal::CaptureStderr();
  OutputDebugString("512 = 508");
  OutputDebugString("300 = 300");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "512 = 508\n300 = 300\n");
  ::unsetenv("LMOPLAYER_DEBUG");
}

}  // namespace
}  // namespace platform::testing

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "Platform/App/ChildrenGuard.h"

namespace {

// The program's own SIGTERM handler (SDL's turns the signal into a quit
// event): here it ends the program with a code of its own.
extern "C" void ExitWithSeven(int) { ::_exit(7); }

// A program showing a box from a child process (as SDL does) gets a SIGTERM:
// the box's process must not stay behind, and the signal has the effect it
// had without the box, be it the default one or the program's own handler.
TEST(ChildrenGuard, ASignalEndsTheBoxChildThenHasItsUsualEffect) {
  struct Case {
    const char* Name;
    void (*Handler)(int);
    bool DiesOfSignal;  // else exits with 7
  };
  for (const Case& C : {Case{"default", SIG_DFL, true}, Case{"own handler", ExitWithSeven, false}}) {
    int Pipe[2];
    ASSERT_EQ(::pipe(Pipe), 0);
    const pid_t Program = ::fork();
    ASSERT_GE(Program, 0);
    if (Program == 0) {
      ::signal(SIGTERM, C.Handler);
      const platform::ChildrenGuard Guard;
      const pid_t Box = ::fork();
      if (Box == 0) {
        ::pause();  // the box, waiting for its button
        ::_exit(0);
      }
      (void)!::write(Pipe[1], &Box, sizeof Box);
      int Status = 0;
      ::waitpid(Box, &Status, 0);
      ::pause();  // the program after the box: only the signal ends it
      ::_exit(3);
    }
    ::close(Pipe[1]);
    pid_t Box = 0;
    ASSERT_EQ(::read(Pipe[0], &Box, sizeof Box), static_cast<ssize_t>(sizeof Box)) << C.Name;
    ::close(Pipe[0]);
    ::kill(Program, SIGTERM);
    int Status = 0;
    ASSERT_EQ(::waitpid(Program, &Status, 0), Program) << C.Name;
    if (C.DiesOfSignal) {
      EXPECT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == SIGTERM) << C.Name;
    } else {
      EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 7) << C.Name;
    }
    // The box was ended (it is re-parented, so it is polled, not waited for).
    bool Gone = false;
    for (int I = 0; I < 200 && !Gone; ++I) {
      Gone = ::kill(Box, 0) != 0;
      if (!Gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!Gone) ::kill(Box, SIGKILL);
    EXPECT_TRUE(Gone) << C.Name << ": the box's process outlived the program";
  }
}

}  // namespace
