// Pictures decoded and videos opened ahead while the show holds on an
// object: the screens are those of doing the work in the object's own step,
// frame for frame; a jump drops what was prepared; a file replaced after it
// was read is read again.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "Platform/Pictures/Picture.h"
#include "SlideObjects/PVPPicture.h"
#include "SlideObjects/PVPVideo.h"
#include "Tools/MediaFiles.h"
#include "Transitions/AlphablendingTransition.h"
#include "tests/Pictures/Encoders.h"
#include "tests/Player/PlayerTestSupport.h"
#include "tests/Support/TempFolder.h"
#include "tests/Video/VideoTestMedia.h"

namespace playertest {
namespace {

constexpr std::int32_t StageW = 160, StageH = 120;

picturetest::ByteVector FlatPng(int Width, int Height, std::uint8_t R, std::uint8_t G, std::uint8_t B) {
  picturetest::PngSpec Spec;
  Spec.Width = Width;
  Spec.Height = Height;
  Spec.ColorType = 2;
  Spec.Rows.assign(Height, picturetest::ByteVector());
  for (auto& Row : Spec.Rows)
    for (int X = 0; X < Width; ++X) Row.insert(Row.end(), {R, G, B});
  return Spec.Rows.empty() ? picturetest::ByteVector{} : picturetest::WritePng(Spec);
}

// A PNG with alpha whose colours change across it (drawn over black).
picturetest::ByteVector GradientPngWithAlpha(int Width, int Height) {
  picturetest::PngSpec Spec;
  Spec.Width = Width;
  Spec.Height = Height;
  Spec.ColorType = 6;
  for (int Y = 0; Y < Height; ++Y) {
    picturetest::ByteVector Row;
    for (int X = 0; X < Width; ++X)
      Row.insert(Row.end(), {static_cast<std::uint8_t>(X * 255 / Width), static_cast<std::uint8_t>(Y * 255 / Height),
                             static_cast<std::uint8_t>((X + Y) & 0xFF), static_cast<std::uint8_t>(128 + (X & 127))});
    Spec.Rows.push_back(std::move(Row));
  }
  return picturetest::WritePng(Spec);
}

std::unique_ptr<TPVPPicture> PictureOf(const std::string& File, bool WithTransition, TRelRect Placement,
                                       bool Fill = false) {
  auto P = std::make_unique<TPVPPicture>();
  P->FileName = File;
  P->TransitionClass = WithTransition ? TTPAlphablendingMMX::StaticClass() : nullptr;
  P->Placement = Placement;
  P->FillBackground = Fill;
  P->FillColor = 0x00306090;
  P->TimingMode = 0;
  P->Duration = 300;
  return P;
}

std::unique_ptr<TPVPVideo> VideoOf(const std::string& File, TRelRect Placement) {
  auto V = std::make_unique<TPVPVideo>();
  V->FileName = File;
  V->Placement = Placement;
  V->TimingMode = 0;
  V->Duration = 0;
  return V;
}

std::unique_ptr<TimedObject> Hold(int Duration) {
  auto Obj = std::make_unique<TimedObject>();
  Obj->TimingMode = 0;
  Obj->Duration = Duration < 0 ? 0 : static_cast<std::uint32_t>(Duration);
  Obj->StepsToFinish = Duration < 0 ? -1 : 1;
  return Obj;
}

std::unique_ptr<TSlide> SlideOf(std::vector<std::unique_ptr<TDavazozavPlugin>> Objects) {
  auto Slide = std::make_unique<TSlide>();
  for (auto& Obj : Objects) Slide->Objects.AddObject(std::move(Obj));
  return Slide;
}

template <class... T>
std::vector<std::unique_ptr<TDavazozavPlugin>> Objects(std::unique_ptr<T>... Items) {
  std::vector<std::unique_ptr<TDavazozavPlugin>> List;
  (List.push_back(std::move(Items)), ...);
  return List;
}

struct Played {
  std::vector<platform::Frame> Frames;
  platform::WorkAhead::Counts Counts;
};

// Plays Slides until Limit with or without the decode-ahead; Setup may add
// events and probes to the run.
Played Play(TSlides& Slides, bool Ahead, std::uint64_t Limit, const std::function<void(OffscreenRun&)>& Setup = {}) {
  OffscreenRun Run(StageW, StageH);
  Run.Settings.DecodeAhead = Ahead;
  if (Setup) Setup(Run);
  Played Result;
  Run.Play(Slides, Limit, [&](TKivoSlideShowPlayerForm& Window) { Result.Counts = Window.DecodeAheadCounts(); });
  Result.Frames = Run.Screen->Frames();
  return Result;
}

// "" when both runs showed the same frames at the same times.
std::string Difference(const std::vector<platform::Frame>& Got, const std::vector<platform::Frame>& Want) {
  if (Got.size() != Want.size())
    return std::to_string(Got.size()) + " frames instead of " + std::to_string(Want.size());
  for (std::size_t I = 0; I < Got.size(); ++I) {
    if (Got[I].Time != Want[I].Time) return "frame " + std::to_string(I) + " at another time";
    if (Got[I].Pixels != Want[I].Pixels) return "frame " + std::to_string(I) + " differs";
  }
  return "";
}

class DecodeAhead : public ::testing::Test {
protected:
  void SetUp() override { PresentationFolder = Folder.Path(); }
  void TearDown() override { PresentationFolder = SavedFolder; }

  std::string Write(const std::string& Name, const picturetest::ByteVector& Bytes) {
    return Folder.File(Name, std::string(Bytes.begin(), Bytes.end()));
  }

  TempFolder Folder;
  std::string SavedFolder = PresentationFolder;
};

TEST_F(DecodeAhead, TheScreensAreThoseOfDecodingInTheStep) {
  struct Case {
    std::string Name;
    std::string File;
    bool Shown;  // the file gives a picture
    bool Video = false;
  };
  const std::string Wmf = std::string(LMO_SOURCE_DIR) + "/tests/Metafile/fixtures/text.wmf";
  videotest::MakeClip(Folder.Path() + "film.mp4", videotest::Clip{});  // 2 s at 25 fps with sound
  const std::vector<Case> Cases = {
      // Large enough that the decoder reduces it to the drawn size.
      {"JPEG", Write("foto.jpg", picturetest::WriteGradientJpeg(1200, 900)), true},
      {"PNG with alpha", Write("grafik.png", GradientPngWithAlpha(300, 200)), true},
      {"metafile with text", Wmf, true},
      {"missing file", Folder.Path() + "fehlt.jpg", false},
      {"broken file", Write("kaputt.jpg", picturetest::ByteVector{0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F'}), false},
      {"video", Folder.Path() + "film.mp4", true, true},
      {"broken video", Write("kaputt.mp4", picturetest::ByteVector(4000, 0x5A)), false, true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // A held object, then the picture three ways: through a transition at
    // its placement, through a transition over a filled stage, and at once
    // (partly beyond the stage); or the video in its panel.
    TSlides Slides;
    if (C.Video) {
      Slides.AddSlide(SlideOf(Objects(Hold(1000), VideoOf(C.File, RelRect(0.1, 0.1, 0.7, 0.9)))), nullptr);
    } else {
      Slides.AddSlide(SlideOf(Objects(Hold(1000), PictureOf(C.File, true, RelRect(0.1, 0.1, 0.7, 0.9)),
                                      PictureOf(C.File, true, RelRect(0.5, 0.2, 0.9, 0.6), true),
                                      PictureOf(C.File, false, RelRect(0.2, 0.3, 1.2, 0.8)))),
                      nullptr);
    }
    const Played Ahead = Play(Slides, true, 5000);
    const Played InStep = Play(Slides, false, 5000);
    EXPECT_EQ(Difference(Ahead.Frames, InStep.Frames), "");
    EXPECT_EQ(InStep.Counts.Started, 0u);
    if (C.File.find("fehlt") != std::string::npos) {
      EXPECT_EQ(Ahead.Counts.Started, 0u) << "nothing to read, nothing prepared";
    } else {
      // Every object of every round of the slide came from the worker (a
      // video that fails ends at once: more rounds).
      if (C.Video) EXPECT_GE(Ahead.Counts.Taken, 2u);
      else EXPECT_EQ(Ahead.Counts.Taken, 6u);
      EXPECT_EQ(Ahead.Counts.Stale, 0u);
    }
    if (C.Shown) {
      EXPECT_GT(InStep.Frames.size(), 20u) << "the cross-fades or the video ran";
    }
  }
}

TEST_F(DecodeAhead, TheFirstSlidesPicturesArePreparedWhileTheShowWaitsForItsFirstTick) {
  const std::string File = Write("foto.jpg", picturetest::WriteGradientJpeg(1200, 900));
  const std::string Other = Write("grafik.png", GradientPngWithAlpha(300, 200));
  auto MakeShow = [&](TSlides& Slides) {
    Slides.AddSlide(SlideOf(Objects(PictureOf(File, false, RelRect(0, 0, 1, 1)),
                                    PictureOf(Other, true, RelRect(0.2, 0.2, 0.8, 0.8)))),
                    nullptr);
  };
  // Half-way to the first show tick both pictures were given to the worker,
  // and no slide has begun.
  platform::WorkAhead::Counts BeforeTheTick;
  std::size_t FramesBeforeTheTick = 0;
  bool Probed = false;
  auto Probe = [&](OffscreenRun& Run) {
    Run.Every(50, [&, Screen = Run.Screen](TKivoSlideShowPlayerForm& Window) {
      if (Probed) return;
      Probed = true;
      // The worker runs in real time: let it finish what it was given.
      if (Window.DecodeAhead()) Window.DecodeAhead()->WaitIdle();
      BeforeTheTick = Window.DecodeAheadCounts();
      FramesBeforeTheTick = Screen->Frames().size();
    });
  };
  TSlides AheadSlides, InStepSlides;
  MakeShow(AheadSlides);
  MakeShow(InStepSlides);
  const Played Ahead = Play(AheadSlides, true, 1000, Probe);
  ASSERT_TRUE(Probed);
  EXPECT_EQ(BeforeTheTick.Started, 2u);
  EXPECT_EQ(BeforeTheTick.Taken, 0u);
  const Played InStep = Play(InStepSlides, false, 1000);
  // The same frames at the same times: the first slide still starts at the
  // first show tick, with the prepared pictures.
  EXPECT_EQ(Difference(Ahead.Frames, InStep.Frames), "");
  EXPECT_GE(Ahead.Counts.Taken, 2u);
  ASSERT_LT(FramesBeforeTheTick, Ahead.Frames.size());
  EXPECT_GE(Ahead.Frames[FramesBeforeTheTick].Time, 100u) << "no picture before the first show tick";
}

TEST_F(DecodeAhead, AJumpDropsWhatWasPrepared) {
  const std::string Red = Write("rot.png", FlatPng(40, 30, 220, 20, 20));
  const std::string Blue = Write("blau.png", FlatPng(40, 30, 20, 20, 220));
  auto MakeShow = [&](TSlides& Slides) {
    Slides.AddSlide(SlideOf(Objects(Hold(-1))), nullptr);
    Slides.AddSlide(SlideOf(Objects(PictureOf(Red, true, RelRect(0, 0, 1, 1)))), nullptr);
    Slides.AddSlide(SlideOf(Objects(PictureOf(Blue, false, RelRect(0.5, 0.5, 1, 1)))), nullptr);
  };
  // While the first slide holds, the red picture of the next slide is
  // prepared; going back (to the last slide) drops it, and the blue picture
  // there is decoded in its step.
  std::vector<platform::WorkAhead::Counts> Seen;
  auto Jump = [&](OffscreenRun& Run) {
    Run.Event("500:button:slide-back");
    Run.Every(400, [&](TKivoSlideShowPlayerForm& Window) {
      if (!Window.DecodeAhead()) return;
      // Before the jump the worker has finished (it runs in real time).
      if (Seen.empty()) Window.DecodeAhead()->WaitIdle();
      Seen.push_back(Window.DecodeAheadCounts());
    });
  };
  TSlides AheadSlides, InStepSlides;
  MakeShow(AheadSlides);
  MakeShow(InStepSlides);
  const Played Ahead = Play(AheadSlides, true, 1000, Jump);
  const Played InStep = Play(InStepSlides, false, 1000, Jump);
  ASSERT_EQ(Seen.size(), 2u);
  EXPECT_EQ(Seen[0].Started, 1u);
  EXPECT_EQ(Seen[1].Started, 1u);
  EXPECT_EQ(Seen[1].Dropped, 1u);
  EXPECT_EQ(Seen[1].Taken, 0u);
  EXPECT_EQ(Difference(Ahead.Frames, InStep.Frames), "");
  ASSERT_FALSE(Ahead.Frames.empty());
  EXPECT_EQ(Ahead.Frames.back().At(StageW - 1, StageH - 1) & 0xFFFFFF, 0x1414DCu) << "the blue picture is shown";
}

TEST_F(DecodeAhead, AFileReplacedAfterItWasReadIsReadAgain) {
  // Red, then blue saved over it the way editors save: a new file renamed
  // over the old name. The video's new clip has a white right half.
  struct Case {
    std::string Name;
    std::string File;
    std::function<void(const std::string&)> WriteNew;
    std::function<std::unique_ptr<TDavazozavPlugin>(const std::string&)> Object;
    TColor32 Shown;  // at the stage's right centre once replaced
  };
  videotest::MakeClip(Folder.Path() + "film.mp4", videotest::Clip{});
  const std::vector<Case> Cases = {
      {"picture", Write("bild.png", FlatPng(40, 30, 220, 20, 20)),
       [&](const std::string& Path) {
         Write(std::filesystem::path(Path).filename().string(), FlatPng(40, 30, 20, 20, 220));
       },
       [](const std::string& File) { return PictureOf(File, true, RelRect(0, 0, 1, 1)); }, 0x1414DCu},
      {"video", Folder.Path() + "film.mp4",
       [](const std::string& Path) {
         videotest::Clip White;
         White.HalfWhite = true;
         videotest::MakeClip(Path, White);
       },
       [](const std::string& File) { return VideoOf(File, RelRect(0, 0, 1, 1)); }, 0xFFFFFFu},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TSlides Slides;
    Slides.AddSlide(SlideOf(Objects(Hold(1000), C.Object(C.File))), nullptr);
    bool Replaced = false;
    const Played Ahead = Play(Slides, true, 1500, [&](OffscreenRun& Run) {
      Run.Every(500, [&](TKivoSlideShowPlayerForm& Window) {
        if (Replaced) return;
        Window.DecodeAhead()->WaitIdle();
        EXPECT_EQ(Window.DecodeAheadCounts().Started, 1u);
        const std::string New = Folder.Path() + "neu" + std::filesystem::path(C.File).extension().string();
        C.WriteNew(New);
        std::filesystem::rename(New, C.File);
        Replaced = true;
      });
    });
    ASSERT_TRUE(Replaced);
    EXPECT_EQ(Ahead.Counts.Stale, 1u);
    EXPECT_EQ(Ahead.Counts.Taken, 0u);
    // The screen while the object shows (before the run's end closes it).
    const platform::Frame* Last = nullptr;
    for (const platform::Frame& F : Ahead.Frames)
      if (F.Time < 1450) Last = &F;
    ASSERT_NE(Last, nullptr);
    const TColor32 Got = Last->At(StageW - 4, StageH / 2) & 0xFFFFFF;
    EXPECT_LE(videotest::ColourDistance(Got, C.Shown), 8) << std::hex << Got << " instead of " << C.Shown;
  }
}

}  // namespace
}  // namespace playertest
