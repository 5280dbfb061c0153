// The movie devices with real files made by our writer: which picture is
// shown when, how playing ends, and how damaged and hostile files end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>
#include <vector>

#include "Platform/Core/Clock.h"
#include "Platform/Sound/SoundDevice.h"
#include "Platform/Video/MovieDevice.h"
#include "tests/Video/VideoTestMedia.h"

using namespace platform;
using videotest::Clip;
using videotest::ColourDistance;
using videotest::FrameColour;
using videotest::MakeClip;

namespace {

// Reads the whole file into memory; a file that cannot be opened gives an empty vector.
std::vector<char> ReadAll(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

// Creates or truncates the file and writes the bytes. An empty vector leaves an empty file, as the
// refusal test needs.
void WriteAll(const std::string& Path, const std::vector<char>& Bytes) {
  std::ofstream(Path, std::ios::binary).write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
}

// Samples the middle row at a quarter of the width, which lies in the left half that stays
// coloured when HalfWhite makes the right half white. For 80 x 60 that is row 30, column 20. The
// alpha is forced opaque so only the colour is compared.
TColor32 CentreOf(const MovieFrame& F) { return F.Bits[(F.Height / 2) * F.Stride + F.Width / 4] | 0xFF000000u; }

// Plays Device on Clock to Until (or its end), calling the panel's rhythm:
// Advance at every due tick. Returns the tick at which it ended or failed.
std::uint32_t RunToEnd(MovieDevice& Device, VirtualClock& Clock, std::uint32_t Until) {
  // Time moves only between Advance calls, so each call sees the clock exactly at a due tick.
  while (Clock.TickCount() < Until) {
    Device.Advance();
    const MovieState S = Device.State();
    if (S == MovieState::Ended || S == MovieState::Failed) return Clock.TickCount();
    const auto Due = Device.NextDueTick();
    const std::uint32_t Now = Clock.TickCount();
    // Jumps to the next due tick when it lies ahead. Otherwise it moves 1 ms, so the clock always
    // moves and the loop stops at Until even if the device never ends.
    Clock.Advance(Due && *Due > Now ? *Due - Now : 1);
  }
  // Until was reached without Ended or Failed. This value fails every upper bound the tests check.
  return UINT32_MAX;
}

// The centre colour shown at each of the times, played from 0.
std::vector<TColor32> ColoursAt(const std::string& File, const std::vector<std::uint32_t>& Times) {
  // A fresh clock from 0 on each call, so two calls replay the same file on the same timeline.
  VirtualClock Clock;
  ScopedClock Use(Clock);
  auto Device = CreateVirtualMovieDevice();
  Device->Open(File, 64, 48);
  Device->Play();
  std::vector<TColor32> Colours;
  for (std::uint32_t T : Times) {
    // Times must not decrease, since the difference is unsigned.
    Clock.Advance(T - Clock.TickCount());
    Device->Advance();
    // 0 records that no picture was there yet.
    Colours.push_back(Device->Picture() ? CentreOf(*Device->Picture()) : 0);
  }
  return Colours;
}

}  // namespace

TEST(VirtualMovie, ShowsTheLastFrameDueAndEndsWithTheLongerStream) {
  TempFolder Dir;
  Clip C;  // 50 frames at 25 fps: 2 s of pictures
  C.SoundSeconds = 2.5;
  MakeClip(Dir / "a.mp4", C);
  VirtualClock Clock;
  ScopedClock Use(Clock);
  auto Device = CreateVirtualMovieDevice();
  Device->Open(Dir / "a.mp4", 80, 60);
  EXPECT_EQ(Device->Picture(), nullptr);
  Device->Play();
  // 39 still shows frame 0 and 40 shows frame 1. 2300 lies past the 2 s of pictures while the
  // sound still plays.
  for (std::uint32_t T : {0u, 39u, 40u, 1000u, 1999u, 2300u}) {
    Clock.Advance(T - Clock.TickCount());
    Device->Advance();
    ASSERT_NE(Device->Picture(), nullptr) << T;
    // Frame index from 40 ms per frame, held at the last frame. For example, 1000 gives 25, and
    // 2300 gives 57, which is clamped to 49.
    const int Expected = std::min<int>(static_cast<int>(T / 40), 49);
    EXPECT_LE(ColourDistance(CentreOf(*Device->Picture()), FrameColour(Expected)), 6) << "at " << T;
    EXPECT_EQ(Device->State(), MovieState::Playing) << T;
  }
  // The sound (2.5 s) outlasts the pictures; the end comes with it.
  const std::uint32_t End = RunToEnd(*Device, Clock, 5000);
  // The end follows the 2.5 s of sound, with some slack for the device's pacing.
  EXPECT_GE(End, 2490u);
  EXPECT_LE(End, 2600u);
  EXPECT_EQ(Device->State(), MovieState::Ended);
  // Once ended, nothing is due any more, so the panel has no tick to wait for.
  EXPECT_FALSE(Device->NextDueTick());
}

TEST(VirtualMovie, PauseKeepsThePositionAndStopStartsAgainFromTheBeginning) {
  TempFolder Dir;
  Clip C;
  // Without sound, the 2 s of pictures alone decide the end.
  C.AudioCodec.clear();
  MakeClip(Dir / "a.mp4", C);
  VirtualClock Clock;
  ScopedClock Use(Clock);
  auto Device = CreateVirtualMovieDevice();
  Device->Open(Dir / "a.mp4", 80, 60);
  Device->Play();
  Clock.Advance(500);
  Device->Advance();
  // Paused at 500 ms of media.
  Device->Pause();
  EXPECT_FALSE(Device->NextDueTick());
  // The 3000 ms spent paused must not move the media position.
  Clock.Advance(3000);
  EXPECT_EQ(Device->State(), MovieState::Paused);
  Device->Play();
  Clock.Advance(300);
  Device->Advance();
  // 500 ms before the pause plus 300 after it is 800 ms, and 800 / 40 gives frame 20.
  EXPECT_LE(ColourDistance(CentreOf(*Device->Picture()), FrameColour(20)), 6);  // 800 ms of media
  // Stop followed by Play starts again at the first frame, not at 800 ms.
  Device->Stop();
  Device->Play();
  Device->Advance();
  EXPECT_LE(ColourDistance(CentreOf(*Device->Picture()), FrameColour(0)), 6);
  EXPECT_EQ(RunToEnd(*Device, Clock, 10000) - Clock.TickCount(), 0u);
  // After the restart the whole clip plays again and ends normally.
  EXPECT_EQ(Device->State(), MovieState::Ended);
}

// An independent decode: the ffmpeg program scales frame 13 to the same
// size with the same scaler; our picture must match within its rounding.
TEST(VirtualMovie, PictureEqualsAnIndependentDecodeAtThePanelSize) {
  // Skipped where the ffmpeg program is not on the path.
  if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg program";
  TempFolder Dir;
  Clip C;
  C.HalfWhite = true;
  MakeClip(Dir / "a.mp4", C);
  const std::string Raw = Dir / "frame.bgra";
  // n counts frames from 0, so this selects frame 13. The output is headerless raw BGRA, 4 bytes
  // per pixel, which is why its size must be exactly 200 * 100 * 4.
  const std::string Command = "ffmpeg -v error -i '" + (Dir / "a.mp4") +
                              "' -vf 'select=eq(n\\,13),scale=200:100:flags=bilinear' -frames:v 1 -f rawvideo "
                              "-pix_fmt bgra '" +
                              Raw + "'";
  ASSERT_EQ(std::system(Command.c_str()), 0);
  const std::vector<char> Reference = ReadAll(Raw);
  ASSERT_EQ(Reference.size(), 200u * 100u * 4u);

  VirtualClock Clock;
  ScopedClock Use(Clock);
  auto Device = CreateVirtualMovieDevice();
  Device->Open(Dir / "a.mp4", 200, 100);
  Device->Play();
  // Frame 13 begins at 520 ms. The extra 5 ms keeps the sample clear of the frame boundary.
  Clock.Advance(13 * 40 + 5);
  Device->Advance();
  const MovieFrame* F = Device->Picture();
  ASSERT_NE(F, nullptr);
  int Worst = 0;
  for (int Y = 0; Y < 100; ++Y)
    for (int X = 0; X < 200; ++X) {
      TColor32 Theirs = 0;
      // Copies each pixel's 4 bytes as they are, with no conversion.
      std::memcpy(&Theirs, &Reference[(static_cast<std::size_t>(Y) * 200 + X) * 4], 4);
      Worst = std::max(Worst, ColourDistance(F->Bits[Y * F->Stride + X], Theirs));
    }
  // The largest difference over all 20000 pixels must stay within scaler rounding.
  EXPECT_LE(Worst, 3);
}

TEST(VirtualMovie, AQuarterTurnFromTheDisplayMatrixIsShown) {
  TempFolder Dir;
  Clip C;
  C.HalfWhite = true;  // left half coloured, right half white
  C.Rotation = 90;
  C.Frames = 5;
  C.AudioCodec.clear();
  MakeClip(Dir / "r.mp4", C);
  // The probe reports the size after the quarter turn.
  const MovieInfo Info = ProbeMovie(Dir / "r.mp4");
  EXPECT_EQ(Info.Rotation, 90);
  EXPECT_EQ(Info.Width, 120);
  EXPECT_EQ(Info.Height, 160);
  VirtualClock Clock;
  ScopedClock Use(Clock);
  auto Device = CreateVirtualMovieDevice();
  // The panel has the turned picture's 3 : 4 shape, so the scaling does not distort the halves.
  Device->Open(Dir / "r.mp4", 60, 80);
  Device->Play();
  // At tick 0, right after Play, frame 0 is due.
  Device->Advance();
  const MovieFrame* F = Device->Picture();
  ASSERT_NE(F, nullptr);
  // Turned clockwise, the left half comes to the top.
  EXPECT_LE(ColourDistance(F->Bits[10 * F->Stride + 30], FrameColour(0)), 6);
  // Row 70 of 80 lies in the bottom half, where the white half lands.
  EXPECT_LE(ColourDistance(F->Bits[70 * F->Stride + 30], 0xFFFFFFFF), 6);
}

TEST(VirtualMovie, ADamagedFileShowsTheSamePicturesOnEveryRun) {
  TempFolder Dir;
  Clip C;
  C.Frames = 100;
  C.Width = 320;
  C.Height = 240;
  C.HalfWhite = true;
  MakeClip(Dir / "a.mp4", C);
  std::vector<char> Bytes = ReadAll(Dir / "a.mp4");
  // 2000 bytes flipped in the middle of the picture data.
  std::srand(7);
  for (int I = 0; I < 2000; ++I)
    Bytes[Bytes.size() / 3 + static_cast<std::size_t>(std::rand()) % (Bytes.size() / 2)] ^= 0xFF;
  WriteAll(Dir / "d.mp4", Bytes);
  std::vector<std::uint32_t> Times;
  // 100 sample times, one per frame of the 4 s clip.
  for (std::uint32_t T = 0; T < 4000; T += 40) Times.push_back(T);
  // Two independent plays from a fresh clock must show identical centre colours at every sample.
  EXPECT_EQ(ColoursAt(Dir / "d.mp4", Times), ColoursAt(Dir / "d.mp4", Times));
}

// Damaged files end as far as their data allows, never by hanging: a
// truncated file where its data ends, an unknown picture codec (every
// mention of its FourCC replaced) with its sound over black, a file whose
// media data is all zeros (the index stays) as failed.
TEST(VirtualMovie, DamagedFilesEndAsFarAsTheirDataAllows) {
  // EarliestEnd and LatestEnd bound the tick RunToEnd returns. Picture says whether a picture
  // exists when playing stops.
  struct Case {
    const char* Name;
    const char* Extension;
    std::string VideoCodec, AudioCodec;
    int Frames;
    std::function<void(std::vector<char>&)> Damage;
    MovieState Expected;
    std::uint32_t EarliestEnd, LatestEnd;
    bool Picture;
  };
  // Overwrites every occurrence of the two FourCC spellings, wherever it falls in the file.
  auto ReplaceFourCC = [](std::vector<char>& Bytes) {
    for (std::size_t I = 0; I + 4 <= Bytes.size(); ++I)
      if (std::memcmp(&Bytes[I], "MP42", 4) == 0 || std::memcmp(&Bytes[I], "mp42", 4) == 0)
        std::memcpy(&Bytes[I], "QQQQ", 4);
  };
  // Zeros everything from just past the first "mdat" tag to the end of the file. The ASSERT only
  // leaves the lambda, so the case still runs.
  auto ZeroMediaData = [](std::vector<char>& Bytes) {
    const std::size_t Mdat = std::string(Bytes.begin(), Bytes.end()).find("mdat");
    ASSERT_NE(Mdat, std::string::npos);
    std::fill(Bytes.begin() + static_cast<std::ptrdiff_t>(Mdat) + 4, Bytes.end(), 0);
  };
  // The truncated 100-frame (4 s) clip keeps about half its data, so it must end somewhere between
  // 0.5 and 3.5 s. The unknown codec ends with its 2 s of sound. The zeroed file must fail no
  // later than the watchdog.
  const Case Cases[] = {
      {"truncated", "mp4", "libx264", "aac", 100, [](std::vector<char>& B) { B.resize(B.size() / 2); },
       MovieState::Ended, 500, 3500, true},
      {"unknown picture codec", "avi", "msmpeg4v2", "pcm_s16le", 50, ReplaceFourCC, MovieState::Ended, 1940, 2060,
       false},
      {"no decodable data", "mp4", "libx264", "aac", 50, ZeroMediaData, MovieState::Failed, 0, MovieWatchdogMs, false},
  };
  for (const Case& K : Cases) {
    TempFolder Dir;
    Clip C;
    C.VideoCodec = K.VideoCodec;
    C.AudioCodec = K.AudioCodec;
    C.Frames = K.Frames;
    // The extension follows the container the codec pair is written into.
    const std::string Made = Dir / (std::string("a.") + K.Extension);
    const std::string Damaged = Dir / (std::string("d.") + K.Extension);
    MakeClip(Made, C);
    std::vector<char> Bytes = ReadAll(Made);
    K.Damage(Bytes);
    WriteAll(Damaged, Bytes);
    VirtualClock Clock;
    ScopedClock Use(Clock);
    auto Device = CreateVirtualMovieDevice();
    Device->Open(Damaged, 80, 60);
    Device->Play();
    // 20000 lies far beyond every expected end, so a hang returns UINT32_MAX and fails LatestEnd.
    const std::uint32_t End = RunToEnd(*Device, Clock, 20000);
    EXPECT_EQ(Device->State(), K.Expected) << K.Name;
    EXPECT_GE(End, K.EarliestEnd) << K.Name;
    EXPECT_LE(End, K.LatestEnd) << K.Name;
    EXPECT_EQ(Device->Picture() != nullptr, K.Picture) << K.Name;
  }
}

TEST(VirtualMovie, FilesThatCannotBePlayedAreRefusedAtOnce) {
  TempFolder Dir;
  WriteAll(Dir / "empty.mp4", {});
  std::vector<char> Noise(100000);
  std::srand(3);
  for (char& B : Noise) B = static_cast<char>(std::rand());
  WriteAll(Dir / "noise.mp4", Noise);
  // A FIFO with no writer would block an ordinary open for reading. The 2 s bound checks that Open
  // does not wait on it.
  ASSERT_EQ(::mkfifo((Dir / "fifo.mp4").c_str(), 0600), 0);
  // The empty name stands for the folder itself.
  for (const std::string Name : {"missing.mp4", "empty.mp4", "noise.mp4", "fifo.mp4", ""}) {
    VirtualClock Clock;
    ScopedClock Use(Clock);
    auto Device = CreateVirtualMovieDevice();
    const auto Before = std::chrono::steady_clock::now();
    EXPECT_THROW(Device->Open(Name.empty() ? Dir.Path() : Dir / Name, 80, 60), MediaError) << Name;
    // Refusal must come at once: under 2 s of real time, since the virtual clock does not move.
    EXPECT_LT(std::chrono::steady_clock::now() - Before, std::chrono::seconds(2)) << Name;
    // The probe refuses the same inputs with the same error.
    EXPECT_THROW(ProbeMovie(Name.empty() ? Dir.Path() : Dir / Name), MediaError) << Name;
  }
}
