/*
 * Checks how media file names stored in a show are found on disk. ResolveMediaFile and
 * LocateMediaFile try the stored name as it is, then look below the global PresentationFolder.
 * Names match across Windows-1252 and UTF-8 and ignore case, unless two candidates differ only in
 * case. A folder of the right name does not count as a found file, and names are not treated as
 * patterns. The fixture saves and restores PresentationFolder, since the tests change this shared
 * global.
 */
#include "Tools/MediaFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/Support/TempFolder.h"

namespace {

class MediaFilesTest : public testing::Test {
protected:
  void SetUp() override { Saved = PresentationFolder; }
  void TearDown() override { PresentationFolder = Saved; }
  std::string Saved;
  TempFolder Show;
};

}  // namespace

TEST_F(MediaFilesTest, StoredNameFirstThenThePresentationFolder) {
  const std::string Picture = Show.File("bild.jpg");
  PresentationFolder = Show.Path();
  // The stored Windows folder does not exist here, so only the file name part is looked for in the
  // presentation folder.
  EXPECT_EQ(ResolveMediaFile("C:\\Other\\bild.jpg"), Picture);
  EXPECT_EQ(ResolveMediaFile(Picture), Picture);  // an existing stored name wins

  TempFolder Elsewhere;
  const std::string Stored = Elsewhere.File("bild.jpg", "stored");
  // A stored name that exists outside the presentation folder is returned as it stands, even
  // though that folder holds a file of the same name.
  EXPECT_EQ(ResolveMediaFile(Stored), Stored);

  EXPECT_EQ(ResolveMediaFile("C:\\Other\\fehlt.jpg"), "");
  EXPECT_EQ(ResolveMediaFile(""), "");
  PresentationFolder.clear();
  // With no presentation folder there is nothing to fall back on.
  EXPECT_EQ(ResolveMediaFile("C:\\Other\\bild.jpg"), "");
}

TEST_F(MediaFilesTest, AStoredFolderCountsAsMissing) {
  const std::string Folder = Show.Folder("clip.avi");
  TempFolder Presentation;
  const std::string Clip = Presentation.File("clip.avi");
  PresentationFolder = Presentation.Path();
  // A folder at the stored name is passed over, and the presentation folder's file is taken.
  EXPECT_EQ(ResolveMediaFile(Folder), Clip);
  std::filesystem::remove(Clip);
  Presentation.Folder("clip.avi");
  // Once the fallback is a folder too, nothing is found.
  EXPECT_EQ(ResolveMediaFile(Folder), "");
}

TEST_F(MediaFilesTest, Windows1252NamesAndCaseDifferencesAreFound) {
  PresentationFolder = Show.Path();
  const std::string Baer = Show.File("B\u00E4r.jpg");  // UTF-8 on disk
  const std::string Aerger = Show.File("\u00E4rger.PNG");
  const std::string Photo = Show.File("foto.jpg");
  // The stored single-byte name must match the UTF-8 name on disk.
  EXPECT_EQ(ResolveMediaFile("D:\\Zoo\\B\xE4r.jpg"), Baer);      // stored as Windows-1252
  EXPECT_EQ(ResolveMediaFile("D:\\Zoo\\\xC4RGER.png"), Aerger);  // Ä folds to ä
  EXPECT_EQ(ResolveMediaFile("C:\\Bilder\\FOTO.JPG"), Photo);
  // Case is ignored, but the extension must match: .JPEG does not find foto.jpg.
  EXPECT_EQ(ResolveMediaFile("C:\\Bilder\\FOTO.JPEG"), "");

  // Two candidates differing only in case: no guess.
  Show.File("Foto.jpg");
  // Now foto.jpg and Foto.jpg both match FOTO.JPG when case is ignored, so neither is chosen.
  EXPECT_EQ(ResolveMediaFile("C:\\Bilder\\FOTO.JPG"), "");
  EXPECT_EQ(ResolveMediaFile("C:\\Bilder\\foto.jpg"), Photo);  // the exact name still wins

  // A folder of the right name does not count as a match.
  Show.Folder("CLIP.AVI");
  EXPECT_EQ(ResolveMediaFile("C:\\clip.avi"), "");
}

TEST_F(MediaFilesTest, NamesAreTakenLiterally) {
  PresentationFolder = Show.Path();
  Show.File("a.jpg");
  // The asterisk is a plain character here, so it matches no file, although a.jpg exists.
  EXPECT_EQ(ResolveMediaFile("C:\\x\\*.jpg"), "");
  // The string carries an embedded NUL, and the name must not be cut there to a.jpg.
  EXPECT_EQ(ResolveMediaFile(std::string("C:\\x\\a.jpg\0.png", 16)), "");
}

// The order in which a stored name is looked for, on one show folder:
//   Bilder/Foto.JPG, Vortrag/Bilder/Tief.jpg, Tief.jpg, Musik/Lied.wav,
//   Klang.WAV, zwei/a.jpg, zwei/A.jpg, and ../draussen.jpg beside the show.
TEST_F(MediaFilesTest, SearchOrderBelowThePresentationFolder) {
  TempFolder Outer;
  // The show folder sits inside Outer, so that draussen.jpg lies just beside it and can be reached
  // only through a parent step.
  const std::string ShowFolder = Outer.Folder("show") + "/";
  Outer.File("draussen.jpg");
  for (const char* Name : {"Bilder/Foto.JPG", "Vortrag/Bilder/Tief.jpg", "Tief.jpg", "Musik/Lied.wav", "Klang.WAV",
                           "zwei/a.jpg", "zwei/A.jpg"}) {
    // Each file holds its own name as contents; missing parent folders are created first.
    std::filesystem::create_directories(std::filesystem::path(ShowFolder + Name).parent_path());
    std::ofstream(ShowFolder + Name) << Name;
  }
  PresentationFolder = ShowFolder;
  using O = MediaOrigin;
  struct Case {
    std::string Stored;
    std::string Found;
    O Origin;
    bool CaseDiffers;
  };
  // For the D:\Vortrag case with Foto.JPG no Vortrag/Bilder/Foto.JPG exists, so the shorter
  // trailing part Bilder/Foto.JPG is found. CaseDiffers marks a match that was found by ignoring
  // case.
  const Case Cases[] = {
      {"Bilder\\Foto.JPG", "Bilder/Foto.JPG", O::BelowPresentationFolder, false},
      {"bilder\\FOTO.jpg", "Bilder/Foto.JPG", O::BelowPresentationFolder, true},
      {"D:\\Vortrag\\Bilder\\Foto.JPG", "Bilder/Foto.JPG", O::TrailingPart, false},
      {"D:\\Vortrag\\Bilder\\Tief.jpg", "Vortrag/Bilder/Tief.jpg", O::TrailingPart, false},  // longest first
      {"D:/vortrag/BILDER/tief.jpg", "Vortrag/Bilder/Tief.jpg", O::TrailingPart, true},
      {"C:\\Anders\\Tief.jpg", "Tief.jpg", O::TrailingPart, false},
      {"\\\\server\\share\\MUSIK\\LIED.WAV", "Musik/Lied.wav", O::TrailingPart, true},
      {"C:\\x\\klang.wav", "Klang.WAV", O::TrailingPart, true},
      {"C:\\zwei\\a.jpg", "zwei/a.jpg", O::TrailingPart, false},
      {"C:\\zwei\\a.JPG", "", O::Missing, false},   // a.jpg and A.jpg: no guess
      {"..\\draussen.jpg", "", O::Missing, false},  // outside the show's tree
      {"Bilder\\..\\..\\draussen.jpg", "", O::Missing, false},
      {"C:\\Bilder", "", O::Missing, false},  // a folder
      {ShowFolder + "Tief.jpg", ShowFolder + "Tief.jpg", O::AsStored, false},
  };
  for (const Case& C : Cases) {
    const MediaLocation L = LocateMediaFile(C.Stored);
    EXPECT_EQ(L.Origin, C.Origin) << C.Stored;
    EXPECT_EQ(L.CaseDiffers, C.CaseDiffers) << C.Stored;
    // A name found as stored has only its Path checked. Every other origin must give the name
    // relative to the show folder and a Path built from it, or two empty strings when missing.
    if (C.Origin == O::AsStored) {
      EXPECT_EQ(L.Path, C.Found) << C.Stored;
    } else {
      EXPECT_EQ(L.RelativeName, C.Found) << C.Stored;
      EXPECT_EQ(L.Path, C.Found.empty() ? "" : ShowFolder + C.Found) << C.Stored;
    }
  }
  // The first text carries a case note. The second names the found file and has no case note,
  // since Klang.WAV matches exactly.
  EXPECT_EQ(DescribeMediaLocation(LocateMediaFile("bilder\\FOTO.jpg")),
            "at the stored relative name below the show's folder, case differs");
  EXPECT_EQ(DescribeMediaLocation(LocateMediaFile("C:\\x\\Klang.WAV")), "below the show's folder as Klang.WAV");
}

TEST_F(MediaFilesTest, FileExistsNotFolderWithAndWithoutWildcards) {
  const std::string Dir = Show.Path();
  Show.File("b.txt");
  Show.Folder("a.txt");
  Show.Folder("a.dir");
  Show.Folder("b.dir");
  Show.File("\u00E4.gif");
  struct Case {
    std::string Name;
    bool Expected;
  };
  // A name without wildcards must be an existing file; a folder or an empty name gives false.
  const Case Cases[] = {
      {Dir + "b.txt", true},   {Dir + "a.txt", false},  {Dir + "none", false}, {"", false},
      {Dir + "*.txt", true},                                                 // first a.txt (folder), then b.txt
      {Dir + "*.dir", false},                                                // only folders
      {Dir + "?.gif", true},                                                 // ? is one character, also a two-byte one
      {Dir + "??.gif", false}, {Dir + "*.none", false}, {Dir + "*", false},  // a.dir and a.txt come first, both folders
      {Dir + "b*", true},                                                    // b.dir (folder), then b.txt
  };
  for (const Case& C : Cases) EXPECT_EQ(FileExistsNotFolder(C.Name), C.Expected) << C.Name;
}

TEST(Folders, PresentationFolderFollowsThePresentationFile) {
  const std::string Saved = PresentationFolder;
  struct Case {
    const char* FileName;
    const char* Folder;
  };
  // The folder keeps the name's own delimiter and ends in it. A bare file name gives ./ and an
  // empty name an empty folder.
  const Case Cases[] = {
      {"/home/u/shows/urlaub.lmo", "/home/u/shows/"}, {"shows/urlaub.lmo", "shows/"}, {"urlaub.lmo", "./"}, {"", ""},
      {"C:\\Shows\\urlaub.lmo", "C:\\Shows\\"},
  };
  for (const Case& C : Cases) {
    SetPresentationFolder(C.FileName);
    EXPECT_EQ(PresentationFolder, C.Folder) << C.FileName;
  }
  PresentationFolder = Saved;
}

TEST(Folders, ProgramAndDataFolders) {
  const std::string Exe = ExecutableFolder();
  // The test binary's folder must be found, end in a slash and hold tools_tests, and ProgramFolder
  // must already equal it.
  ASSERT_FALSE(Exe.empty());
  EXPECT_EQ(Exe.back(), '/');
  EXPECT_TRUE(std::filesystem::exists(Exe + "tools_tests"));
  EXPECT_EQ(ProgramFolder, Exe);

  const char* Env = std::getenv("LMO_DATA_DIR");
  const std::string SavedEnv = Env ? Env : "";
  const std::string SavedProgram = ProgramFolder;
  ::unsetenv("LMO_DATA_DIR");
  // With LMO_DATA_DIR removed, the data folder comes from ProgramFolder. SetProgramFolder adds the
  // trailing slash.
  SetProgramFolder("/opt/lumora");
  EXPECT_EQ(ProgramFolder, "/opt/lumora/");
  EXPECT_EQ(GetProgramDataFolder(), "/opt/lumora/Data/");
  ::setenv("LMO_DATA_DIR", "/build/bin/Data", 1);
  // A set LMO_DATA_DIR wins over ProgramFolder and gets a trailing slash.
  EXPECT_EQ(GetProgramDataFolder(), "/build/bin/Data/");
  ::setenv("LMO_DATA_DIR", "", 1);
  // An empty LMO_DATA_DIR counts as unset.
  EXPECT_EQ(GetProgramDataFolder(), "/opt/lumora/Data/");
  // The environment and ProgramFolder are put back as found, since other tests read them.
  if (Env) ::setenv("LMO_DATA_DIR", SavedEnv.c_str(), 1);
  else ::unsetenv("LMO_DATA_DIR");
  ProgramFolder = SavedProgram;
}
