// The X11 clipboard owner of our own, read back by xclip (an independent
// reader, when installed) and by our reader. Needs an X display: ctest runs it
// under a virtual X server; without a display it is skipped.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Platform/App/Clipboard.h"

// After gtest: Xlib defines macros (None, Bool, Status) that clash with it.
#include <X11/Xlib.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::vector<std::string> RecordTypes{"application/x-lumora-object", "DavazozavPlugin"};

bool DisplayOpens() {
  Display* D = XOpenDisplay(nullptr);
  if (!D) return false;
  XCloseDisplay(D);
  return true;
}

bool XclipInstalled() { return std::system("command -v xclip >/dev/null 2>&1") == 0; }

// The standard output of a shell command.
std::string Output(const std::string& Command) {
  std::string Text;
  FILE* Pipe = ::popen(Command.c_str(), "r");
  if (!Pipe) return Text;
  char Buffer[65536];
  std::size_t N = 0;
  while ((N = std::fread(Buffer, 1, sizeof Buffer, Pipe)) > 0) Text.append(Buffer, N);
  ::pclose(Pipe);
  return Text;
}

std::string AsText(const Bytes& B) { return std::string(B.begin(), B.end()); }

Bytes Pattern(std::size_t Size) {
  Bytes B(Size);
  for (std::size_t I = 0; I < Size; ++I) B[I] = static_cast<std::uint8_t>(I * 7 + I / 251);  // zeros included
  return B;
}

// The processes whose parent this process is (the owner, once its
// intermediate parent ended, with this process as the subreaper).
std::vector<pid_t> Children() {
  std::vector<pid_t> Result;
  for (const auto& Task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream In(Task.path() / "children");
    pid_t Pid = 0;
    while (In >> Pid) Result.push_back(Pid);
  }
  return Result;
}

bool EndsWithin(pid_t Pid, std::chrono::milliseconds Limit) {
  const auto Deadline = std::chrono::steady_clock::now() + Limit;
  while (std::chrono::steady_clock::now() < Deadline) {
    if (::waitpid(Pid, nullptr, WNOHANG) == Pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

class X11Clipboard : public ::testing::Test {
protected:
  void SetUp() override {
    if (!DisplayOpens()) GTEST_SKIP() << "no X display";
    // Orphaned owners become our children, so the test can see them end.
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    ::setenv("WAYLAND_DISPLAY", "", 1);
  }
  void TearDown() override {
    for (const pid_t Pid : Children()) {
      ::kill(Pid, SIGTERM);
      ::waitpid(Pid, nullptr, 0);
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  }
};

// Small records in one piece, large ones in increments; every name, and the
// reader's preference order.
TEST_F(X11Clipboard, OffersTheRecordUnderEveryNameToAnyReader) {
  pid_t Previous = 0;
  for (const std::size_t Size : {std::size_t{41}, std::size_t{3} << 20}) {
    const Bytes Record = Pattern(Size);
    platform::SetClipboardData(RecordTypes, Record);
    if (Previous) {
      EXPECT_TRUE(EndsWithin(Previous, std::chrono::seconds(5))) << "the earlier owner gives way";
    }
    const std::vector<pid_t> Owners = Children();
    ASSERT_EQ(Owners.size(), 1u);
    Previous = Owners[0];
    EXPECT_EQ(platform::GetClipboardData(RecordTypes), Record) << Size;
    EXPECT_EQ(platform::GetClipboardData({"image/png", "DavazozavPlugin"}), Record) << Size;
    if (XclipInstalled()) {
      const std::string Targets = Output("xclip -o -selection clipboard -t TARGETS");
      for (const char* Name : {"TARGETS\n", "TIMESTAMP\n", "application/x-lumora-object\n", "DavazozavPlugin\n"})
        EXPECT_NE(Targets.find(Name), std::string::npos) << Name << " in " << Targets;
      EXPECT_EQ(Output("xclip -o -selection clipboard -t DavazozavPlugin"), AsText(Record)) << Size;
      EXPECT_EQ(Output("xclip -o -selection clipboard -t application/x-lumora-object"), AsText(Record)) << Size;
    }
  }
  try {
    platform::GetClipboardData({"text/plain"});
    ADD_FAILURE() << "text/plain is not offered";
  } catch (const platform::ClipboardError& E) {
    EXPECT_NE(std::string(E.what()).find("holds no text/plain"), std::string::npos) << E.what();
  }
}

// The owner ends when another client takes the selection, and copying does
// not wait for it to end.
TEST_F(X11Clipboard, TheOwnerEndsWhenTheSelectionIsTaken) {
  platform::SetClipboardData(RecordTypes, Pattern(100));
  const std::vector<pid_t> Owners = Children();
  ASSERT_EQ(Owners.size(), 1u);

  Display* D = XOpenDisplay(nullptr);
  ASSERT_NE(D, nullptr);
  const Window W = XCreateSimpleWindow(D, DefaultRootWindow(D), 0, 0, 1, 1, 0, 0, 0);
  const Atom Clipboard = XInternAtom(D, "CLIPBOARD", False);
  XSetSelectionOwner(D, Clipboard, W, CurrentTime);
  XSync(D, False);
  EXPECT_TRUE(EndsWithin(Owners[0], std::chrono::seconds(5)));
  XCloseDisplay(D);  // the selection has no owner now

  try {
    platform::GetClipboardData(RecordTypes);
    ADD_FAILURE() << "the clipboard is empty";
  } catch (const platform::ClipboardError& E) {
    EXPECT_NE(std::string(E.what()).find("empty"), std::string::npos) << E.what();
  }
}

// MULTIPLE: several targets in one request; a target not offered gets None.
TEST_F(X11Clipboard, AnswersSeveralTargetsInOneMultipleRequest) {
  const Bytes Record = Pattern(100);
  platform::SetClipboardData(RecordTypes, Record);
  Display* D = XOpenDisplay(nullptr);
  ASSERT_NE(D, nullptr);
  const auto Intern = [&](const char* Name) { return XInternAtom(D, Name, False); };
  const Window W = XCreateSimpleWindow(D, DefaultRootWindow(D), 0, 0, 1, 1, 0, 0, 0);
  const Atom Pairs = Intern("TEST_PAIRS"), First = Intern("TEST_FIRST"), Second = Intern("TEST_SECOND");
  const Atom Asked[4] = {Intern("DavazozavPlugin"), First, Intern("text/plain"), Second};
  XChangeProperty(D, W, Pairs, Intern("ATOM_PAIR"), 32, PropModeReplace, reinterpret_cast<const unsigned char*>(Asked),
                  4);
  XConvertSelection(D, Intern("CLIPBOARD"), Intern("MULTIPLE"), Pairs, W, CurrentTime);
  XFlush(D);
  XEvent E{};
  const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!XCheckTypedWindowEvent(D, W, SelectionNotify, &E) && std::chrono::steady_clock::now() < Deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(E.type, SelectionNotify);
  EXPECT_EQ(E.xselection.property, Pairs);

  const auto Read = [&](Atom Property) {
    Atom Type;
    int Format;
    unsigned long Count, After;
    unsigned char* Raw = nullptr;
    XGetWindowProperty(D, W, Property, 0, 1 << 20, False, AnyPropertyType, &Type, &Format, &Count, &After, &Raw);
    const std::size_t ItemBytes = Format == 32 ? sizeof(long) : 1;
    const Bytes Value(Raw, Raw ? Raw + Count * ItemBytes : Raw);
    XFree(Raw);
    return Value;
  };
  const Bytes Answered = Read(Pairs);
  ASSERT_EQ(Answered.size(), 4 * sizeof(long));
  const Atom* Answer = reinterpret_cast<const Atom*>(Answered.data());
  EXPECT_EQ(Answer[1], First);
  EXPECT_EQ(Answer[3], static_cast<Atom>(None));
  EXPECT_EQ(Read(First), Record);
  XCloseDisplay(D);
}

}  // namespace
