// lmoplayer's start-up as a program: the options, the file from the command
// line or the chooser (a stand-in zenity on PATH), and the exit status of
// each way a run can end before a window opens.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/Slides/PresentationBytes.h"

namespace {

namespace fs = std::filesystem;

class PlayerStart : public ::testing::Test {
protected:
  void SetUp() override {
    Dir_ = fs::temp_directory_path() / ("lmo-start-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Dir_);
    fs::create_directories(Dir_ / "bin");
  }
  void TearDown() override { fs::remove_all(Dir_); }

  // A zenity that notes its arguments and answers with Answer (exit 0), or
  // cancels (exit 1) when Answer is empty.
  void FakeZenity(const std::string& Answer) {
    const fs::path Script = Dir_ / "bin" / "zenity";
    std::ofstream(Script) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" << (Dir_ / "zenity-args").string()
                          << "'\n"
                          << (Answer.empty() ? "exit 1\n" : "echo '" + Answer + "'\n");
    fs::permissions(Script, fs::perms::owner_all);
  }
  // Runs lmoplayer with Arguments in an environment without a desktop
  // portal; Display empty means none. Answers the exit status.
  int Run(const std::string& Arguments, const std::string& Display) {
    const std::string Env = "env -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR -u WAYLAND_DISPLAY " +
                            (Display.empty() ? std::string("-u DISPLAY ") : "DISPLAY=" + Display + " ") +
                            "SDL_VIDEODRIVER=x11 PATH='" + (Dir_ / "bin").string() + ":/usr/bin:/bin' ";
    const std::string Command = Env + LMOPLAYER_PATH + " " + Arguments + " >'" + (Dir_ / "out").string() + "' 2>'" +
                                (Dir_ / "err").string() + "'";
    const int Status = std::system(Command.c_str());
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
  }
  std::string Read(const std::string& Name) {
    std::ifstream In(Dir_ / Name);
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
  }

  fs::path Dir_;
};

// A display name no X server answers: the chooser is "there", windows and
// message boxes are not.
constexpr const char* DeadDisplay = ":87";

TEST_F(PlayerStart, TheChosenFileThatDoesNotExistIsReported) {
  FakeZenity("/no/such/show.lmo");
  EXPECT_EQ(Run("", DeadDisplay), 66);
  EXPECT_NE(Read("err").find("Datei \"/no/such/show.lmo\" nicht gefunden!"), std::string::npos) << Read("err");
  const std::string Args = Read("zenity-args");
  EXPECT_NE(Args.find("--title=Pr\xC3\xA4sentation \xC3\xB6"
                      "ffnen"),
            std::string::npos)
      << Args;
  EXPECT_NE(Args.find("Alle unterst\xC3\xBCtzen Pr\xC3\xA4sentationen"), std::string::npos) << Args;
  EXPECT_NE(Args.find("Alle Dateien"), std::string::npos) << Args;
  EXPECT_NE(Args.find("*.[lL][mM][oO]"), std::string::npos) << Args;  // any case
  // The dialog starts in the folder the player was started from.
  EXPECT_NE(Args.find("--filename=" + fs::current_path().string() + "/"), std::string::npos) << Args;
}

TEST_F(PlayerStart, CancellingTheChooserEndsSilently) {
  FakeZenity("");
  EXPECT_EQ(Run("", DeadDisplay), 0);
  EXPECT_EQ(Read("err"), "");
}

TEST_F(PlayerStart, OptionsAndExitStatuses) {
  using namespace testbytes;
  const std::string Show = (Dir_ / "show.lmo").string();
  const Bytes Two = Container({SlideChunk({}), SlideChunk({})});
  std::ofstream(Show, std::ios::binary).write(reinterpret_cast<const char*>(Two.data()), std::streamsize(Two.size()));
  const std::string Renamed = (Dir_ / "show.data").string();
  fs::copy_file(Show, Renamed);
  std::ofstream(Dir_ / "broken.lmo") << "this is not a presentation";
  const std::string Broken = (Dir_ / "broken.lmo").string();

  struct Case {
    std::string Arguments;
    int Status;
    std::string Says;  // on stderr
  };
  const Case Cases[] = {
      {"--bogus '" + Show + "'", 2, "usage: lmoplayer"},
      {"--start 0 '" + Show + "'", 2, "--start"},
      {"--start two '" + Show + "'", 2, "--start"},
      {"--size 1280 '" + Show + "'", 2, "--size"},
      {"--size 0x720 '" + Show + "'", 2, "--size"},
      {"--aspect 4/3 '" + Show + "'", 2, "--aspect"},
      {"--screen 0 '" + Show + "'", 2, "--screen"},
      {"--start 3 '" + Show + "'", 2, "the presentation has 2 slide(s)"},
      {"/no/such/show.lmo", 66, "Datei \"/no/such/show.lmo\" nicht gefunden!"},
      {"'" + Dir_.string() + "' second third", 66, "Datei \"" + Dir_.string() + "\" nicht gefunden!"},
      {"'" + Broken + "'", 65, Broken + ": Keine CKS-Datei!"},
      {"'" + Show + "'", 69, "no display"},
      {"--once --start 2 --window --size 640x480 --aspect 4:3 --kiosk --mute '" + Renamed + "'", 69, "no display"},
      {"", 69, "no display"},  // no file and no chooser either
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Arguments);
    const auto Start = std::chrono::steady_clock::now();
    EXPECT_EQ(Run(C.Arguments, ""), C.Status);
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(1));
    EXPECT_NE(Read("err").find(C.Says), std::string::npos) << Read("err");
    EXPECT_EQ(Read("out"), "");
  }
}

TEST_F(PlayerStart, HelpAndVersionGoToStdout) {
  EXPECT_EQ(Run("--help", ""), 0);
  const std::string Help = Read("out");
  for (const char* Option : {"--once", "--start", "--window", "--size", "--screen", "--aspect", "--kiosk", "--mute",
                             "--version", "Exit status", "PgDn"})
    EXPECT_NE(Help.find(Option), std::string::npos) << Option;
  EXPECT_EQ(Run("--version", ""), 0);
  const std::string Version = Read("out");
  ASSERT_EQ(Version.rfind("lmoplayer ", 0), 0u) << Version;
  // One version for both programs.
  const std::string Tool = std::string(LMOTOOL_PATH) + " --version > '" + (Dir_ / "tool").string() + "'";
  ASSERT_EQ(std::system(Tool.c_str()), 0);
  EXPECT_EQ(Version.substr(std::string("lmoplayer ").size()), Read("tool").substr(std::string("lmotool ").size()));
}

}  // namespace
