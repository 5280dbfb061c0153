// lmotool pack SHOW.lmo OUTDIR: copies a presentation with every medium it
// plays and the program data files it needs into OUTDIR, the stored names
// re-pointed to the copies as relative Windows names, so that the folder
// plays wherever it is moved.
#include <CLI/CLI.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "CKS/Streams.h"
#include "Chore/lmotool/Inspection.h"
#include "Chore/lmotool/ToolCommand.h"
#include "Chore/lmotool/ToolSupport.h"
#include "Platform/Core/AtomicFile.h"
#include "Platform/Core/Cp1252.h"
#include "Slides/PresentationWriter.h"
#include "Slides/Slides.h"
#include "Tools/FileCopy.h"
#include "Tools/FileNames.h"
#include "Tools/MediaFiles.h"

namespace fs = std::filesystem;

namespace {

// The program data files go where the program keeps its own.
constexpr const char* ProgramDataSubfolder = "Data";

// Gives 0 when stat fails or the name is not a regular file, so a missing source or a folder adds
// nothing to the meter's total or queue.
std::int64_t FileSize(const std::string& Name) {
  struct stat Info {};
  return ::stat(Name.c_str(), &Info) == 0 && S_ISREG(Info.st_mode) ? static_cast<std::int64_t>(Info.st_size) : 0;
}

// Decimal megabytes with one decimal place: 2,500,000 bytes gives "2.5 MB".
std::string Megabytes(std::int64_t Bytes) {
  char Text[32];
  std::snprintf(Text, sizeof Text, "%.1f MB", double(Bytes) / 1e6);
  return Text;
}

// Bytes copied of the total on a terminal: one line, rewritten in place.
// The copies report percentages per file; the sizes of the files about to
// be copied are queued in the order they will be copied.
class CopyMeter {
public:
  // With Enabled false the meter still counts copies and bytes; only the drawing in Show and
  // Finish is skipped.
  explicit CopyMeter(bool Enabled) : Enabled_(Enabled) {}
  // The total is summed once, before any copy starts, from distinct files; it is only the
  // denominator of the percentage.
  void AddToTotal(std::int64_t Bytes) { Total_ += Bytes; }
  // Queued sizes are taken one per started copy, so they must be queued in exactly the order the
  // copies run, or bytes are credited to the wrong file.
  void Expect(std::int64_t Bytes) { Queue_.push_back(Bytes); }

  // Each copy reports 0 first and -1 last; as the percentage is rounded,
  // the first blocks of a large file report 0 too.
  void operator()(std::int32_t Percent) {
    // A negative report ends a copy: the file's whole queued size moves to Done_, whatever
    // percentage was last seen, and the next non-negative report starts a new copy.
    if (Percent < 0) {
      Done_ += Current_;
      Current_ = 0;
      InFile_ = 0;
      Copying_ = false;
    } else {
      // The first non-negative report of a copy takes the next queued size; with the queue empty
      // the copy is still counted but adds no bytes.
      if (!Copying_) {
        Copying_ = true;
        ++Copies_;
        Current_ = Queue_.empty() ? 0 : Queue_.front();
        if (!Queue_.empty()) Queue_.pop_front();
      }
      // Bytes of the current file by its percentage: a 40,000,000-byte file at 25 gives
      // 10,000,000.
      InFile_ = static_cast<std::int64_t>(double(Current_) * Percent / 100.0);
    }
    Show();
  }
  // Counts every copy started, including those that fail; Collect subtracts its own failure count.
  int Copies() const { return Copies_; }
  // Draws the final state once more without the 100 ms throttle and ends the line, so later output
  // starts on a fresh line.
  void Finish() {
    if (Enabled_ && Shown_) std::cerr << "\r" << Line() << "\n";
    Shown_ = false;
  }

private:
  std::string Line() const {
    // Clamped to the total, so the shown percentage stays at most 100 even when more bytes are
    // queued than were counted.
    const std::int64_t Copied = std::min(Done_ + InFile_, Total_);
    // With nothing to copy the line shows 100%; otherwise 30 MB of 120 MB shows 25%.
    const int Percent = Total_ > 0 ? static_cast<int>(100.0 * double(Copied) / double(Total_)) : 100;
    // The trailing spaces cover leftovers of a longer line drawn before, since the line is
    // rewritten in place after a carriage return.
    return "copying media: " + Megabytes(Copied) + " of " + Megabytes(Total_) + " (" + std::to_string(Percent) + "%)  ";
  }
  void Show() {
    if (!Enabled_) return;
    const auto Now = std::chrono::steady_clock::now();
    // After the first line, redraws come at most every 100 ms.
    if (Shown_ && Now - LastShown_ < std::chrono::milliseconds(100)) return;
    LastShown_ = Now;
    Shown_ = true;
    std::cerr << "\r" << Line() << std::flush;
  }

  bool Enabled_;
  bool Shown_ = false;
  bool Copying_ = false;
  int Copies_ = 0;
  std::chrono::steady_clock::time_point LastShown_;
  std::int64_t Total_ = 0, Done_ = 0, Current_ = 0, InFile_ = 0;
  std::deque<std::int64_t> Queue_;
};

// Read in binary so the comparison with the freshly written bytes is byte for byte.
std::string ReadFile(const std::string& Name) {
  std::ifstream In(Name, std::ios::binary);
  std::ostringstream S;
  S << In.rdbuf();
  return S.str();
}

class PackCommand final : public ToolCommand {
public:
  CLI::App* Add(CLI::App& App) override {
    CLI::App* Sub = App.add_subcommand(
        "pack", "Copy a presentation with all its media into a folder that plays wherever it is moved");
    Sub->add_option("SHOW", Show_, "the presentation (.lmo)")->required();
    Sub->add_option("OUTDIR", OutDir_,
                    "the folder to pack into (created if missing; its parent must exist); the show keeps its "
                    "file name there")
        ->required();
    Sub->add_option("--media-folder", MediaFolder_, "the subfolder of OUTDIR for the media")
        ->default_val("Medien")
        ->type_name("NAME");
    Sub->footer(
        "Stored media names become relative Windows names (Medien\\foto.jpg). A different file of the same name "
        "already in the media folder is kept, and the copy gets a numbered name (foto0001.jpg). Program data files "
        "(mask pictures, the typewriter sound) go to OUTDIR/Data.\n"
        "Exit status: 0 packed; 1 packed, but media could not be found or copied (listed); 2 the show was not written: "
        "the show does not load, OUTDIR is not a folder, or OUTDIR/SHOW exists with other contents.");
    return Sub;
  }

  int Run() override {
    PrepareModel();
    std::string MediaFolder1252;
    // Stored names are Windows-1252 and the folder is joined with a backslash, so only a single
    // component that converts is accepted; "." and ".." would not name a subfolder.
    if (MediaFolder_.empty() || MediaFolder_ == "." || MediaFolder_ == ".." ||
        MediaFolder_.find_first_of("/\\") != std::string::npos ||
        !platform::TryUtf8ToCp1252(MediaFolder_, MediaFolder1252)) {
      std::cerr << "lmotool: --media-folder must be one folder name that Windows-1252 can store: " << MediaFolder_
                << "\n";
      return ExitFailed;
    }

    TSlides Slides;
    // The show is loaded and the target checked before Collect, so a refusal here leaves no copied
    // media behind.
    if (!LoadForInspection(Show_, Slides)) return ExitFailed;
    if (!PrepareOutDir()) return ExitFailed;
    const std::string Target = IncludeTrailingDelimiter(OutDir_) + fs::path(Show_).filename().string();
    std::error_code Error;
    if (fs::exists(Target, Error)) {
      if (!fs::is_regular_file(Target, Error)) {
        std::cerr << "lmotool: " << Target << " exists and is not a file; nothing written\n";
        return ExitFailed;
      }
      // Packing into the show's own folder would make the target the show itself; refused before
      // anything is copied.
      if (fs::equivalent(Target, Show_, Error)) {
        std::cerr << "lmotool: " << Target << " is the show itself; choose another folder\n";
        return ExitFailed;
      }
    }

    // Stays ExitOk unless media or unregistered classes are reported; the ExitFailed returns are
    // kept for the cases where the show is not written.
    int Status = ExitOk;
    // Collect copies the files and re-points the names inside Slides, so the show saved below
    // carries the relative names.
    Collect(Slides, Status);
    for (const auto& U : ListUnregisteredNames(Slides)) {
      std::cout << "not carried over: slide " << U.Slide;
      if (U.Object > 0) std::cout << " object " << U.Object;
      std::cout << ": unregistered " << U.Kind << " class " << U.Name << "\n";
      Status = ExitProblems;
    }

    // Serialized to memory first, so the same bytes can be compared with a target that already
    // exists.
    TMemoryStream Memory;
    SavePresentationToStream(Slides, Memory);
    const std::string Bytes(reinterpret_cast<const char*>(Memory.Bytes().data()), Memory.Bytes().size());
    try {
      // With Keep an existing target is not overwritten; the error then reports FileExists.
      platform::WriteFileAtomically(Target, Bytes, platform::ExistingTarget::Keep);
    } catch (const platform::AtomicFileError& E) {
      if (!E.FileExists()) {
        std::cerr << "lmotool: " << E.what() << "\n";
        return ExitFailed;
      }
      // An existing target with identical bytes counts as success, so packing the same show again
      // into the same folder reports it up to date.
      if (ReadFile(Target) != Bytes) {
        std::cerr << "lmotool: " << Target << " exists with other contents; not replaced (remove it or pack into "
                  << "another folder)\n";
        return ExitFailed;
      }
      std::cout << Target << " is already up to date\n";
      return Status;
    }
    std::cout << "packed: " << Target << "\n";
    return Status;
  }

private:
  // OUTDIR must be a folder, or a new one in an existing folder.
  bool PrepareOutDir() {
    std::error_code Error;
    // Errors through the error_code count as the folder not existing, which leads to the parent
    // check.
    const fs::file_status State = fs::status(OutDir_, Error);
    if (fs::exists(State)) {
      if (fs::is_directory(State)) return true;
      std::cerr << "lmotool: " << OutDir_ << " exists and is not a folder\n";
      return false;
    }
    fs::path Parent = fs::path(OutDir_).lexically_normal().parent_path();
    // A bare name such as "Pack" has an empty parent, taken as the current folder.
    if (Parent.empty()) Parent = ".";
    if (!fs::is_directory(Parent, Error)) {
      std::cerr << "lmotool: " << OutDir_ << ": the folder " << Parent.string() << " does not exist\n";
      return false;
    }
    // Creates one level only; false without an error means the folder already exists, which is
    // accepted.
    if (!fs::create_directory(OutDir_, Error) && Error) {
      std::cerr << "lmotool: cannot create " << OutDir_ << ": " << Error.message() << "\n";
      return false;
    }
    return true;
  }

  void Collect(TSlides& Slides, int& Status) {
    const std::string OutDir = IncludeTrailingDelimiter(OutDir_);
    CopyMeter Meter(::isatty(STDERR_FILENO) == 1);
    // The total: every medium found and every program data file not yet there.
    std::set<std::string> Counted;
    // Counted keeps each source once, so a medium used by several objects adds its size once;
    // program data files are keyed with the Data/ prefix and skipped when OUTDIR/Data already has
    // them.
    for (const auto& Slide : Slides.Slides)
      for (std::int32_t O = 0; O < Slide->Objects.Count(); ++O) {
        TDavazozavPlugin& Obj = *Slide->Objects.Objects(O);
        for (const std::string& Name : Obj.UsedFilenames())
          if (const std::string Source = ResolveMediaFile(Name); !Source.empty() && Counted.insert(Source).second)
            Meter.AddToTotal(FileSize(Source));
        for (const std::string& Name : Obj.UsedProgramFilenames())
          if (Counted.insert(ProgramDataSubfolder + std::string("/") + Name).second &&
              !FileExistsNotFolder(OutDir + ProgramDataSubfolder + "/" + Name))
            Meter.AddToTotal(FileSize(GetProgramDataFolder() + Name));
      }

    // A program data file failing for several objects is reported once, though each failure is
    // subtracted from the copy count.
    std::set<std::string> ProgramFailures;
    int FailedCopies = 0;
    for (std::size_t S = 0; S < Slides.Slides.size(); ++S) {
      TSlide& Slide = *Slides.Slides[S];
      for (std::int32_t O = 0; O < Slide.Objects.Count(); ++O) {
        TDavazozavPlugin& Obj = *Slide.Objects.Objects(O);
        // Taken before CollectFiles, which may change the stored names; a failed name found among
        // these is a medium, anything else a program data file.
        const std::vector<std::string> Originals = Obj.UsedFilenames();
        // Queued right before this object's copies, so the meter's queue matches the order in
        // which they run.
        QueueSizes(Obj, OutDir, Meter);
        const std::vector<std::string> Failed = Obj.CollectFiles(OutDir, MediaFolder_, ProgramDataSubfolder, nullptr,
                                                                 [&](std::int32_t Percent) { Meter(Percent); });
        bool MediaFailed = false;
        const std::vector<std::string> Current = Obj.UsedFilenames();
        for (const std::string& Name : Failed) {
          bool IsMedium = false;
          for (std::size_t I = 0; I < Originals.size(); ++I) {
            if (Originals[I] != Name) continue;
            IsMedium = true;
            // A failed copy may have re-pointed the object to a numbered name
            // that does not exist: it keeps the name it had.
            if (I < Current.size() && Current[I] != Name) Obj.FileCopiedAs(Current[I], Name);
          }
          if (!IsMedium) {
            ProgramFailures.insert(Name);
            ++FailedCopies;  // tried, also when the program's own file is missing
            continue;
          }
          MediaFailed = true;
          const bool Found = !ResolveMediaFile(Name).empty();
          FailedCopies += Found ? 1 : 0;  // a medium not found was not tried
          Reports_.push_back("not packed: slide " + std::to_string(S + 1) + " object " + std::to_string(O + 1) + ": " +
                             platform::Cp1252ToUtf8(Name) + (Found ? " (could not be copied)" : " (not found)"));
        }
        // Only an object whose every medium was copied is re-pointed to the media folder (foto.jpg
        // becomes Medien\foto.jpg); one failed medium leaves all of its names as they were.
        if (!Originals.empty() && !MediaFailed) Obj.MoveFilesTo(platform::Utf8ToCp1252(MediaFolder_) + "\\");
      }
    }
    Meter.Finish();
    for (const std::string& Name : ProgramFailures)
      Reports_.push_back("not packed: program data file " + Name + " (not found in " + GetProgramDataFolder() +
                         " or could not be copied)");
    // Copies started minus failures: 12 started with 2 failed prints "copied 10".
    std::cout << "copied " << Meter.Copies() - FailedCopies << " file(s) into " << OutDir_ << "\n";
    for (const std::string& Line : Reports_) std::cout << Line << "\n";
    if (!Reports_.empty()) Status = ExitProblems;
  }

  // The sizes of the files Obj's export is about to copy, in its order.
  void QueueSizes(TDavazozavPlugin& Obj, const std::string& OutDir, CopyMeter& Meter) {
    // Media land in OUTDIR plus the media folder; a file already there under the same name in any
    // case that is the same file as the source gets no queued size.
    const std::string Media = OutDir + IncludeTrailingDelimiter(MediaFolder_);
    for (const std::string& Name : Obj.UsedFilenames()) {
      const std::string Source = ResolveMediaFile(Name);
      if (Source.empty()) continue;
      const std::string Target = Media + platform::Cp1252ToUtf8(StoredFileNamePart(Name));
      if (const std::string Taken = FileNameTakenIgnoringCase(Target); !Taken.empty() && SameFile(Source, Taken, false))
        continue;
      Meter.Expect(FileSize(Source));
    }
    // Program data files follow the same rule as the total: nothing is queued for one already in
    // OUTDIR/Data.
    for (const std::string& Name : Obj.UsedProgramFilenames())
      if (!FileExistsNotFolder(OutDir + ProgramDataSubfolder + "/" + Name))
        Meter.Expect(FileSize(GetProgramDataFolder() + Name));
  }

  std::string Show_;
  std::string OutDir_;
  // Matches the option's default_val.
  std::string MediaFolder_ = "Medien";
  // Filled by Collect and printed after the copy count; any entry makes the exit status
  // ExitProblems.
  std::vector<std::string> Reports_;
};

}  // namespace

std::unique_ptr<ToolCommand> MakePackCommand() { return std::make_unique<PackCommand>(); }
