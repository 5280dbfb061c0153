// lmotool on presentations assembled byte by byte: dump gives the stored
// fields by their names, build gives the same bytes back, info and check
// report media and unregistered names, damaged files end with their message.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tests/Slides/PresentationBytes.h"

using namespace testbytes;
using nlohmann::json;

namespace {

// Status stays -1 when the process did not exit normally, for example when a signal ended it; Out
// holds stdout and Err stderr.
struct RunResult {
  int Status = -1;
  std::string Out;
  std::string Err;
};

// Each test gets a fresh folder under the system temp path, removed with all its contents
// afterwards.
class Lmotool : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id in the name keeps test processes running at the same time apart; within one
    // process, TearDown removes the folder before the next SetUp makes it again.
    Dir = std::filesystem::temp_directory_path() / ("lmotool-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Dir);
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }

  // Writes raw bytes in binary mode and returns the full path for the command line. Name may
  // include subfolders, which must already exist.
  std::string Write(const std::string& Name, const Bytes& Content) {
    const auto Path = (Dir / Name).string();
    std::ofstream(Path, std::ios::binary)
        .write(reinterpret_cast<const char*>(Content.data()), std::streamsize(Content.size()));
    return Path;
  }
  std::string WriteText(const std::string& Name, const std::string& Content) {
    return Write(Name, Bytes(Content.begin(), Content.end()));
  }
  // Reads a whole file as bytes; a file that cannot be opened gives an empty string.
  static std::string Slurp(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
  }
  // Environment: settings for `env` put before lmotool ("-u DISPLAY PATH=...").
  // Program: another copy of lmotool.
  RunResult Run(const std::string& Arguments, const std::string& Environment = "",
                const std::string& Program = LMOTOOL_PATH) {
    // stderr goes to a file in the test folder because popen captures only stdout; each Run
    // overwrites it.
    const auto ErrFile = (Dir / "stderr.txt").string();
    // The shell runs the command, so arguments are split on blanks. env and its settings go first
    // so that they apply to lmotool alone.
    const std::string Command = (Environment.empty() ? std::string() : "env " + Environment + " ") + Program + " " +
                                Arguments + " 2>" + ErrFile;
    RunResult R;
    FILE* Pipe = ::popen(Command.c_str(), "r");
    char Buffer[4096];
    std::size_t N;
    while ((N = std::fread(Buffer, 1, sizeof Buffer, Pipe)) > 0) R.Out.append(Buffer, N);
    // pclose waits for the child and returns its wait status, decoded below.
    const int Raw = ::pclose(Pipe);
    R.Status = WIFEXITED(Raw) ? WEXITSTATUS(Raw) : -1;
    R.Err = Slurp(ErrFile);
    return R;
  }

  std::filesystem::path Dir;
};

// One slide with every registered class, written the natural way.
Bytes EveryClass() {
  // The first slide holds seven records, two of them TPVPText, one with a font and one without;
  // the second slide is empty.
  return Container(
      {SlideChunk({
           Record("TPVPColorRect", ColorRectPayload(0, 1000, 0, 0, 0.5, 0.5, 255)),
           Record("TPVPPicture", PicturePayload(1, 0,
                                                "C:\\Bilder\\Gr\xFC"
                                                "n.jpg",
                                                "", true, 0xFF00000F)),
           Record("TPVPText", TextPayload(2, 5, "\x84Hallo\x93", Font("Arial", 12, 0xFF, 0x05), 2, 1, 2, 3, "")),
           Record("TPVPText", TextPayload(0, 0, "", NoFont(), 0, 0, 0x800000, 2, "")),
           Record("TPIPSound", SoundPayload(0, 3000, "klang.wav")),
           Record("TPIPSoundWizardSound", SoundPayload(3, 0, "")),
           Record("TPVPVideo", VideoPayload(255, 0, "film.avi")),
       }),
       SlideChunk({})});
}

// dump prints JSON on stdout with each stored field as a named key. Windows-1252 text in the file
// comes out as UTF-8, as "Grün" and the quotes show.
TEST_F(Lmotool, DumpNamesTheStoredFields) {
  const auto File = Write("every.lmo", EveryClass());
  const RunResult R = Run("dump " + File);
  ASSERT_EQ(R.Status, 0) << R.Err;
  const json Dump = json::parse(R.Out);
  EXPECT_EQ(Dump["FileType"], 1793);
  EXPECT_EQ(Dump["UserValue"], 0);
  ASSERT_EQ(Dump["Slides"].size(), 2u);
  const json& O = Dump["Slides"][0]["Objects"];
  // Objects keep their stored order, so O[i] matches the i-th record of EveryClass.
  ASSERT_EQ(O.size(), 7u);
  EXPECT_EQ(O[0], json::parse(R"({"Class": "TPVPColorRect", "TimingMode": 0, "Duration": 1000,
                                  "Placement": [0, 0, 0.5, 0.5], "RectColor": 255})"));
  // FillColor is 0xFF00000F shown as an unsigned number: 4278190080 + 15 = 4278190095.
  EXPECT_EQ(O[1], json::parse(R"({"Class": "TPVPPicture", "TimingMode": 1, "Duration": 0, "Placement": [0, 0, 1, 1],
                                  "FileName": "C:\\Bilder\\Grün.jpg", "TransitionClass": null,
                                  "FillBackground": true, "FillColor": 4278190095})"));
  // Style 0x05 has bits 0 and 2 set and dumps as fsBold and fsUnderline; an empty animation class
  // dumps as null.
  EXPECT_EQ(O[2], json::parse(R"({"Class": "TPVPText", "TimingMode": 2, "Duration": 5, "Placement": [0, 0, 1, 1],
                                  "Text": "„Hallo“",
                                  "Font": {"Name": "Arial", "Size": 12, "Color": 255, "Style": ["fsBold", "fsUnderline"]},
                                  "Alignment": 2, "EffectColor": 1, "EffectColor2": 2, "EffectStyle": 3,
                                  "AnimationClass": null})"));
  // The text written with NoFont() dumps its Font as null rather than as an object.
  EXPECT_TRUE(O[3]["Font"].is_null());
  EXPECT_EQ(O[4], json::parse(R"({"Class": "TPIPSound", "TimingMode": 0, "Duration": 3000, "FileName": "klang.wav"})"));
  EXPECT_EQ(O[5]["Class"], "TPIPSoundWizardSound");
  EXPECT_EQ(O[6]["FileName"], "film.avi");
  EXPECT_EQ(Dump["Slides"][1]["Objects"], json::array());
}

// A dump followed by build must give the file back byte for byte, so every stored field, the empty
// second slide included, must survive the JSON.
TEST_F(Lmotool, BuildOfTheDumpGivesTheSameBytes) {
  const Bytes Original = EveryClass();
  const auto File = Write("every.lmo", Original);
  const RunResult Dumped = Run("dump " + File);
  ASSERT_EQ(Dumped.Status, 0) << Dumped.Err;
  const auto JsonFile = WriteText("every.json", Dumped.Out);
  const auto Rebuilt = (Dir / "rebuilt.lmo").string();
  const RunResult Built = Run("build " + JsonFile + " -o " + Rebuilt);
  ASSERT_EQ(Built.Status, 0) << Built.Err;
  const std::string Bytes = Slurp(Rebuilt);
  EXPECT_EQ(Bytes, std::string(Original.begin(), Original.end()));
}

// JSON has no NaN or infinities, so dump writes them as the strings "NaN", "Infinity" and
// "-Infinity", and build turns them back into doubles.
TEST_F(Lmotool, NonNumberPlacementsAreStringsBothWays) {
  const auto File =
      Write("nan.lmo",
            Container({SlideChunk({Record("TPVPColorRect", Cat({Timing(0, 0),
                                                                Placement(std::numeric_limits<double>::quiet_NaN(),
                                                                          std::numeric_limits<double>::infinity(),
                                                                          -std::numeric_limits<double>::infinity(), 1),
                                                                U32(0)}))})}));
  const RunResult R = Run("dump " + File);
  ASSERT_EQ(R.Status, 0) << R.Err;
  EXPECT_EQ(json::parse(R.Out)["Slides"][0]["Objects"][0]["Placement"],
            json::parse(R"(["NaN", "Infinity", "-Infinity", 1.0])"));
  const auto JsonFile = WriteText("nan.json", R.Out);
  // The rebuilt file equals the source byte for byte, so the NaN is written back with the same
  // bits.
  ASSERT_EQ(Run("build " + JsonFile + " -o " + (Dir / "nan2.lmo").string()).Status, 0);
  EXPECT_EQ(Slurp((Dir / "nan2.lmo").string()), Slurp(File));
}

// Fields left out of the JSON take their defaults: timing mode and duration 0, placement 0,0,1,1,
// and an empty sound file name.
TEST_F(Lmotool, BuildTakesClassDefaultsForFieldsLeftOut) {
  const auto JsonFile = WriteText("min.json", R"({"Slides": [{"Objects": [{"Class": "TPVPColorRect", "RectColor": 255},
                                                                           {"Class": "TPIPSound"}]}]})");
  const auto Out = (Dir / "min.lmo").string();
  const RunResult R = Run("build " + JsonFile + " -o " + Out);
  ASSERT_EQ(R.Status, 0) << R.Err;
  const Bytes Expected = Container({SlideChunk({Record("TPVPColorRect", ColorRectPayload(0, 0, 0, 0, 1, 1, 255)),
                                                Record("TPIPSound", SoundPayload(0, 0, ""))})});
  EXPECT_EQ(Slurp(Out), std::string(Expected.begin(), Expected.end()));
}

// Each bad JSON must make build exit nonzero and name the problem on stderr. The problems are
// malformed JSON, the path of an unknown class or field, a value out of range, a character outside
// Windows-1252 (the euro sign is inside), and an unknown transition name.
TEST_F(Lmotool, BuildRejectsWhatItCannotStore) {
  const struct {
    const char* Json;
    const char* Mentions;
  } Cases[] = {
      {"{", "not valid JSON"},
      {R"({"Slides": [{"Objects": [{"Class": "TPVPBackground"}]}]})", "Slides[0].Objects[0].Class"},
      {R"({"Slides": [{"Objects": [{"Class": "TPVPColorRect", "Colour": 1}]}]})", "Slides[0].Objects[0].Colour"},
      {R"({"Slides": [{"Objects": [{"Class": "TPVPColorRect", "Duration": -1}]}]})", "out of range"},
      {R"({"Slides": [{"Objects": [{"Class": "TPVPText", "Text": "€ ok, but not ☃"}]}]})", "Windows-1252"},
      {R"({"Slides": [{"Objects": [{"Class": "TPVPPicture", "TransitionClass": "TTPNoSuch"}]}]})", "TTPNoSuch"},
  };
  int I = 0;
  for (const auto& C : Cases) {
    // Each case gets its own JSON file, but all share the output path.
    const auto JsonFile = WriteText("bad" + std::to_string(I++) + ".json", C.Json);
    const RunResult R = Run("build " + JsonFile + " -o " + (Dir / "bad.lmo").string());
    EXPECT_NE(R.Status, 0) << C.Json;
    EXPECT_NE(R.Err.find(C.Mentions), std::string::npos) << C.Json << "\n" << R.Err;
  }
}

// info reports the slide count and each numbered object with its timing mode and duration. It also
// lists each medium as found or MISSING, and names classes and transitions nothing is registered
// for.
TEST_F(Lmotool, InfoAndCheckReportMediaAndUnregisteredNames) {
  const auto Shown = Write("bild.jpg", Raw("not really a picture"));
  const Bytes Show = Container({SlideChunk({
      Record("TPVPPicture", PicturePayload(0, 2000, "C:\\Anderswo\\bild.jpg", "TTPNoSuchTransition", false, 0)),
      Record("TPIPSound", SoundPayload(1, 0, "C:\\Anderswo\\fehlt.wav")),
      Record("TMysteryObject", Raw("1234")),
  })});
  const auto File = Write("show.lmo", Show);
  const RunResult Info = Run("info " + File);
  ASSERT_EQ(Info.Status, 0) << Info.Err;
  // Reports are matched by substring, so other text may lie between these lines.
  EXPECT_NE(Info.Out.find("Slides: 1"), std::string::npos) << Info.Out;
  EXPECT_NE(Info.Out.find("1. TPVPPicture  mode 0 (timed)  2000 ms"), std::string::npos) << Info.Out;
  EXPECT_NE(Info.Out.find("2. TPIPSound  mode 1 (key or click)"), std::string::npos) << Info.Out;
  // The stored Windows folder does not exist here, yet the picture is reported as found at its
  // path beside the show.
  EXPECT_NE(Info.Out.find("C:\\Anderswo\\bild.jpg  found: " + Shown), std::string::npos) << Info.Out;
  EXPECT_NE(Info.Out.find("C:\\Anderswo\\fehlt.wav  MISSING"), std::string::npos) << Info.Out;
  EXPECT_NE(Info.Out.find("TMysteryObject"), std::string::npos) << Info.Out;
  EXPECT_NE(Info.Out.find("TTPNoSuchTransition"), std::string::npos) << Info.Out;
  // check exits 1 for this show.
  EXPECT_EQ(Run("check " + File).Status, 1);

  // A 2 x 1 pixel 24-bit BMP: a picture that decodes.
  Write("echt.bmp", Cat({Raw("BM"), I32(62), I32(0), I32(54), I32(40), I32(2), I32(1), Bytes{1, 0, 24, 0}, I32(0),
                         I32(8), I32(2835), I32(2835), I32(0), I32(0), Bytes{0, 0, 255, 0, 255, 0, 0, 0}}));
  const auto Complete = Write(
      "complete.lmo", Container({SlideChunk({Record("TPVPPicture", PicturePayload(0, 0, "echt.bmp", "", false, 0)),
                                             Record("TPVPColorRect", ColorRectPayload(0, 0, 0, 0, 1, 1, 0))})}));
  // A picture that decodes and a plain colour rectangle leave check nothing to report, so it exits
  // 0.
  const RunResult Ok = Run("check " + Complete);
  EXPECT_EQ(Ok.Status, 0) << Ok.Out << Ok.Err;
  // A lone record of an unregistered class without payload is enough to make check exit 1.
  const auto Unregistered = Write("unreg.lmo", Container({SlideChunk({Record("TMysteryObject", {})})}));
  EXPECT_EQ(Run("check " + Unregistered).Status, 1);
}

// info shows each object's transition or animation and shortens a text to its start, showing the
// line break as " / " and ending with "...".
TEST_F(Lmotool, InfoShowsTransitionsTextsAndTheShowsLength) {
  const auto File = Write(
      "show.lmo",
      Container(
          {SlideChunk({
               Record("TPVPPicture", PicturePayload(0, 1500, "a.jpg", "TTPBoxPicEffektHeartTransition", false, 0)),
               Record("TPVPText",
                      TextPayload(0, 2500, "Erste Zeile\r\nund eine zweite, die viel zu lang ist f\xFCr eine Zeile",
                                  NoFont(), 0, 0, 0, 0, "TTAPTypeWriter")),
           }),
           SlideChunk({Record("TPVPColorRect", ColorRectPayload(0, 1000, 0, 0, 1, 1, 0))})}));
  const RunResult R = Run("info " + File);
  ASSERT_EQ(R.Status, 0) << R.Err;
  EXPECT_NE(R.Out.find("1500 ms  transition TTPBoxPicEffektHeartTransition"), std::string::npos) << R.Out;
  EXPECT_NE(R.Out.find("animation TTAPTypeWriter  text \"Erste Zeile / und eine zweite, die viel ...\""),
            std::string::npos)
      << R.Out;
  // The length adds the timed durations across both slides: 1500 + 2500 + 1000 = 5000 ms.
  EXPECT_NE(R.Out.find("Length: 5000 ms"), std::string::npos) << R.Out;
  // One object waiting for a key: no length.
  const auto Waiting =
      Write("wait.lmo", Container({SlideChunk({Record("TPVPColorRect", ColorRectPayload(1, 0, 0, 0, 1, 1, 0))})}));
  // An object in mode 1 waits for a key or click, so no length can be given and info leaves the
  // Length line out.
  EXPECT_EQ(Run("info " + Waiting).Out.find("Length:"), std::string::npos);
}

// check plays what it finds: a found file that does not decode, program data
// that is missing, a file of another type, a show without slides.
TEST_F(Lmotool, CheckReportsWhatWouldNotPlay) {
  // The files exist but hold no valid picture or sound, so check must decode them, not only test
  // that they exist.
  Write("bild.jpg", Raw("not really a picture"));
  Write("klang.wav", Raw("RIFF....WAVEnothing"));
  const struct {
    const char* Name;
    Bytes File;
    const char* Report;
  } Cases[] = {
      {"picture.lmo", Container({SlideChunk({Record("TPVPPicture", PicturePayload(0, 0, "bild.jpg", "", false, 0))})}),
       "unplayable picture: slide 1 object 1: bild.jpg"},
      {"sound.lmo", Container({SlideChunk({Record("TPIPSound", SoundPayload(0, 0, "klang.wav"))})}),
       "unplayable sound: slide 1 object 1: klang.wav"},
      {"mask.lmo",
       Container({SlideChunk(
           {Record("TPVPColorRect", ColorRectPayload(0, 0, 0, 0, 1, 1, 0)),
            Record("TPVPPicture", PicturePayload(0, 0, "x.jpg", "TTPBoxPicEffektHeartTransition", false, 0))})}),
       "missing program data: slide 1 object 2: "},
      {"other.lmo", Container({SlideChunk({})}, 1794), "not a presentation: file type 1794"},
      {"empty.lmo", Container({}), "no slides"},
  };
  // LMO_DATA_DIR points at a folder that does not exist, so the program data the transition in
  // mask.lmo needs is not found. setenv changes this process, and the shell that popen starts
  // inherits it.
  setenv("LMO_DATA_DIR", (Dir / "no-data").string().c_str(), 1);
  for (const auto& C : Cases) {
    const RunResult R = Run("check " + Write(C.Name, C.File));
    // Status 1 marks a reported problem, unlike the status 2 used for files that cannot be read at
    // all.
    EXPECT_EQ(R.Status, 1) << C.Name << ": " << R.Out << R.Err;
    EXPECT_NE(R.Out.find(C.Report), std::string::npos) << C.Name << ": " << R.Out;
  }
  // Unset afterwards so later tests in this process look up program data as usual.
  unsetenv("LMO_DATA_DIR");
}

// The video implementation and the mixer are modules beside the program: a
// copy of lmotool without them says so (once on stderr, and in what it
// reports) and does everything else as before.
TEST_F(Lmotool, WithoutTheModulesVideosAndSoundsAreReportedAndTheRestGoesOn) {
  // A real video and sound from the source tree, so with the modules in place check exits 0.
  std::filesystem::copy_file(std::string(LMO_SOURCE_DIR) + "/examples/demo/media/evening.mp4", Dir / "film.mp4");
  std::filesystem::copy_file(std::string(LMO_SOURCE_DIR) + "/Data/typewriter.wav", Dir / "klang.wav");
  const std::string File =
      Write("video.lmo", Container({SlideChunk({Record("TPVPColorRect", ColorRectPayload(0, 500, 0, 0, 1, 1, 255)),
                                                Record("TPVPVideo", VideoPayload(0, 500, "film.mp4")),
                                                Record("TPIPSound", SoundPayload(0, 500, "klang.wav"))})}));
  EXPECT_EQ(Run("check " + File).Status, 0);
  const std::string Found = Run("info " + File).Out;
  EXPECT_NE(Found.find("video: "), std::string::npos) << Found;
  // With the modules present, info names the video, and no object is reported as unplayable.
  EXPECT_EQ(Found.find("cannot be played"), std::string::npos) << Found;

  // A copy of the executable in a folder of its own, run without LMO_MODULE_DIR, finds neither the
  // video module nor the mixer.
  const std::filesystem::path Alone = Dir / "alone" / "programs";
  std::filesystem::create_directories(Alone);
  std::filesystem::copy_file(LMOTOOL_PATH, Alone / "lmotool");
  const std::string Tool = (Alone / "lmotool").string();
  const std::string Missing = "module lmo-video.so not found";
  struct Case {
    std::string Arguments;
    int Status;
    bool SaidInOut;
  };
  // info and check report the missing module on stdout, and check exits 1. render still succeeds,
  // with the notice on stderr, and export exits 2 with it on stderr.
  const Case Cases[] = {
      {"info " + File, 0, true},
      {"check " + File, 1, true},
      {"render " + File + " --size 64x48 --out " + (Dir / "frames").string() + " --at 800", 0, false},
      {"export " + File + " -o " + (Dir / "out.mp4").string() + " --size 64x48", 2, false},
  };
  for (const Case& C : Cases) {
    // env -u removes LMO_MODULE_DIR for this run only, and Tool names the copied executable.
    const RunResult R = Run(C.Arguments, "-u LMO_MODULE_DIR", Tool);
    EXPECT_EQ(R.Status, C.Status) << C.Arguments << ": " << R.Out << R.Err;
    EXPECT_NE((C.SaidInOut ? R.Out : R.Err).find(Missing), std::string::npos) << C.Arguments << ": " << R.Out << R.Err;
  }
  const RunResult Check = Run("check " + File, "-u LMO_MODULE_DIR", Tool);
  // The sound is object 3 on slide 1, and its report ends with the missing mixer module.
  EXPECT_NE(Check.Out.find("unplayable sound: slide 1 object 3: klang.wav: module lmo-mixer.so not found"),
            std::string::npos)
      << Check.Out;
}

// Each damaged file must end check, dump and info alike with status 2 and the reader's message on
// stderr.
TEST_F(Lmotool, DamagedFilesEndWithTheirMessage) {
  const struct {
    const char* Name;
    Bytes File;
    const char* Message;
  } Cases[] = {
      {"short.lmo", Raw("PRSM"), "Keine CKS-Datei!"},
      {"magic.lmo", Cat({Raw("RIFF"), Bytes(40, 0)}), "Keine CKS-Datei!"},
      {"chunk.lmo", Container({Cat({Raw("CHNK"), I32(1), I32(4)})}), "Falscher Chunkheader!"},
      {"record.lmo", Container({Chunk(1, Cat({I32(1), Str("TPIPSound"), I32(2)}))}), "Stream-Lesefehler"},
      {"truncated.lmo", Container({Chunk(1, Cat({I32(1), Str("TPVPColorRect"), I32(8), Timing(0, 0)}))}),
       "Stream-Lesefehler"},
  };
  // The cases: a file too short for a header, wrong leading bytes, a chunk whose header is not the
  // expected one, and two records that end before their stated data.
  for (const auto& C : Cases) {
    const auto File = Write(C.Name, C.File);
    for (const char* Command : {"check", "dump", "info"}) {
      const RunResult R = Run(std::string(Command) + " " + File);
      EXPECT_EQ(R.Status, 2) << Command << " " << C.Name;
      EXPECT_NE(R.Err.find(C.Message), std::string::npos) << Command << " " << C.Name << ": " << R.Err;
      // dump prints nothing on stdout, so no partial JSON is left when the read fails.
      if (std::string(Command) == "dump") {
        EXPECT_TRUE(R.Out.empty()) << C.Name;
      }
    }
  }
  // A file that does not exist and a folder given as the show also end with status 2.
  EXPECT_EQ(Run("check " + (Dir / "none.lmo").string()).Status, 2);
  EXPECT_EQ(Run("dump " + Dir.string()).Status, 2);
}

// A show whose media lie in subfolders, are stored as Windows paths in
// other case, collide in name, and one missing; packed, moved and checked.
TEST_F(Lmotool, PackCollectsMediaFromSubfoldersIntoAFolderThatPlaysElsewhere) {
  // The show stores its media as absolute Windows paths on another drive, in other case, or
  // relative to the show. ton\Gong.wav does not exist yet.
  const auto Src = Dir / "src";
  for (const char* Folder : {"Bilder/Urlaub", "Andere", "ton"}) std::filesystem::create_directories(Src / Folder);
  Write("src/Bilder/Urlaub/strand.jpg", Raw("strand"));
  Write("src/Bilder/foto.jpg", Raw("foto eins"));
  Write("src/Andere/Foto.JPG", Raw("foto zwei"));
  const Bytes Show = Container({SlideChunk({
      Record("TPVPPicture", PicturePayload(0, 1000, "D:\\Vortrag\\BILDER\\urlaub\\Strand.JPG", "", false, 0)),
      Record("TPVPPicture", PicturePayload(0, 1000, "D:\\Vortrag\\Bilder\\foto.jpg", "", false, 0)),
      Record("TPVPPicture", PicturePayload(0, 1000, "Andere\\Foto.JPG", "", false, 0)),
      Record("TPIPSound", SoundPayload(0, 1000, "ton\\Gong.wav")),
      Record("TPVPText", TextPayload(0, 1000, "Hallo", NoFont(), 0, 0, 0, 0, "TTAPTypeWriter")),
  })});
  const auto ShowFile = Write("src/show.lmo", Show);
  const auto Out = (Dir / "out").string();

  // The first pack exits 1 because one sound is missing, yet it copies everything it found into
  // Medien.
  const RunResult First = Run("pack " + ShowFile + " " + Out);
  EXPECT_EQ(First.Status, 1) << First.Out << First.Err;
  EXPECT_NE(First.Out.find("slide 1 object 4: ton\\Gong.wav (not found)"), std::string::npos) << First.Out;
  EXPECT_EQ(Slurp(Out + "/Medien/Strand.JPG"), "strand");
  EXPECT_EQ(Slurp(Out + "/Medien/foto.jpg"), "foto eins");
  EXPECT_EQ(Slurp(Out + "/Medien/Foto0001.JPG"), "foto zwei");  // Foto.JPG is taken by foto.jpg, ignoring case
  // Besides the media, pack writes Data/typewriter.wav into the output.
  EXPECT_TRUE(std::filesystem::exists(Out + "/Data/typewriter.wav"));
  const json Packed = json::parse(Run("dump " + Out + "/show.lmo").Out);
  std::vector<std::string> Names;
  for (const json& O : Packed["Slides"][0]["Objects"])
    if (O.contains("FileName")) Names.push_back(O["FileName"]);
  // The stored names now point into Medien with backslashes, while the missing sound keeps its
  // original name.
  EXPECT_EQ(Names, (std::vector<std::string>{"Medien\\Strand.JPG", "Medien\\foto.jpg", "Medien\\Foto0001.JPG",
                                             "ton\\Gong.wav"}));
  EXPECT_EQ(Slurp(ShowFile), std::string(Show.begin(), Show.end()));  // the source is never touched

  // Once the sound is there, the packed show differs: not replaced.
  Write("src/ton/gong.WAV", Raw("gong"));
  // With the sound now present, packing again would give a different show.lmo, so pack exits 2 and
  // leaves the earlier file as it was.
  const std::string Before = Slurp(Out + "/show.lmo");
  const RunResult Again = Run("pack " + ShowFile + " " + Out);
  EXPECT_EQ(Again.Status, 2) << Again.Out << Again.Err;
  EXPECT_NE(Again.Err.find("exists with other contents"), std::string::npos) << Again.Err;
  EXPECT_EQ(Slurp(Out + "/show.lmo"), Before);

  // Packed complete, moved elsewhere, every medium is found (the media here
  // are stand-ins that check reports as unplayable, nothing else);
  // packing again is a no-op.
  const auto Complete = (Dir / "complete").string();
  // --media-folder names the folder the media go into instead of Medien; the second identical run
  // must also succeed.
  EXPECT_EQ(Run("pack " + ShowFile + " " + Complete + " --media-folder Bilder").Status, 0);
  EXPECT_EQ(Run("pack " + ShowFile + " " + Complete + " --media-folder Bilder").Status, 0);
  const auto Moved = (Dir / "moved").string();
  // After the rename, check still finds every medium, so the packed show refers to its media
  // relative to itself.
  std::filesystem::rename(Complete, Moved);
  const RunResult Check = Run("check " + Moved + "/show.lmo");
  EXPECT_EQ(Check.Out.find("missing"), std::string::npos) << Check.Out << Check.Err;
  // The copy takes the stored name, whatever the case of the file found.
  EXPECT_NE(Check.Out.find("Bilder\\Gong.wav -> " + Moved + "/Bilder/Gong.wav"), std::string::npos) << Check.Out;
}

// Each case is a destination or source that pack refuses with status 2 and a message naming the
// problem.
TEST_F(Lmotool, PackRefusesWhatItCannotWriteSafely) {
  const auto ShowFile =
      Write("show.lmo", Container({SlideChunk({Record("TPVPColorRect", ColorRectPayload(0, 0, 0, 0, 1, 1, 0))})}));
  const auto AFile = WriteText("a-file", "x");
  const struct {
    std::string Arguments;
    const char* Mentions;
  } Cases[] = {
      {"pack " + ShowFile + " " + AFile, "is not a folder"},
      {"pack " + ShowFile + " " + (Dir / "no/such/out").string(), "does not exist"},
      {"pack " + ShowFile + " " + Dir.string(), "is the show itself"},
      {"pack " + (Dir / "none.lmo").string() + " " + (Dir / "out").string(), "none.lmo"},
      {"pack " + AFile + " " + (Dir / "out").string(), "Keine CKS-Datei!"},
      {"pack " + ShowFile + " " + (Dir / "out").string() + " --media-folder a/b", "--media-folder"},
  };
  for (const auto& C : Cases) {
    const RunResult R = Run(C.Arguments);
    EXPECT_EQ(R.Status, 2) << C.Arguments;
    EXPECT_NE(R.Err.find(C.Mentions), std::string::npos) << C.Arguments << ": " << R.Err;
  }
  // pack creates no missing parent folders, and the refused runs into out leave no show.lmo there.
  EXPECT_FALSE(std::filesystem::exists(Dir / "no"));
  EXPECT_FALSE(std::filesystem::exists(Dir / "out" / "show.lmo"));
}

// The clipboard through stand-in wl-copy/wl-paste that keep what they are
// given (the X11 clipboard is tested on a virtual X server in the App tests).
TEST_F(Lmotool, CopyAndPasteAnObjectThroughTheClipboardOrAFile) {
  // The two scripts share one body. Each appends its name and arguments to args and answers
  // --list-types with two types. Given --type, it stores stdin in clip; otherwise it prints clip.
  std::filesystem::create_directories(Dir / "bin");
  for (const char* Name : {"bin/wl-copy", "bin/wl-paste"}) {
    const auto Helper = WriteText(Name,
                                  "#!/bin/sh\n"
                                  "d=\"$(dirname \"$0\")\"\n"
                                  "echo \"$(basename \"$0\") $*\" >> \"$d/args\"\n"
                                  "case \"$*\" in --list-types) printf 'text/plain\\nDavazozavPlugin\\n';;\n"
                                  "  --type*) cat > \"$d/clip\";; *) cat \"$d/clip\";; esac\n");
    // Owner read, write and execute, so the shell can run the scripts found on PATH.
    std::filesystem::permissions(Helper, std::filesystem::perms::owner_all);
  }
  // DISPLAY is removed and WAYLAND_DISPLAY set, so lmotool takes the Wayland route and finds the
  // scripts first on PATH.
  const std::string Wayland =
      "-u DISPLAY WAYLAND_DISPLAY=wayland-test PATH=" + (Dir / "bin").string() + ":/usr/bin:/bin";
  const auto ShowFile =
      Write("show.lmo", Container({SlideChunk({
                            Record("TPVPPicture", PicturePayload(0, 0, "bild.jpg", "", false, 0)),
                            Record("TPVPColorRect", ColorRectPayload(1, 2500, 0.25, 0.5, 0.75, 1, 0x336699)),
                        })}));

  // copy takes slide and object numbers counted from 1, so slide 1 object 2 is the colour
  // rectangle.
  const RunResult Copy = Run("copy " + ShowFile + " 1 2", Wayland);
  ASSERT_EQ(Copy.Status, 0) << Copy.Err;
  // args holds a single line, so copy called wl-copy once, with only the object's MIME type.
  EXPECT_EQ(Slurp((Dir / "bin/args").string()), "wl-copy --type application/x-lumora-object\n");
  const std::string Record = Slurp((Dir / "bin/clip").string());
  // The clipboard holds a container of its own: one chunk with the class name followed by the
  // payload, built with values given to Container explicitly.
  EXPECT_EQ(Record, [] {
    const Bytes B = Container(
        {Chunk(2, Cat({Str("TPVPColorRect"), ColorRectPayload(1, 2500, 0.25, 0.5, 0.75, 1, 0x336699)}))}, 1793, 1, 256);
    return std::string(B.begin(), B.end());
  }());
  const auto RecordFile = (Dir / "rect.lmoobj").string();
  // --out writes the same record to a file instead of the clipboard.
  ASSERT_EQ(Run("copy " + ShowFile + " 1 2 --out " + RecordFile).Status, 0);
  EXPECT_EQ(Slurp(RecordFile), Record);

  // The stand-in lists only the registered name: paste falls back to it.
  const RunResult FromClipboard = Run("paste", Wayland);
  ASSERT_EQ(FromClipboard.Status, 0) << FromClipboard.Err;
  // paste asked wl-paste for the listed name, not the MIME type copy wrote, and prints the object
  // as JSON in the form dump uses.
  EXPECT_NE(Slurp((Dir / "bin/args").string()).find("wl-paste --no-newline --type DavazozavPlugin\n"),
            std::string::npos);
  const json Object = json::parse(FromClipboard.Out);
  EXPECT_EQ(Object["Class"], "TPVPColorRect");
  EXPECT_EQ(Object["Duration"], 2500);
  EXPECT_EQ(Object["RectColor"], 0x336699);
  // Pasting from the record file gives the same JSON.
  EXPECT_EQ(json::parse(Run("paste " + RecordFile).Out), Object);

  // Each failure exits 2. The causes are no display at all, no clipboard helpers on PATH, an X
  // display that cannot be opened, slide or object numbers past the end, and a show given where an
  // object record is expected.
  const struct {
    std::string Arguments, Environment;
    const char* Mentions;
  } Failures[] = {
      {"copy " + ShowFile + " 1 2", "-u WAYLAND_DISPLAY -u DISPLAY", "neither WAYLAND_DISPLAY nor DISPLAY"},
      {"copy " + ShowFile + " 1 2", "-u DISPLAY WAYLAND_DISPLAY=w PATH=" + (Dir / "nothing").string(),
       "wl-copy, wl-paste) is not on PATH"},
      {"copy " + ShowFile + " 1 2", "-u WAYLAND_DISPLAY DISPLAY=:987654", "cannot open the X display \":987654\""},
      {"paste", "-u WAYLAND_DISPLAY DISPLAY=:987654", "cannot open the X display"},
      {"copy " + ShowFile + " 2 1", "", "has 1 slide(s)"},
      {"copy " + ShowFile + " 1 3", "", "has 2 object(s)"},
      {"paste " + ShowFile, "", "not an object copy record"},
  };
  for (const auto& F : Failures) {
    const RunResult R = Run(F.Arguments, F.Environment);
    EXPECT_EQ(R.Status, 2) << F.Arguments;
    EXPECT_NE(R.Err.find(F.Mentions), std::string::npos) << F.Arguments << ": " << R.Err;
  }
}

// --help names every subcommand, --version starts with "lmotool ", an empty command line fails,
// and an unknown subcommand exits 2 with its name quoted.
TEST_F(Lmotool, HelpAndVersion) {
  const RunResult Help = Run("--help");
  EXPECT_EQ(Help.Status, 0);
  for (const char* Sub : {"info", "check", "dump", "build", "pack", "copy", "paste"})
    EXPECT_NE(Help.Out.find(Sub), std::string::npos) << Sub;
  const RunResult Version = Run("--version");
  EXPECT_EQ(Version.Status, 0);
  EXPECT_EQ(Version.Out.rfind("lmotool ", 0), 0u) << Version.Out;
  EXPECT_NE(Run("").Status, 0);
  const RunResult Unknown = Run("frobnicate x");
  EXPECT_EQ(Unknown.Status, 2);
  EXPECT_NE(Unknown.Err.find("\"frobnicate\""), std::string::npos) << Unknown.Err;
}

}  // namespace

#include <sys/stat.h>

#include "Platform/Pictures/Picture.h"
#include "Platform/Sound/MixerAudio.h"
#include "Slides/Slides.h"

namespace {

// A named pipe with no writer would block an open or read for ever, a device
// would read without end: every reader refuses them (a hang here is the
// fault; the test's time limit catches it).
TEST_F(Lmotool, NothingWeReadBlocksOnAPipeOrADevice) {
  // The pipe takes the show's name, so every command reaches it as a show file.
  const std::string Pipe = (Dir / "show.lmo").string();
  ASSERT_EQ(::mkfifo(Pipe.c_str(), 0600), 0);
  // render takes its output folder right after --out, so its arguments are rebuilt with the pipe
  // last.
  for (const char* Command : {"info", "check", "dump", "render --size 64x48 --at 10 --out"}) {
    std::string Arguments = std::string(Command) + " " + Pipe;
    if (std::string(Command).rfind("render", 0) == 0)
      Arguments = std::string(Command) + " " + (Dir / "out").string() + " " + Pipe;
    const RunResult R = Run(Arguments);
    // The test only finishes if the pipe is refused with status 2 and "named pipe" instead of
    // being opened and waited on.
    EXPECT_EQ(R.Status, 2) << Command;
    EXPECT_NE(R.Err.find("named pipe"), std::string::npos) << Command << ": " << R.Err;
  }
  const RunResult Build = Run("build " + Pipe + " -o " + (Dir / "built.lmo").string());
  // build refuses a pipe given as its JSON input in the same way.
  EXPECT_EQ(Build.Status, 2);
  EXPECT_NE(Build.Err.find("named pipe"), std::string::npos) << Build.Err;

  // Runs a load and returns the exception text, or "(no error)" when the load returns normally, so
  // the checks can look for the refusal wording.
  auto Message = [](auto&& Read) {
    try {
      Read();
    } catch (const std::exception& E) {
      return std::string(E.what());
    }
    return std::string("(no error)");
  };
  TSlides Slides;
  // The loaders in the libraries are checked directly too, not only through the tool.
  EXPECT_NE(Message([&] { Slides.LoadFromFile(Pipe); }).find("named pipe"), std::string::npos);
  const std::string PicturePipe = (Dir / "bild.png").string(), SoundPipe = (Dir / "klang.wav").string();
  ASSERT_EQ(::mkfifo(PicturePipe.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(SoundPipe.c_str(), 0600), 0);
  // Pictures and sounds refuse a pipe with the same wording.
  EXPECT_NE(Message([&] { platform::LoadPictureFile(PicturePipe); }).find("named pipe"), std::string::npos);
  EXPECT_NE(Message([&] { platform::mixer::SoundLengthMs(SoundPipe); }).find("named pipe"), std::string::npos);
  // A device as a picture: refused, not read until memory runs out.
  const std::string Device = (Dir / "zero.png").string();
  // The link has a picture's extension, so the loader must look at what the target is, not at the
  // name.
  std::filesystem::create_symlink("/dev/zero", Device);
  EXPECT_NE(Message([&] { platform::LoadPictureFile(Device); }).find("is a device"), std::string::npos);
}

}  // namespace

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/Sound/SoundStage.h"

namespace {

// Times and sizes past render's limits exit 2 with a "bad --" message: an --until of 2592000001,
// one --at time too large, a 16384 by 16384 frame and a zero width.
TEST_F(Lmotool, RenderRefusesAbsurdTimesAndSizes) {
  const auto Show = Write("a.lmo", Container({SlideChunk({})}));
  const auto Out = (Dir / "out").string();
  for (const std::string Options : {"--size 64x48 --until 2592000001", "--size 64x48 --at 5,99999999999",
                                    "--size 16384x16384 --until 10", "--size 0x10 --until 10"}) {
    const RunResult R = Run("render " + Show + " --out " + Out + " " + Options);
    EXPECT_EQ(R.Status, 2) << Options;
    EXPECT_NE(R.Err.find("bad --"), std::string::npos) << Options << ": " << R.Err;
  }
  // The limit itself is taken (an --at after the end is only noted).
  EXPECT_EQ(Run("render " + Show + " --out " + Out + " --size 8192x8192 --until 10 --at 2592000000").Status, 0);
}

// Ctrl-C during a long render ends it within moments, also once a sound was
// opened (the audio start-up must not swallow the signal).
TEST_F(Lmotool, RenderEndsPromptlyOnAnInterrupt) {
  // A sound in the show makes render open audio, where the start-up could otherwise swallow the
  // interrupt.
  soundtest::WriteWav((Dir / "klang.wav").string(), 200);
  const auto Show =
      Write("a.lmo", Container({SlideChunk({Record("TPIPSound", SoundPayload(0, 100, "klang.wav")),
                                            Record("TPVPColorRect", ColorRectPayload(0, 100, 0, 0, 1, 1, 255))})}));
  const std::string Out = (Dir / "out").string();
  // fork and exec instead of Run, so the test holds the child's pid to signal and can wait with a
  // timeout.
  const pid_t Child = ::fork();
  ASSERT_GE(Child, 0);
  if (Child == 0) {
    // The child's stderr goes to /dev/null so its output does not mix into the test log.
    const int Null = ::open("/dev/null", O_WRONLY);
    ::dup2(Null, 2);
    ::execl(LMOTOOL_PATH, LMOTOOL_PATH, "render", Show.c_str(), "--size", "64x48", "--out", Out.c_str(), "--until",
            "2500000000", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // The pause lets render get going, opening the sound included, before SIGINT arrives.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ::kill(Child, SIGINT);
  int Status = 0;
  const auto Sent = std::chrono::steady_clock::now();
  // Polls every 20 ms; after 10 s without an exit the child is killed and reaped, so the test
  // cannot hang, and it fails.
  while (::waitpid(Child, &Status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() - Sent > std::chrono::seconds(10)) {
      ::kill(Child, SIGKILL);
      ::waitpid(Child, &Status, 0);
      FAIL() << "render went on after SIGINT";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(WIFEXITED(Status));
  // WIFEXITED is asserted first, so a status of 128 + SIGINT means render handled the signal and
  // exited on its own rather than being ended by it.
  EXPECT_EQ(WEXITSTATUS(Status), 128 + SIGINT);
}

}  // namespace
