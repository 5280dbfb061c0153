// lmotool export on small shows built for the test: what the file holds,
// that its frames are what render shows, that its sound is where the show
// plays sounds, and how bad input ends.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "Platform/Core/Clock.h"
#include "Platform/Pictures/Picture.h"
#include "Platform/Video/MovieDevice.h"
#include "Platform/Video/SoundMix.h"
#include "tests/Video/VideoTestMedia.h"

namespace fs = std::filesystem;

namespace {

struct RunResult {
  int Status = -1;
  std::string Err;
};

const std::string Media = std::string(LMO_SOURCE_DIR) + "/examples/demo/media/";

std::string Quote(const std::string& S) { return "'" + S + "'"; }

class Export : public ::testing::Test {
protected:
  RunResult Tool(const std::string& Arguments) {
    const std::string ErrFile = Dir / "stderr.txt";
    const std::string Command = std::string(LMOTOOL_PATH) + " " + Arguments + " >/dev/null 2>" + ErrFile;
    const int Raw = std::system(Command.c_str());
    RunResult R;
    R.Status = WIFEXITED(Raw) ? WEXITSTATUS(Raw) : -1;
    std::ifstream In(ErrFile);
    R.Err.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
    return R;
  }

  // Builds a show from its slides' JSON (the objects of each slide).
  std::string Show(const std::string& Name, const std::string& SlidesJson) {
    const std::string Json = Dir / (Name + ".json");
    std::ofstream(Json) << R"({"FileType": 1793, "UserValue": 0, "Slides": )" << SlidesJson << "}";
    const std::string Lmo = Dir / (Name + ".lmo");
    EXPECT_EQ(Tool("build " + Quote(Json) + " -o " + Quote(Lmo)).Status, 0);
    return Lmo;
  }

  TempFolder Dir;
};

std::string Rect(std::uint32_t Colour, int Duration) {
  return R"({"Class": "TPVPColorRect", "TimingMode": 0, "Duration": )" + std::to_string(Duration) +
         R"(, "Placement": [0, 0, 1, 1], "RectColor": )" + std::to_string(Colour) + "}";
}

struct Streams {
  double DurationS = 0;
  std::int64_t VideoFrames = 0;
  std::string Video, Audio;
  int Width = 0, Height = 0, Rate = 0;
};

Streams Probe(const std::string& File) {
  Streams S;
  AVFormatContext* F = nullptr;
  if (avformat_open_input(&F, File.c_str(), nullptr, nullptr) < 0) return S;
  avformat_find_stream_info(F, nullptr);
  S.DurationS = static_cast<double>(F->duration) / AV_TIME_BASE;
  for (unsigned I = 0; I < F->nb_streams; ++I) {
    const AVCodecParameters* P = F->streams[I]->codecpar;
    if (P->codec_type == AVMEDIA_TYPE_VIDEO) {
      S.Video = avcodec_get_name(P->codec_id);
      S.VideoFrames = F->streams[I]->nb_frames;
      S.Width = P->width;
      S.Height = P->height;
    } else if (P->codec_type == AVMEDIA_TYPE_AUDIO) {
      S.Audio = avcodec_get_name(P->codec_id);
      S.Rate = P->sample_rate;
    }
  }
  avformat_close_input(&F);
  return S;
}

// The exported picture of frame N (decoded by our own movie device).
std::vector<TColor32> ExportedFrame(const std::string& File, int N, int Fps, int W, int H) {
  platform::VirtualClock Clock;
  platform::ScopedClock Use(Clock);
  auto Device = platform::CreateVirtualMovieDevice();
  Device->Open(File, W, H);
  Device->Play();
  Clock.Advance(static_cast<std::uint64_t>(std::ceil(N * 1000.0 / Fps)));
  Device->Advance();
  const platform::MovieFrame* F = Device->Picture();
  if (!F) return {};
  return std::vector<TColor32>(F->Bits, F->Bits + static_cast<std::ptrdiff_t>(F->Height) * F->Stride);
}

std::vector<TColor32> PngPixels(const std::string& File) {
  std::ifstream In(File, std::ios::binary);
  const std::vector<std::uint8_t> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  auto Pic = platform::DecodePicture("png", Bytes);
  return Pic->Raster()->Pixels;
}

double Psnr(const std::vector<TColor32>& A, const std::vector<TColor32>& B) {
  if (A.size() != B.size() || A.empty()) return 0;
  double Sum = 0;
  for (std::size_t I = 0; I < A.size(); ++I)
    for (int Shift : {0, 8, 16}) {
      const double D = static_cast<double>((A[I] >> Shift) & 0xFF) - static_cast<double>((B[I] >> Shift) & 0xFF);
      Sum += D * D;
    }
  const double Mse = Sum / (static_cast<double>(A.size()) * 3);
  return Mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / Mse);
}

// Root mean square of the export's sound between two times.
double Energy(const std::vector<float>& Sound, double FromMs, double ToMs) {
  const std::size_t From = static_cast<std::size_t>(FromMs * 44.1) * 2, To = static_cast<std::size_t>(ToMs * 44.1) * 2;
  double Sum = 0;
  std::size_t N = 0;
  for (std::size_t I = From; I < To && I < Sound.size(); ++I, ++N) Sum += Sound[I] * Sound[I];
  return N ? std::sqrt(Sum / static_cast<double>(N)) : 0;
}

}  // namespace

// Three coloured seconds, a photo coming in with a cross-fade, a typed text
// and a sound: the file's streams and length, its frames against render,
// and its sound where the show sounds.
TEST_F(Export, TheShowsPicturesAndSoundsAreInTheFile) {
  const std::string Lmo = Show(
      "show",
      "[{\"Objects\": [" + Rect(0x0000FF, 1000) + "," + Rect(0x00FF00, 1000) + "," + Rect(0xFF0000, 1000) +
          R"(,{"Class": "TPVPPicture", "TimingMode": 0, "Duration": 1500, "Placement": [0, 0, 1, 1], "FileName": ")" +
          Media + R"(sunset.jpg", "TransitionClass": "TTPAlphablendingMMX"})" +
          R"(,{"Class": "TPIPSound", "TimingMode": 0, "Duration": 1500, "FileName": ")" + Media + R"(chords.wav"})" +
          "]}]");
  const std::string Out = Dir / "show.mp4";
  ASSERT_EQ(Tool("export " + Quote(Lmo) + " -o " + Quote(Out) + " --size 320x240 --fps 25 --preset ultrafast").Status,
            0);
  const Streams S = Probe(Out);
  EXPECT_EQ(S.Video, "h264");
  EXPECT_EQ(S.Audio, "aac");
  EXPECT_EQ(S.Width, 320);
  EXPECT_EQ(S.Height, 240);
  EXPECT_EQ(S.Rate, 44100);
  // One pass: 3 x 1 s, the picture's 1.5 s, then the sound object until its
  // 12 s sound has ended; one frame per 40 ms of it.
  EXPECT_GT(S.DurationS, 16.0);
  EXPECT_LT(S.DurationS, 17.5);
  EXPECT_NEAR(static_cast<double>(S.VideoFrames), S.DurationS * 25, 2);

  // Frames against render --at at the same times.
  ASSERT_EQ(Tool("render " + Quote(Lmo) + " --size 320x240 --out " + Quote(Dir / "r") + " --at 200,1200,2200,3400,4600")
                .Status,
            0);
  for (int Ms : {200, 1200, 2200, 3400, 4600}) {
    const auto Ours = ExportedFrame(Out, Ms / 40, 25, 320, 240);
    const auto Rendered = PngPixels(Dir / ("r/at-" + std::to_string(Ms) + ".png"));
    EXPECT_GE(Psnr(Ours, Rendered), 35.0) << "at " << Ms;
  }
  // Sound only while the sound object plays (after the picture).
  std::vector<float> Sound;
  double Offset = 0;
  ASSERT_TRUE(platform::DecodeMovieSound(Out, Sound, Offset));
  EXPECT_LT(Energy(Sound, 100, 3000), 0.001);
  EXPECT_GT(Energy(Sound, 5000, 15000), 0.01);
}

TEST_F(Export, AVideosPicturesAndSoundAreInTheExport) {
  videotest::Clip C;  // 2 s, colour per frame, a 440 Hz tone
  videotest::MakeClip(Dir / "clip.mp4", C);
  const std::string Lmo =
      Show("video",
           "[{\"Objects\": [" + Rect(0, 100) +
               R"(,{"Class": "TPVPVideo", "TimingMode": 0, "Duration": 0, "Placement": [0, 0, 1, 1], "FileName": ")" +
               (Dir / "clip.mp4") + R"("}]}])");
  const std::string Out = Dir / "video.mp4";
  ASSERT_EQ(Tool("export " + Quote(Lmo) + " -o " + Quote(Out) + " --size 160x120 --fps 25 --preset ultrafast").Status,
            0);
  std::vector<float> Sound;
  double Offset = 0;
  ASSERT_TRUE(platform::DecodeMovieSound(Out, Sound, Offset));
  // The video starts at the object's first step, about 120 ms in.
  EXPECT_GT(Energy(Sound, 400, 1800), 0.1);
  const auto Frame = ExportedFrame(Out, 25, 25, 160, 120);  // 1 s in: about frame 22 of the clip
  ASSERT_FALSE(Frame.empty());
  int Best = 255;
  for (int I = 15; I < 30; ++I)
    Best = std::min(Best, videotest::ColourDistance(Frame[60 * 160 + 80], videotest::FrameColour(I)));
  EXPECT_LE(Best, 10);
}

TEST_F(Export, TheSameShowGivesTheSameBytesAndPngFramesMatchTheVideo) {
  const std::string Lmo = Show("c", "[{\"Objects\": [" + Rect(0x0000FF, 500) + "," + Rect(0x00FF00, 500) + "]}]");
  ASSERT_EQ(Tool("export " + Quote(Lmo) + " -o " + Quote(Dir / "a.mp4") + " --size 64x48").Status, 0);
  ASSERT_EQ(Tool("export " + Quote(Lmo) + " -o " + Quote(Dir / "b.mp4") + " --size 64x48").Status, 0);
  std::ifstream A(Dir / "a.mp4", std::ios::binary), B(Dir / "b.mp4", std::ios::binary);
  const std::string BytesA((std::istreambuf_iterator<char>(A)), {}), BytesB((std::istreambuf_iterator<char>(B)), {});
  EXPECT_FALSE(BytesA.empty());
  EXPECT_EQ(BytesA, BytesB);
  ASSERT_EQ(Tool("export " + Quote(Lmo) + " -o " + Quote(Dir / "png") + " --size 64x48 --format png").Status, 0);
  EXPECT_EQ(PngPixels(Dir / "png/frame-000000.png")[0] & 0xFFFFFF, 0u);  // before the first slide tick
  const auto First = PngPixels(Dir / "png/frame-000006.png");
  const auto Late = PngPixels(Dir / "png/frame-000020.png");  // 667 ms: the green one
  EXPECT_EQ(First[0] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(Late[0] & 0xFFFFFF, 0x00FF00u);
  EXPECT_FALSE(fs::exists(Dir / "png/frame-000040.png"));  // about 1.1 s in all
}

TEST_F(Export, LengthByUntilAndAClickForAnObjectWaitingForInput) {
  // The second rectangle waits for a key or click: without one the show
  // never ends; --input-wait clicks 300 ms after its work is done.
  const std::string Waiting = Show(
      "wait",
      "[{\"Objects\": [" + Rect(0x0000FF, 200) +
          R"(,{"Class": "TPVPColorRect", "TimingMode": 1, "Duration": 0, "Placement": [0, 0, 1, 1], "RectColor": 65280}]}])");
  ASSERT_EQ(Tool("export " + Quote(Waiting) + " -o " + Quote(Dir / "w.mp4") + " --size 64x48 --input-wait 300").Status,
            0);
  const Streams W = Probe(Dir / "w.mp4");
  EXPECT_GT(W.DurationS, 0.45);
  EXPECT_LT(W.DurationS, 0.8);
  ASSERT_EQ(
      Tool("export " + Quote(Waiting) + " -o " + Quote(Dir / "u.mp4") + " --size 64x48 --until 2500 --fps 10").Status,
      0);
  const Streams U = Probe(Dir / "u.mp4");
  EXPECT_EQ(U.VideoFrames, 25);
}

TEST_F(Export, BadInputEndsWithAMessageAndNoFile) {
  const std::string Lmo = Show("ok", "[{\"Objects\": [" + Rect(0xFF, 300) + "]}]");
  std::ofstream(Dir / "bad.lmo") << "not a show";
  fs::create_directories(Dir / "ro");
  ::chmod((Dir / "ro").c_str(), 0555);
  const bool Root = ::geteuid() == 0;
  struct Case {
    std::string Arguments;
    std::string Out;
  };
  const Case Cases[] = {
      {"-o " + Quote(Dir / "missing/x.mp4"), Dir / "missing/x.mp4"},
      {"-o " + Quote(Dir / "x0.mp4") + " --size 0x100", Dir / "x0.mp4"},
      {"-o " + Quote(Dir / "xbig.mp4") + " --size 9000x100", Dir / "xbig.mp4"},
      {"-o " + Quote(Dir / "xf0.mp4") + " --fps 0", Dir / "xf0.mp4"},
      {"-o " + Quote(Dir / "xf.mp4") + " --fps 241", Dir / "xf.mp4"},
      {"-o " + Quote(Dir / "xp.mp4") + " --preset sluggish", Dir / "xp.mp4"},
  };
  for (const Case& C : Cases) {
    const RunResult R = Tool("export " + Quote(Lmo) + " " + C.Arguments);
    EXPECT_NE(R.Status, 0) << C.Arguments;
    EXPECT_NE(R.Err.find("lmotool export:"), std::string::npos) << C.Arguments << ": " << R.Err;
    EXPECT_FALSE(fs::exists(C.Out)) << C.Arguments;
  }
  EXPECT_NE(Tool("export " + Quote(Dir / "bad.lmo") + " -o " + Quote(Dir / "y.mp4")).Status, 0);
  EXPECT_FALSE(fs::exists(Dir / "y.mp4"));
  if (!Root) {
    EXPECT_NE(Tool("export " + Quote(Lmo) + " -o " + Quote(Dir / "ro/z.mp4")).Status, 0);
    EXPECT_FALSE(fs::exists(Dir / "ro/z.mp4"));
  }
  // An odd size is rounded up to even, and said so.
  const RunResult Odd = Tool("export " + Quote(Lmo) + " -o " + Quote(Dir / "odd.mp4") + " --size 63x47");
  EXPECT_EQ(Odd.Status, 0);
  EXPECT_NE(Odd.Err.find("64x48"), std::string::npos);
  EXPECT_EQ(Probe(Dir / "odd.mp4").Width, 64);
  // Nothing but the finished file is left in the folder.
  for (const auto& Entry : fs::directory_iterator(Dir.Path()))
    EXPECT_EQ(Entry.path().filename().string().find(".part-"), std::string::npos) << Entry.path();
}

TEST_F(Export, AnInterruptedExportLeavesNoFile) {
  const std::string Lmo = Show("long", "[{\"Objects\": [" + Rect(0xFF, 600000) + "]}]");
  const std::string Out = Dir / "long.mp4";
  const std::string Command = std::string(LMOTOOL_PATH) + " export " + Quote(Lmo) + " -o " + Quote(Out) +
                              " --size 640x480 --preset ultrafast 2>/dev/null & sleep 1; kill -INT $!; wait $!";
  const int Raw = std::system(("bash -c " + Quote(Command)).c_str());
  EXPECT_NE(Raw, 0);
  EXPECT_FALSE(fs::exists(Out));
  for (const auto& Entry : fs::directory_iterator(Dir.Path()))
    EXPECT_EQ(Entry.path().filename().string().find(".part-"), std::string::npos) << Entry.path();
}

// The typewriter's click sounds when each character appears: every onset of
// sound in the export lies within one video frame of a change of the screen.
TEST_F(Export, TypewriterClicksSoundWithTheTypedCharacters) {
  const std::string Lmo = Show(
      "typed",
      "[{\"Objects\": [" + Rect(0, 100) +
          R"(,{"Class": "TPVPText", "TimingMode": 0, "Duration": 500, "Placement": [0, 0, 1, 1], "Text": "Lumora spielt", "AnimationClass": "TTAPTypeWriter", "Font": {"Name": "Arial", "Size": 24, "Color": 16777215, "Style": []}, "Alignment": 0, "EffectColor": 0, "EffectColor2": 0, "EffectStyle": 0}]}])");
  const std::string Out = Dir / "typed.mp4";
  ASSERT_EQ(Tool("export " + Quote(Lmo) + " -o " + Quote(Out) + " --size 320x240 --fps 25 --preset ultrafast").Status,
            0);
  ASSERT_EQ(Tool("render " + Quote(Lmo) + " --size 320x240 --frames --until 4000 --out " + Quote(Dir / "f")).Status, 0);
  std::vector<double> Changes;
  for (const auto& Entry : fs::directory_iterator(Dir / "f")) {
    const std::string Name = Entry.path().stem().string();  // frame-SEQ-MS
    Changes.push_back(std::stod(Name.substr(Name.rfind('-') + 1)));
  }
  std::vector<float> Sound;
  double Offset = 0;
  ASSERT_TRUE(platform::DecodeMovieSound(Out, Sound, Offset));
  std::vector<double> Onsets;
  int Quiet = 0;
  for (double Ms = 0; Ms + 2 < static_cast<double>(Sound.size()) / 88.2; Ms += 2) {
    const bool Loud = Energy(Sound, Ms, Ms + 2) > 0.02;
    if (Loud && Quiet >= 5) Onsets.push_back(Ms);
    Quiet = Loud ? 0 : Quiet + 1;
  }
  EXPECT_GE(Onsets.size(), 5u);
  for (double Onset : Onsets) {
    double Nearest = 1e9;
    for (double C : Changes) Nearest = std::min(Nearest, std::fabs(C - Onset));
    EXPECT_LE(Nearest, 40.0) << "a click at " << Onset << " ms";
  }
}

// info names each video's length, size and codecs; check fails for a video
// that cannot be played.
TEST_F(Export, InfoAndCheckReportWhetherVideosPlay) {
  videotest::Clip C;
  videotest::MakeClip(Dir / "clip.mp4", C);
  std::ofstream(Dir / "noise.mp4") << std::string(5000, 'x');
  auto VideoShow = [&](const std::string& Name, const std::string& File) {
    return Show(
        Name,
        "[{\"Objects\": [" + Rect(0, 100) +
            R"(,{"Class": "TPVPVideo", "TimingMode": 0, "Duration": 0, "Placement": [0, 0, 1, 1], "FileName": ")" +
            File + R"("}]}])");
  };
  const std::string Good = VideoShow("good", Dir / "clip.mp4"), Bad = VideoShow("bad", Dir / "noise.mp4");
  const std::string Info = Dir / "info.txt";
  ASSERT_EQ(std::system((std::string(LMOTOOL_PATH) + " info " + Quote(Good) + " > " + Quote(Info)).c_str()), 0);
  std::ifstream In(Info);
  const std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  EXPECT_NE(Text.find("video: 2.0 s, 160x120 h264 + aac"), std::string::npos) << Text;
  EXPECT_EQ(Tool("check " + Quote(Good)).Status, 0);
  EXPECT_EQ(Tool("check " + Quote(Bad)).Status, 1);
}

// MIDI is rendered with the sound font the player uses: a note held for two
// quarters (1 s) sounds, then fades; a damaged file gives nothing.
TEST_F(Export, MidiIsRenderedWithThePlayersSoundFont) {
  const std::vector<std::uint8_t> Midi = {'M',  'T',  'h', 'd', 0,  0,    0,  6,  0,    0,    0,    1,    0,   48,  //
                                          'M',  'T',  'r', 'k', 0,  0,    0,  13,                                   //
                                          0x00, 0x90, 60,  100, 96, 0x80, 60, 0,  0x00, 0xFF, 0x2F, 0x00, 0x00};
  std::ofstream(Dir / "note.mid", std::ios::binary).write(reinterpret_cast<const char*>(Midi.data()), 35);
  std::ofstream(Dir / "bad.mid", std::ios::binary) << "MThd but nothing more";
  // The mixer chooses the sound font when it opens.
  std::vector<float> Sound;
  ASSERT_TRUE(platform::DecodeSoundFile(Media + "chords.wav", Sound));
  ASSERT_TRUE(platform::DecodeSoundFile(Dir / "note.mid", Sound));
  EXPECT_GT(Energy(Sound, 100, 900), 0.005);
  EXPECT_GE(Sound.size() / 2, 44100u);
  EXPECT_FALSE(platform::DecodeSoundFile(Dir / "bad.mid", Sound) && Energy(Sound, 0, 1000) > 0.001);
}
