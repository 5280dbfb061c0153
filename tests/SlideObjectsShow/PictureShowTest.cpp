// The picture object on a stage: finding and decoding its file, both drawing
// paths, the transition run, and the generic drawing through the cache.
#include <gtest/gtest.h>

#include <stdexcept>

#include "CommonImplementations/Color32.h"
#include "Platform/Core/Clock.h"
#include "SlideObjects/PVPPicture.h"
#include "SlideObjects/PVPText.h"
#include "Tools/MediaFiles.h"
#include "Transitions/TransitionPlugin.h"
#include "tests/Pictures/Encoders.h"
#include "tests/Support/PlayerWindowDouble.h"
#include "tests/Support/TempFolder.h"

namespace {

// What the test transitions saw of their run.
struct TransitionLog {
  // Inits, Steps and Resets add up over every picture shown in one test. Rect, HadSource, Source
  // and Target hold only what the latest InitTransition gave, so a later start overwrites them.
  int Inits = 0;
  int Steps = 0;
  int Resets = 0;
  // This is the rectangle the transition was started with: the whole stage when the picture fills
  // its background, otherwise the picture's placement.
  TRect Rect;
  bool HadSource = false;
  TBitmap32 Source;
  TBitmap32 Target;
  // When set, Step raises after both step counters have gone up and before anything is drawn.
  bool ThrowInStep = false;
};
// This points at the running fixture's Record only between SetUp and TearDown. InitTransition and
// Step use it without a check, so the test transitions must run inside a PictureShow test. Only
// ResetTransition tolerates a null Log.
TransitionLog* Log = nullptr;

}  // namespace

// Two steps, each putting the whole target onto the window canvas.
class TTestTransition : public TTransitionPlugin {
  LMO_PLUGIN(TTestTransition, TTransitionPlugin)
public:
  // It forwards to the base first, then records the rectangle, whether a source was passed, and
  // both bitmaps, so a test can inspect them after the picture's run is over.
  void InitTransition(TRect ARect, TBitmap32* Source, TBitmap32* Target, platform::PaintDevice& ACanvas) override {
    TTransitionPlugin::InitTransition(ARect, Source, Target, ACanvas);
    ++Log->Inits;
    Log->Rect = ARect;
    Log->HadSource = Source != nullptr;
    Log->Source.Assign(Source);
    Log->Target.Assign(Target);
  }
  // It counts only resets of a transition that has a target while a test is running. It then lets
  // the base reset, so a run that never reached InitTransition adds nothing.
  void ResetTransition() override {
    if (TargetBitmap() && Log) ++Log->Resets;
    TTransitionPlugin::ResetTransition();
  }
  void Step() override {
    // The counter rises before the throw check, so a failing step still moves toward Finished.
    ++StepCount_;
    ++Log->Steps;
    if (Log->ThrowInStep) throw std::runtime_error("Schritt fehlgeschlagen");
    // Each step puts the whole target on the window canvas, which is why one run leaves two areas
    // recorded on the window.
    DrawTarget();
  }
  // Two steps end the run, so one Show leaves Record.Steps at 2.
  bool Finished() override { return StepCount_ >= 2; }
};

// The picture asks this class, not the instance, whether a source bitmap is needed and which
// program files the transition uses.
class TTestSourceTransitionClass : public TTestTransition::TMetaClass {
public:
  bool NeedsSourceBitmap() const override { return true; }
  // These two names are what UsedProgramFilenames reports for a picture using this transition.
  std::vector<std::string> UsedFilenames() const override { return {"heart.jpg", "star.jpg"}; }
};

// It behaves the same as TTestTransition; only its class differs, through the metaclass above.
class TTestSourceTransition : public TTestTransition {
  LMO_PLUGIN_WITH_CLASS(TTestSourceTransition, TTestTransition, TTestSourceTransitionClass)
};

namespace {

constexpr TColor32 PictureColor = 0xFFC8285A;  // a flat JPEG of (200, 40, 90)
// The stage background is compared exactly; pixels outside a placement must keep it.
constexpr TColor32 StageColor = 0xFF204060;

// It builds a Width x Height JPEG of one colour from interleaved RGB samples, three bytes per
// pixel, so 40 x 30 gives 3600 bytes. JPEG is lossy, so the tests compare its pixels with
// NearColor and a tolerance.
picturetest::ByteVector FlatJpeg(int Width, int Height, std::uint8_t R, std::uint8_t G, std::uint8_t B) {
  picturetest::ByteVector Samples(std::size_t(Width) * Height * 3);
  for (std::size_t I = 0; I < Samples.size(); I += 3) {
    Samples[I] = R;
    Samples[I + 1] = G;
    Samples[I + 2] = B;
  }
  return picturetest::WriteJpeg(Width, Height, 3, Samples);
}

// This converts the encoder's bytes byte for byte into the string that Folder.File takes.
std::string Text(const picturetest::ByteVector& Bytes) { return std::string(Bytes.begin(), Bytes.end()); }

class PictureShow : public ::testing::Test {
protected:
  void SetUp() override {
    // The transitions' Log is pointed at this fixture's Record. The temp folder becomes the
    // presentation folder, so pictures are looked up there, and the 200 x 100 buffer starts all
    // StageColor.
    Log = &Record;
    PresentationFolder = Folder.Path();
    Stage.Buffer().FillArea(0, 0, 200, 100, StageColor);
  }
  void TearDown() override {
    // The original folder is restored and Log cleared, so no later transition writes into a Record
    // that no longer exists.
    PresentationFolder = SavedFolder;
    Log = nullptr;
  }

  // A picture of the flat JPEG stored under an authoring machine's path
  // that exists here only in the presentation folder as Name.
  std::unique_ptr<TPVPPicture> PictureIn(const std::string& Name, TPluginClassRef Transition = nullptr) {
    // The file exists only under its bare name in the temp folder. FileName carries another
    // machine's directory, so the picture is found only through the presentation folder.
    Folder.File(Name, Text(FlatJpeg(40, 30, 200, 40, 90)));
    auto P = std::make_unique<TPVPPicture>();
    P->FileName = "C:\\Bilder\\" + Name;
    // Relative edges times the stage: 0.25 x 200 = 50, 0.5 x 100 = 50, 0.75 x 200 = 150, 1.0 x 100
    // = 100.
    P->Placement = RelRect(0.25, 0.5, 0.75, 1.0);  // (50, 50, 150, 100) on the 200 x 100 stage
    P->TransitionClass = Transition;
    return P;
  }
  // One Start and one Step are a whole showing of a picture; the tests expect State 2 afterwards.
  void Show(TPVPPicture& P) {
    P.Start(&Stage);
    P.Step();
  }
  TColor32 StageAt(int X, int Y) { return Stage.Buffer().Pixel(X, Y); }

  platform::VirtualClock Clock;
  // Declared after Clock, so the scoped override ends before the virtual clock is destroyed.
  platform::ScopedClock UseClock{Clock};
  TempFolder Folder;
  PlayerWindowDouble Stage{200, 100};
  TransitionLog Record;
  // This is initialised when the fixture is built, before SetUp replaces PresentationFolder, so
  // TearDown can put the original back.
  std::string SavedFolder = PresentationFolder;
};

TEST_F(PictureShow, FoundInThePresentationFolderAndStretchedIntoItsPlacement) {
  // A lower-case and an upper-case name must both be found.
  for (const std::string Name : {"foto.jpg", "FOTO.JPG"}) {
    SCOPED_TRACE(Name);
    // Each round repaints the buffer and clears the calls, so the checks below cover this name
    // alone.
    Stage.Buffer().FillArea(0, 0, 200, 100, StageColor);
    Stage.Calls.clear();
    auto P = PictureIn(Name);
    Show(*P);
    EXPECT_EQ(P->State, 2);
    EXPECT_FALSE(P->Picture) << "the decoded picture is released after the step";
    EXPECT_EQ(Stage.Count("InvalidateAll"), 1u);
    EXPECT_TRUE(NearColor(StageAt(50, 50), PictureColor, 3));
    // (149, 99) is the last pixel inside the placement; the next three checks lie just left of it,
    // right of it and above it.
    EXPECT_TRUE(NearColor(StageAt(149, 99), PictureColor, 3));
    EXPECT_EQ(StageAt(49, 50), StageColor);
    EXPECT_EQ(StageAt(150, 99), StageColor);
    EXPECT_EQ(StageAt(100, 49), StageColor);
    EXPECT_TRUE(Stage.Window().Areas.empty()) << "without a transition nothing goes straight to the window";
  }
}

TEST_F(PictureShow, ADecodedPictureIsNotKeptWhenDrawingRaised) {
  auto P = PictureIn("foto.jpg");
  // InvalidateAll now raises after the picture has drawn into the buffer.
  Stage.FailInvalidate = true;
  EXPECT_THROW(Show(*P), std::runtime_error);
  EXPECT_FALSE(P->Picture) << "the next start decodes the file again";
  // The file changes; the next run shows the new one.
  Folder.File("foto.jpg", Text(FlatJpeg(40, 30, 20, 200, 40)));
  Stage.FailInvalidate = false;
  Show(*P);
  // 0xFF14C828 is the new file's (20, 200, 40), so the second Show decoded the file afresh.
  EXPECT_TRUE(NearColor(StageAt(100, 75), 0xFF14C828u, 3)) << std::hex << StageAt(100, 75);
}

TEST_F(PictureShow, AFileThatCannotBeShownDrawsNothingAndTheObjectFinishes) {
  // JPEG data under a png name (the extension decides), a missing file, a
  // folder of the picture's name, an extension no decoder knows.
  Folder.File("foto.png", Text(FlatJpeg(8, 8, 1, 2, 3)));
  // A folder named like a picture must not be taken for one.
  Folder.Folder("ordner.jpg");
  Folder.File("notiz.txt", "kein Bild");
  for (const std::string Name : {"foto.png", "fehlt.jpg", "ordner.jpg", "notiz.txt"}) {
    // Every bad file is tried with and without a transition; Record.Inits staying 0 shows that no
    // transition starts without a picture.
    for (TPluginClassRef Transition : std::vector<TPluginClassRef>{nullptr, TTestTransition::StaticClass()}) {
      SCOPED_TRACE(Name);
      Stage.Calls.clear();
      TPVPPicture P;
      P.FileName = "C:\\Bilder\\" + Name;
      P.TransitionClass = Transition;
      // With this timing mode the object is expected to report IsFinished right after its step.
      P.TimingMode = 2;
      Show(P);
      EXPECT_EQ(P.State, 2);
      EXPECT_TRUE(P.IsFinished());
      // Not even InvalidateAll is called when nothing is drawn.
      EXPECT_TRUE(Stage.Calls.empty());
      EXPECT_EQ(StageAt(100, 50), StageColor);
    }
  }
  EXPECT_EQ(Record.Inits, 0);
}

TEST_F(PictureShow, FillWithoutPictureOrTransitionFillsTheBufferButDoesNotInvalidate) {
  TPVPPicture P;
  P.FileName = "C:\\Bilder\\fehlt.jpg";
  P.TransitionClass = nullptr;
  P.FillBackground = true;
  P.FillColor = 0x00336699;  // platform colour: red 0x99, green 0x66, blue 0x33
  Show(P);
  EXPECT_EQ(StageAt(0, 0), 0xFF996633u);
  EXPECT_EQ(StageAt(199, 99), 0xFF996633u);
  // Only the buffer is filled. This path does not invalidate, unlike the plain picture path, which
  // invalidates once.
  EXPECT_EQ(Stage.Count("InvalidateAll"), 0u);
}

TEST_F(PictureShow, FillWithoutTransitionPaintsTheStageThenThePicture) {
  auto P = PictureIn("foto.jpg");
  P->FillBackground = true;
  P->FillColor = 0x00FFFFFF;
  Show(*P);
  // (10, 10) lies outside the placement, so it shows the fill.
  EXPECT_EQ(StageAt(10, 10), 0xFFFFFFFFu);
  EXPECT_TRUE(NearColor(StageAt(60, 60), PictureColor, 3));
  EXPECT_EQ(Stage.Count("InvalidateAll"), 1u);
}

TEST_F(PictureShow, AFilledPicturesTransitionCoversTheWholeStage) {
  auto P = PictureIn("foto.jpg", TTestTransition::StaticClass());
  P->FillBackground = true;
  P->FillColor = 0x000000FF;  // red
  Show(*P);
  ASSERT_EQ(Record.Inits, 1);
  // With the background filled, the transition gets the whole stage as its rectangle. Its target
  // is the fill with the picture at its placement.
  EXPECT_EQ(Record.Rect, (TRect{0, 0, 200, 100}));
  ASSERT_EQ(Record.Target.Width(), 200);
  ASSERT_EQ(Record.Target.Height(), 100);
  EXPECT_EQ(Record.Target.Pixel(10, 10), 0xFFFF0000u);
  // (49, 99) is the last column left of the placement, so it is still fill.
  EXPECT_EQ(Record.Target.Pixel(49, 99), 0xFFFF0000u);
  EXPECT_TRUE(NearColor(Record.Target.Pixel(50, 50), PictureColor, 3));
  EXPECT_TRUE(NearColor(Record.Target.Pixel(149, 99), PictureColor, 3));
  // The frames went to the window; the buffer holds the final picture and
  // nothing is invalidated.
  EXPECT_EQ(Record.Steps, 2);
  // There is one area per Step, each from DrawTarget.
  EXPECT_EQ(Stage.Window().Areas.size(), 2u);
  EXPECT_EQ(Stage.Window().Pixel(10, 10), 0xFFFF0000u);
  EXPECT_EQ(StageAt(10, 10), 0xFFFF0000u);
  EXPECT_TRUE(NearColor(StageAt(100, 75), PictureColor, 3));
  EXPECT_EQ(Stage.Count("InvalidateAll"), 0u);
  // The run ends with exactly one reset.
  EXPECT_EQ(Record.Resets, 1);
  EXPECT_EQ(P->State, 2);
}

TEST_F(PictureShow, TheSourceBitmapIsMadeOnlyForClassesThatNeedOne) {
  // The stage under the picture's rectangle holds a marker pixel.
  Stage.Buffer().SetPixel(50, 50, 0xFF010203);
  auto Plain = PictureIn("foto.jpg", TTestTransition::StaticClass());
  Show(*Plain);
  // The plain class gets no source bitmap, and its rectangle is the placement.
  EXPECT_FALSE(Record.HadSource);
  EXPECT_EQ(Record.Rect, (TRect{50, 50, 150, 100}));

  Stage.Buffer().FillArea(0, 0, 200, 100, StageColor);
  Stage.Buffer().SetPixel(50, 50, 0xFF010203);
  auto Needing = PictureIn("foto.jpg", TTestSourceTransition::StaticClass());
  Show(*Needing);
  ASSERT_TRUE(Record.HadSource);
  // The source is the placement's size, 100 x 50, taken from the stage buffer: its (0, 0) is stage
  // (50, 50), where the marker is.
  ASSERT_EQ(Record.Source.Width(), 100);
  ASSERT_EQ(Record.Source.Height(), 50);
  EXPECT_EQ(Record.Source.Pixel(0, 0), 0xFF010203u);
  EXPECT_EQ(Record.Source.Pixel(99, 49), StageColor);
}

TEST_F(PictureShow, APictureReachingBeyondTheStageGetsASourceOfWhatTheStageShows) {
  auto P = PictureIn("foto.jpg", TTestSourceTransition::StaticClass());
  P->Placement = RelRect(0.5, 0.5, 1.5, 1.5);  // (100, 50, 300, 150)
  Show(*P);
  ASSERT_EQ(Record.Inits, 1);
  // Source (0, 0) is stage (100, 50), and source (99, 49) is stage (199, 99), the stage's last
  // pixel.
  EXPECT_EQ(Record.Source.Pixel(0, 0), StageColor);
  EXPECT_EQ(Record.Source.Pixel(99, 49), StageColor);
  EXPECT_EQ(Record.Source.Pixel(100, 50), 0u) << "beyond the stage the source stays black";
  // The part of the placement that overlaps the stage still receives the picture.
  EXPECT_TRUE(NearColor(StageAt(199, 99), PictureColor, 3));
  EXPECT_EQ(P->State, 2);
}

TEST_F(PictureShow, ATransitionRectangleNoBitmapCanHoldShowsNothing) {
  auto P = PictureIn("foto.jpg", TTestTransition::StaticClass());
  // One million stage sizes is 200,000,000 x 100,000,000 pixels. No transition starts, yet the
  // object still finishes.
  P->Placement = RelRect(0, 0, 1e6, 1e6);
  Show(*P);
  EXPECT_EQ(Record.Inits, 0);
  EXPECT_EQ(P->State, 2);
}

TEST_F(PictureShow, AClassOfAnotherFamilyShowsThePictureWithoutTransition) {
  // A text object's class stands where a transition class goes. It lists no program files, and the
  // picture takes the plain path with one InvalidateAll.
  auto P = PictureIn("foto.jpg", TPVPText::StaticClass());
  EXPECT_TRUE(P->UsedProgramFilenames().empty());
  Show(*P);
  EXPECT_TRUE(NearColor(StageAt(100, 75), PictureColor, 3));
  EXPECT_EQ(Stage.Count("InvalidateAll"), 1u);
}

TEST_F(PictureShow, AFailingTransitionPropagatesAndLeavesTheObjectUnfinished) {
  auto P = PictureIn("foto.jpg", TTestTransition::StaticClass());
  Record.ThrowInStep = true;
  // Start and Step are called apart, so EXPECT_THROW covers the step alone.
  P->Start(&Stage);
  EXPECT_THROW(P->Step(), std::runtime_error);
  // The transition is reset even though its step raised.
  EXPECT_EQ(Record.Resets, 1);
  EXPECT_LT(P->State, 2);
  // The buffer under the placement keeps the stage colour, because Step raised before drawing.
  EXPECT_EQ(StageAt(100, 75), StageColor);
}

TEST_F(PictureShow, APictureShownTwiceIsDecodedAndTransitionedAgain) {
  auto P = PictureIn("foto.jpg", TTestTransition::StaticClass());
  Show(*P);
  EXPECT_TRUE(NearColor(StageAt(100, 75), PictureColor, 3));
  // The file changes between the two runs: the second shows the new one.
  Folder.File("foto.jpg", Text(FlatJpeg(40, 30, 10, 220, 30)));
  // Stop between the runs lets the same object start again; Inits reaching 2 shows the second run
  // began a new transition.
  P->Stop();
  Show(*P);
  EXPECT_EQ(Record.Inits, 2);
  // 0xFF0ADC1E is the changed file's (10, 220, 30).
  EXPECT_TRUE(NearColor(StageAt(100, 75), 0xFF0ADC1E, 3));
}

TEST_F(PictureShow, AMetafileIsRenderedAtItsPlacement) {
  // The metafile comes from the source tree's example media by full path, not from the temp
  // folder.
  const std::string Source = std::string(LMO_SOURCE_DIR) + "/examples/demo/media/flowerpot.wmf";
  for (TPluginClassRef Transition : std::vector<TPluginClassRef>{nullptr, TTestTransition::StaticClass()}) {
    SCOPED_TRACE(Transition ? "with transition" : "without");
    Stage.Buffer().FillArea(0, 0, 200, 100, StageColor);
    TPVPPicture P;
    P.FileName = Source;
    P.Placement = RelRect(0.25, 0.5, 0.75, 1.0);
    P.TransitionClass = Transition;
    Show(P);
    // The whole rectangle is covered: over black without a transition, over
    // white with one; the drawing itself shows in it.
    const TColor32 Ground = Transition ? 0xFFFFFFFFu : 0xFF000000u;
    int Drawn = 0;
    for (int Y = 50; Y < 100; ++Y)
      for (int X = 50; X < 150; ++X) {
        // The assertion stops at the first pixel of the placement that still shows the stage.
        ASSERT_NE(StageAt(X, Y), StageColor) << X << "," << Y;
        Drawn += StageAt(X, Y) != Ground;
      }
    // More than 100 of the 5000 pixels differ from the ground, so the drawing itself shows.
    EXPECT_GT(Drawn, 100);
    EXPECT_EQ(StageAt(49, 50), StageColor);
  }
}

TEST_F(PictureShow, TransparentPartsShowBlackOnBothPaths) {
  // 40 x 30 pictures, transparent on the left half, green on the right. The
  // conversion bitmap starts black and is drawn as an opaque copy: under the
  // transparent half the stage shows black, with or without fill and
  // transition, never the stage or the fill colour.
  picturetest::PngSpec Png;
  // Colour type 6 is RGBA in the PNG format, which matches the four bytes per pixel written below.
  Png.Width = 40, Png.Height = 30, Png.ColorType = 6;
  picturetest::GifSpec Gif;
  Gif.ScreenWidth = Gif.Width = 40, Gif.ScreenHeight = Gif.Height = 30;
  // GIF palette index 0, white, is the transparent one; index 1 is green.
  Gif.Palette = {0xFFFFFF, 0x00FF00};
  Gif.Transparent = 0;
  for (int Y = 0; Y < 30; ++Y) {
    picturetest::ByteVector Row;
    for (int X = 0; X < 40; ++X) {
      // The left 20 columns are white with alpha 0; the right 20 are opaque green.
      const bool Clear = X < 20;
      Row.insert(Row.end(),
                 {std::uint8_t(Clear ? 255 : 0), 255, std::uint8_t(Clear ? 255 : 0), std::uint8_t(Clear ? 0 : 255)});
      Gif.Indices.push_back(Clear ? 0 : 1);
    }
    Png.Rows.push_back(Row);
  }
  Folder.File("klar.png", Text(picturetest::WritePng(Png)));
  Folder.File("klar.gif", Text(picturetest::WriteGif(Gif)));
  for (const std::string Name : {"klar.png", "klar.gif"})
    for (TPluginClassRef Transition : std::vector<TPluginClassRef>{nullptr, TTestTransition::StaticClass()})
      for (bool Fill : {false, true}) {
        SCOPED_TRACE(Name + (Transition ? " with transition" : " without") + (Fill ? ", filled" : ""));
        Stage.Buffer().FillArea(0, 0, 200, 100, StageColor);
        TPVPPicture P;
        P.FileName = "C:\\Bilder\\" + Name;
        P.Placement = RelRect(0.25, 0.5, 0.75, 1.0);  // (50, 50, 150, 100)
        P.TransitionClass = Transition;
        P.FillBackground = Fill;
        P.FillColor = 0x00FFFFFF;
        Show(P);
        // The picture's 40 columns stretch over stage x 50..150, so x 60 falls in its transparent
        // half and x 140 in its green half.
        EXPECT_EQ(StageAt(60, 75), 0xFF000000u) << std::hex << StageAt(60, 75);
        EXPECT_EQ(StageAt(140, 75), 0xFF00FF00u) << std::hex << StageAt(140, 75);
        // Outside the placement, the fill colour or the untouched stage shows.
        EXPECT_EQ(StageAt(10, 10), Fill ? 0xFFFFFFFFu : StageColor);
      }
}

TEST_F(PictureShow, LoadPictureDecodesLargeJpegsAtTheDrawnSize) {
  Folder.File("gross.jpg", Text(FlatJpeg(1600, 800, 200, 40, 90)));
  TPVPPicture P;
  // This bare name is looked up in the presentation folder.
  P.FileName = "gross.jpg";
  // For a 1600 x 800 JPEG with hints of 180 x 90, 1/8 scale gives 200 x 100. That still covers the
  // hint, while the next step down would not.
  P.LoadPicture(false, platform::DecodeHints{180, 90});
  ASSERT_TRUE(P.Picture);
  EXPECT_EQ(P.Picture->Width(), 200);  // 1/8 still covers 180 x 90
  EXPECT_EQ(P.Picture->Height(), 100);
  const platform::Picture* First = P.Picture.get();
  // Without Force, the picture already decoded at the smaller size stays.
  P.LoadPicture(false);
  EXPECT_EQ(P.Picture.get(), First) << "kept without Force";
  // Force decodes again, and without hints it decodes at the full 1600 width.
  P.LoadPicture(true);
  EXPECT_EQ(P.Picture->Width(), 1600);
}

TEST_F(PictureShow, UsedFilenamesNameThePictureAndTheTransitionsDataFiles) {
  auto P = PictureIn("foto.jpg", TTestSourceTransition::StaticClass());
  // The picture's own file is reported as stored, foreign directory included; the transition's
  // data files come from its metaclass.
  EXPECT_EQ(P->UsedFilenames(), std::vector<std::string>{"C:\\Bilder\\foto.jpg"});
  EXPECT_EQ(P->UsedProgramFilenames(), (std::vector<std::string>{"heart.jpg", "star.jpg"}));
  P->TransitionClass = nullptr;
  EXPECT_TRUE(P->UsedProgramFilenames().empty());
}

TEST_F(PictureShow, GenericDrawingFillsTheStageAndReusesTheCache) {
  auto P = PictureIn("foto.jpg");
  P->FillBackground = true;
  P->FillColor = 0x00FFFFFF;
  TBitmap32 Preview;
  Preview.Resize(200, 100);
  {
    auto Canvas = CanvasOnBitmap(Preview);
    // Draw takes any canvas and target rectangle. The canvas is dropped at the block's end, so its
    // drawing is in Preview's pixels before they are read.
    P->Draw(*Canvas, Preview.FullRect());
  }
  ASSERT_TRUE(P->Cache);
  // The cache is the placement's width within the 200-wide preview, 100 pixels, not the preview's
  // width.
  EXPECT_EQ(P->Cache->Width(), 100);
  EXPECT_EQ(Preview.Pixel(10, 10), 0xFFFFFFFFu);
  EXPECT_TRUE(NearColor(Preview.Pixel(100, 75), PictureColor, 3));

  const TBitmap32* Made = P->Cache.get();
  // The same rectangles without force keep the same cache object.
  P->PrepareCache(TRect{50, 50, 150, 100}, Preview.FullRect(), false);
  EXPECT_EQ(P->Cache.get(), Made);
  P->FileName.clear();  // a repaint now shows no picture: the cache is black
  P->FreePicture();
  // With force the cache is rebuilt. With no file name and the picture freed it is black; (50, 25)
  // is its centre.
  P->PrepareCache(TRect{50, 50, 150, 100}, Preview.FullRect(), true);
  ASSERT_TRUE(P->Cache);
  EXPECT_EQ(P->Cache->Pixel(50, 25), 0xFF000000u);
  P->ReleaseResources();
  EXPECT_FALSE(P->Cache);
}

TEST_F(PictureShow, AssignSharesTheDecodedPicture) {
  auto P = PictureIn("foto.jpg", TTestTransition::StaticClass());
  P->LoadPicture(false);
  TPVPPicture Copy;
  // Assign carries the decoded picture over, so both objects hold the same one. Assigning from an
  // object without one clears it.
  Copy.Assign(P.get());
  EXPECT_EQ(Copy.Picture, P->Picture);
  EXPECT_EQ(Copy.TransitionClass, TTestTransition::StaticClass());
  TPVPPicture Empty;
  Copy.Assign(&Empty);
  EXPECT_FALSE(Copy.Picture);
}

}  // namespace
