// The authoring-side operations on files and the clipboard: the export copy
// of an object's media (identical copies, numbered names, failures, program
// data files), freeing an options frame, and the object copy record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Chore/Registration.h"
#include "Platform/App/Control.h"
#include "PluginEngine/PluginLists.h"
#include "SlideObjects/BackgroundObjects.h"
#include "SlideObjects/PVPPicture.h"
#include "Tools/MediaFiles.h"
#include "tests/Slides/PresentationBytes.h"
#include "tests/Support/TempFolder.h"

using namespace testbytes;
namespace fs = std::filesystem;

namespace {

using testsupport::Entries;
using testsupport::ReadAll;

// A slide object that plays the given media and needs the given program
// data files.
class TMediaUser : public TDavazozavPlugin {
public:
  // UsedFilenames reports Media and UsedProgramFilenames reports ProgramFiles. CopiedAs records
  // each (old, new) pair the export hands to FileCopiedAs, so a test can see which objects were
  // re-pointed and to what.
  std::vector<std::string> Media, ProgramFiles;
  std::vector<std::pair<std::string, std::string>> CopiedAs;
  std::vector<std::string> UsedFilenames() const override { return Media; }
  std::vector<std::string> UsedProgramFilenames() const override { return ProgramFiles; }
  void FileCopiedAs(const std::string& OldName, const std::string& NewName) override {
    CopiedAs.emplace_back(OldName, NewName);
  }
};

// For each test, points PresentationFolder at a fresh temporary show folder and LMO_DATA_DIR at
// the source Data folder. TearDown restores both, so no test leaves its settings behind for the
// next.
class Export : public ::testing::Test {
protected:
  // Registers the plugin classes once for the whole suite, before any test creates or looks up an
  // object by class name.
  static void SetUpTestSuite() { RegisterPluginClasses(PluginRegistry); }
  void SetUp() override {
    SavedFolder = PresentationFolder;
    PresentationFolder = Show.Path();
    const char* Data = std::getenv("LMO_DATA_DIR");
    // An unset variable is saved as empty, and TearDown takes empty to mean unset. A variable that
    // was set to the empty string therefore comes back unset.
    SavedData = Data ? Data : "";
    ::setenv("LMO_DATA_DIR", LMO_SOURCE_DIR "/Data", 1);
  }
  void TearDown() override {
    PresentationFolder = SavedFolder;
    if (SavedData.empty()) ::unsetenv("LMO_DATA_DIR");
    else ::setenv("LMO_DATA_DIR", SavedData.c_str(), 1);
  }
  TempFolder Show, Out;
  std::string SavedFolder, SavedData;
};

}  // namespace

// pic.jpg exists only in Show, so the copy that lands in Out/Medien with the same content shows
// the file was found there by its name. The second run finds identical bytes already in place. It
// then copies nothing, reports no progress and leaves FileName as it was.
TEST_F(Export, AnIdenticalCopyInTheMediaFolderIsNotCopiedAgain) {
  Show.File("pic.jpg", "picture");
  TPVPPicture Picture;
  Picture.FileName = "C:\\Show\\pic.jpg";
  EXPECT_TRUE(Picture.CollectFiles(Out.Path(), "Medien", "Data", nullptr, nullptr).empty());
  EXPECT_EQ(ReadAll(Out.Path() + "Medien/pic.jpg"), "picture");

  // Collects each progress value passed to the callback. An empty list means the callback never
  // ran.
  std::vector<std::int32_t> Reports;
  EXPECT_TRUE(Picture.CollectFiles(Out.Path(), "Medien", "Data", nullptr, [&](std::int32_t P) { Reports.push_back(P); })
                  .empty());
  EXPECT_TRUE(Reports.empty());  // nothing copied
  EXPECT_EQ(Picture.FileName, "C:\\Show\\pic.jpg");
  EXPECT_EQ(Entries(Out.Path() + "Medien"), std::vector<std::string>{"pic.jpg"});
}

// Out/Medien already holds a different pic.jpg, so the new file is stored as pic0001.jpg, with a
// four-digit counter before the extension. The picture keeps its folder but takes the numbered
// file name, and the existing file is left untouched.
TEST_F(Export, ADifferentFileOfTheSameNameGetsTheNextNumberedName) {
  Show.File("pic.jpg", "new picture");
  Out.Folder("Medien");
  Out.File("Medien/pic.jpg", "another picture");
  TPVPPicture Picture;
  Picture.FileName = "C:\\Show\\pic.jpg";
  EXPECT_TRUE(Picture.CollectFiles(Out.Path(), "Medien", "", nullptr, nullptr).empty());
  EXPECT_EQ(Picture.FileName, "C:\\Show\\pic0001.jpg");
  EXPECT_EQ(ReadAll(Out.Path() + "Medien/pic.jpg"), "another picture");
  EXPECT_EQ(ReadAll(Out.Path() + "Medien/pic0001.jpg"), "new picture");

  // Another object with the name in other case: names that differ only in
  // case are taken too (the folder may go to a disk that ignores case); it
  // finds its identical numbered copy, is re-pointed to it, nothing copied.
  TMediaUser Same;
  Same.Media = {"D:\\PIC.JPG"};
  EXPECT_TRUE(Same.CollectFiles(Out.Path(), "Medien", "", nullptr, nullptr).empty());
  // A generic object learns the bare numbered name through FileCopiedAs, and no third file appears
  // in the folder.
  EXPECT_EQ(Same.CopiedAs, (std::vector<std::pair<std::string, std::string>>{{"D:\\PIC.JPG", "pic0001.jpg"}}));
  EXPECT_EQ(Entries(Out.Path() + "Medien"), (std::vector<std::string>{"pic.jpg", "pic0001.jpg"}));
}

// The missing media file and the unknown program data file come back as failures, in that order.
// da.wav is found in Show by its name despite the other folder in its path, and goes to Medien.
// typewriter.wav is copied from LMO_DATA_DIR into Daten, while the heart.jpg already there is
// kept, not overwritten. No name changed, so FileCopiedAs is never called.
TEST_F(Export, FailuresAreListedAndProgramDataFilesGoToTheirFolder) {
  Show.File("da.wav", "sound");
  TMediaUser User;
  User.Media = {"C:\\weg\\fehlt.jpg", "C:\\x\\da.wav"};
  User.ProgramFiles = {"typewriter.wav", "heart.jpg", "no-such-mask.jpg"};
  Out.Folder("Daten");
  Out.File("Daten/heart.jpg", "already there");
  EXPECT_EQ(User.CollectFiles(Out.Path(), "Medien", "Daten", nullptr, nullptr),
            (std::vector<std::string>{"C:\\weg\\fehlt.jpg", "no-such-mask.jpg"}));
  EXPECT_EQ(Entries(Out.Path() + "Medien"), std::vector<std::string>{"da.wav"});
  EXPECT_EQ(ReadAll(Out.Path() + "Daten/typewriter.wav"), ReadAll(LMO_SOURCE_DIR "/Data/typewriter.wav"));
  EXPECT_EQ(ReadAll(Out.Path() + "Daten/heart.jpg"), "already there");
  EXPECT_TRUE(User.CopiedAs.empty());

  // The base class plays nothing and needs nothing.
  TPVPColorRect Rect;
  // With nothing to copy, the export folder is not even created.
  EXPECT_TRUE(Rect.CollectFiles(Out.Path() + "leer", "Medien", "Daten", nullptr, nullptr).empty());
  EXPECT_FALSE(fs::exists(Out.Path() + "leer"));
}

// FreeOptions destroys the frames the parent owns in the reverse of the order they were passed to
// Own. Afterwards both the child list and the owned count are empty.
TEST_F(Export, FreeOptionsFreesWhatTheParentOwnsLastFirst) {
  std::vector<std::string> Freed;
  // Each frame writes its name, on destruction, into a list that outlives it, so the test can read
  // the order.
  struct Frame : platform::Control {
    Frame(platform::Control* Parent, std::string N, std::vector<std::string>& Log)
        : platform::Control(Parent), Name(std::move(N)), Freed(Log) {}
    ~Frame() override { Freed.push_back(Name); }
    std::string Name;
    std::vector<std::string>& Freed;
  };
  platform::Control Parent;
  Parent.Own(std::make_unique<Frame>(&Parent, "first", Freed));
  Parent.Own(std::make_unique<Frame>(&Parent, "second", Freed));
  ASSERT_EQ(Parent.Children().size(), 2u);
  TPVPColorRect Rect;
  Rect.FreeOptions(&Parent);
  EXPECT_EQ(Freed, (std::vector<std::string>{"second", "first"}));
  EXPECT_TRUE(Parent.Children().empty());
  EXPECT_EQ(Parent.OwnedCount(), 0u);
}

// The 41-byte payload is 37 bytes of mode, duration and placement plus the 4-byte colour.
// ObjectCopyRecord puts the class name and this payload in a single chunk of kind 2 inside the
// container. Reading the record back builds an object of that class with the same fields.
TEST_F(Export, TheCopyRecordOfAColourRectangle) {
  TPVPColorRect Rect;
  Rect.TimingMode = 1;
  Rect.Duration = 2500;
  Rect.Placement = RelRect(0.25, 0.5, 0.75, 1);
  Rect.RectColor = 0x00336699;
  const Bytes Payload = ColorRectPayload(1, 2500, 0.25, 0.5, 0.75, 1, 0x00336699);
  ASSERT_EQ(Payload.size(), 41u);
  const Bytes Expected = Container({Chunk(2, Cat({Str("TPVPColorRect"), Payload}))}, 1793, 1, 256);
  EXPECT_EQ(ObjectCopyRecord(Rect), Expected);

  const std::unique_ptr<TDavazozavPlugin> Back = ObjectFromCopyRecord(Expected);
  auto* Copy = dynamic_cast<TPVPColorRect*>(Back.get());
  ASSERT_NE(Copy, nullptr);
  EXPECT_EQ(Copy->RectColor, 0x00336699u);
  EXPECT_EQ(Copy->Duration, 2500u);

  // Three records are refused: a presentation container, an unregistered class name, and bytes
  // that form no container. The first two raise EObjectCopyRecordError.
  EXPECT_THROW(ObjectFromCopyRecord(Container({SlideChunk({})})), EObjectCopyRecordError);  // a presentation
  EXPECT_THROW(ObjectFromCopyRecord(Container({Chunk(2, Str("TNoSuchObject"))}, 1793, 1, 256)), EObjectCopyRecordError);
  EXPECT_ANY_THROW(ObjectFromCopyRecord(Raw("PRSM")));
}
