/*
 * Checks the file copy helpers against real files in temporary folders. NextNumberedFileName is
 * run on a table of names and length limits. SameFile is checked on names, time stamps, modes,
 * contents and hard links. CopyFileWithProgress is checked for its progress reports, the stamp and
 * mode it keeps, its failures and copies onto the source itself. The CopyTest fixture gathers
 * every progress value in Reports and clears the process-messages hook after each test.
 */
#include "Tools/FileCopy.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "Platform/Core/Hooks.h"
#include "tests/Support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

using testsupport::ReadAll;

// Sets both access and modification time, following links. A failing call fails the test through
// ASSERT_EQ, but it only returns from this helper, so the caller goes on.
void SetTime(const std::string& Name, time_t Seconds, long Nanoseconds) {
  const struct timespec Times[2] = {{Seconds, Nanoseconds}, {Seconds, Nanoseconds}};
  ASSERT_EQ(::utimensat(AT_FDCWD, Name.c_str(), Times, 0), 0);
}

// A failed stat is not reported: the zeroed struct comes back, so later expectations on mode or
// time fail instead.
struct stat StatOf(const std::string& Name) {
  struct stat Info {};
  ::stat(Name.c_str(), &Info);
  return Info;
}

}  // namespace

TEST(NextNumberedFileName, CountsUpInFourDigits) {
  struct Case {
    const char* Name;
    std::int32_t MaxLength;
    const char* Expected;
  };
  // The cases with 0 show no cut. The limited cases fit a limit on the whole file name with
  // extension: 12 leaves 12 - 4 for .jpg - 4 digits = 4 characters, so longname becomes long; with
  // limit 4 nothing of abc is left.
  const Case Cases[] = {
      {"C:\\x\\pic.jpg", 0, "C:\\x\\pic0001.jpg"},
      {"C:\\x\\pic0001.jpg", 0, "C:\\x\\pic0002.jpg"},
      {"C:\\x\\song0009.wav", 0, "C:\\x\\song0010.wav"},
      {"C:\\x\\a9999.wav", 0, "C:\\x\\a10000.wav"},
      {"/m/noext", 0, "/m/noext0001"},
      {"/m/pic-123.jpg", 0, "/m/pic-1230001.jpg"},  // a sign is no part of the number
      {"1234", 0, "12340001"},                      // four characters alone are no number
      {"/m/a1234", 0, "/m/a1235"},
      {"/m/longname.jpg", 12, "/m/long0001.jpg"},                                // file part cut to 8 characters first
      {"/m/longname0007.jpg", 12, "/m/long0001.jpg"},                            // the cut removes the old number
      {"/m/\u00E4\u00E4\u00E4\u00E4\u00E4.jpg", 10, "/m/\u00E4\u00E40001.jpg"},  // characters, not bytes
      {"/m/abc.jpeg", 4, "/m/0001.jpeg"},
  };
  for (const Case& C : Cases) EXPECT_EQ(NextNumberedFileName(C.Name, C.MaxLength), C.Expected) << C.Name;
}

TEST(SameFile, DecidesByNameStampModeAndContents) {
  TempFolder A, B;
  const std::string One = A.File("song.wav", "RIFF-data");
  const std::string Two = B.File("SONG.WAV", "RIFF-data");
  const std::string Other = B.File("other.wav", "RIFF-data");
  const std::string Shorter = B.File("song.wav", "RIFF");
  for (const std::string& N : {One, Two, Other}) SetTime(N, 1000000000, 5);

  EXPECT_TRUE(SameFile(One, One, false));
  // A missing file does not count as the same file, even when both names are equal.
  EXPECT_FALSE(SameFile(A.Path() + "missing.wav", A.Path() + "missing.wav", false));
  EXPECT_TRUE(SameFile(One, Two, false));     // file names equal ignoring case
  EXPECT_FALSE(SameFile(One, Other, false));  // other file name, no CompareAlways
  EXPECT_TRUE(SameFile(One, Other, true));
  SetTime(Shorter, 1000000000, 5);
  EXPECT_FALSE(SameFile(One, Shorter, true));  // B shorter than A
  EXPECT_TRUE(SameFile(Shorter, One, true));   // bytes of B beyond A's length are not compared

  SetTime(Other, 1000000001, 5);
  EXPECT_FALSE(SameFile(One, Other, true));  // time stamp differs
  // The stamp is set back so that only the mode differs. Both modes are set explicitly, so the
  // outcome does not rest on the umask.
  SetTime(Other, 1000000000, 5);
  ::chmod(Other.c_str(), 0600);
  ::chmod(One.c_str(), 0644);
  EXPECT_FALSE(SameFile(One, Other, true));  // mode differs

  // On this file system names differing in case are different files...
  const std::string Lower = A.File("clip.avi", "one");
  const std::string Upper = A.File("CLIP.AVI", "two");
  EXPECT_FALSE(SameFile(Lower, Upper, false));
  // ...while two names of one file are the same file.
  const std::string Link = A.Path() + "link.avi";
  // A hard link gives a second name for one file, so SameFile must answer true although the names
  // differ and CompareAlways is false.
  ASSERT_EQ(::link(Lower.c_str(), Link.c_str()), 0);
  EXPECT_TRUE(SameFile(Lower, Link, false));
}

class CopyTest : public testing::Test {
protected:
  // The hook set in CopiesInBlocksKeepingStampAndMode captures a local by reference; clearing it
  // here keeps it from running after that local is gone.
  void TearDown() override { platform::SetProcessMessagesHook(nullptr); }
  TempFolder Dir;
  std::vector<std::int32_t> Reports;
  // Collects every progress value in call order; -1 marks the end of a copy.
  TCopyProgress Record = [this](std::int32_t P) { Reports.push_back(P); };
};

TEST_F(CopyTest, CopiesInBlocksKeepingStampAndMode) {
  // 131080 bytes of a repeating pattern. The reports fit blocks of 65535 bytes: 65535 of 131080 is
  // 49.99 % and 131070 is 99.99 %, shown as 50 and 100. The last 10 bytes give 100 again, then -1
  // ends the copy.
  std::string Data(65535 * 2 + 10, '\0');
  for (std::size_t I = 0; I < Data.size(); ++I) Data[I] = static_cast<char>(I * 7);
  const std::string Source = Dir.File("source.bin", Data);
  ::chmod(Source.c_str(), 0640);
  SetTime(Source, 1200000000, 123456789);
  int Processed = 0;
  // The hook only counts calls; the expected 3 fits one call per block.
  platform::SetProcessMessagesHook([&] { ++Processed; });

  // An existing target is replaced, not appended to.
  const std::string Target = Dir.File("target.bin", "old contents to be replaced, longer than nothing");
  ASSERT_TRUE(CopyFileWithProgress(Source, Target, Record));
  EXPECT_EQ(Reports, (std::vector<std::int32_t>{0, 50, 100, 100, -1}));
  EXPECT_EQ(Processed, 3);
  EXPECT_EQ(ReadAll(Target), Data);
  const struct stat Info = StatOf(Target);
  // Only the permission bits are compared; the file type bits of st_mode are masked off.
  EXPECT_EQ(Info.st_mode & 07777, 0640u);
  EXPECT_EQ(Info.st_mtim.tv_sec, 1200000000);
  EXPECT_EQ(Info.st_mtim.tv_nsec, 123456789);
  EXPECT_TRUE(SameFile(Source, Target, true));
}

TEST_F(CopyTest, EmptyFileReportsZeroThenEnd) {
  const std::string Source = Dir.File("empty.wav", "");
  ASSERT_TRUE(CopyFileWithProgress(Source, Dir.Path() + "copy.wav", Record));
  // An empty source still reports 0 before the end mark, and the target is created with size 0.
  EXPECT_EQ(Reports, (std::vector<std::int32_t>{0, -1}));
  EXPECT_TRUE(fs::exists(Dir.Path() + "copy.wav"));
  EXPECT_EQ(fs::file_size(Dir.Path() + "copy.wav"), 0u);
}

TEST_F(CopyTest, FailuresAnswerFalseAndLeaveNoTarget) {
  EXPECT_FALSE(CopyFileWithProgress(Dir.Path() + "missing", Dir.Path() + "t1", Record));
  // Even a source that cannot be opened gets the opening 0 and the closing -1.
  EXPECT_EQ(Reports, (std::vector<std::int32_t>{0, -1}));
  EXPECT_FALSE(fs::exists(Dir.Path() + "t1"));

  const std::string Source = Dir.File("s.txt", "abc");
  // A null progress handler is accepted.
  EXPECT_FALSE(CopyFileWithProgress(Source, Dir.Path() + "no/such/folder/t2", nullptr));
  // A folder as source fails and creates no target.
  EXPECT_FALSE(CopyFileWithProgress(Dir.Folder("sub"), Dir.Path() + "t3", nullptr));
  EXPECT_FALSE(fs::exists(Dir.Path() + "t3"));
  // A target that cannot be opened is left where it is.
  const std::string Folder = Dir.Folder("occupied");
  EXPECT_FALSE(CopyFileWithProgress(Source, Folder, nullptr));
  EXPECT_TRUE(fs::is_directory(Folder));
}

TEST_F(CopyTest, SameFileIsLeftAlone) {
  const std::string Source = Dir.File("s.txt", "precious");
  // Copying a name onto itself is a success that does nothing, not even a progress report.
  EXPECT_TRUE(CopyFileWithProgress(Source, Source, Record));
  EXPECT_TRUE(Reports.empty());
  // Another name of the same file: copying would truncate the source.
  const std::string Alias = Dir.Path() + "./s.txt";
  // Dir.Path() plus ./s.txt names the source again. Answering true without copying leaves its
  // contents intact.
  EXPECT_TRUE(CopyFileWithProgress(Source, Alias, Record));
  EXPECT_EQ(ReadAll(Source), "precious");
}

TEST_F(CopyTest, ProgressHandlerErrorsAreIgnored) {
  const std::string Source = Dir.File("s.txt", "abc");
  int Calls = 0;
  // The handler throws on each of its three calls, 0, 100 and -1 for one block; the copy still
  // finishes and answers true.
  EXPECT_TRUE(CopyFileWithProgress(Source, Dir.Path() + "t.txt", [&](std::int32_t) {
    ++Calls;
    throw std::runtime_error("handler failed");
  }));
  EXPECT_EQ(Calls, 3);
  EXPECT_EQ(ReadAll(Dir.Path() + "t.txt"), "abc");
}

TEST_F(CopyTest, ACopyThatFailsMidwayLeavesNoPartialFile) {
  // A file size limit makes the disk "full" after the first block.
  const std::string Source = Dir.File("big.bin", std::string(65535 * 3, 'b'));
  const std::string Target = Dir.File("big-copy.bin", "previous copy");
  // The old limit is saved so it can be put back right after the copy, before any expectation can
  // end the test early.
  struct rlimit Saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &Saved), 0);
  // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the test
  // process.
  const auto PreviousHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit Small = Saved;
  // 100000 bytes lets the first 65535-byte block through and stops the second, which would reach
  // 131070.
  Small.rlim_cur = 100000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &Small), 0);
  const bool Copied = CopyFileWithProgress(Source, Target, Record);
  ::setrlimit(RLIMIT_FSIZE, &Saved);
  ::signal(SIGXFSZ, PreviousHandler);

  EXPECT_FALSE(Copied);
  EXPECT_EQ(Reports.back(), -1);
  // The old target survives the failed copy, and the sorted listing below shows that no other file
  // is left behind.
  EXPECT_EQ(ReadAll(Target), "previous copy");
  std::vector<std::string> Names;
  for (const auto& E : fs::directory_iterator(Dir.Path())) Names.push_back(E.path().filename().string());
  std::sort(Names.begin(), Names.end());
  EXPECT_EQ(Names, (std::vector<std::string>{"big-copy.bin", "big.bin"}));
}
