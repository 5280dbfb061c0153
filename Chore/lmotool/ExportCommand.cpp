// lmotool export FILE -o OUT.mp4 [--size WxH] [--fps N] [--preset P] [--crf N]
//   [--until MS | --loops N] [--input-wait MS] [--seed N] [--event ...]
//   [--format mp4|png]
// Turns a show into a video with its sound, as a viewer would see and hear
// it. The file is written under a temporary name beside OUT and renamed at
// the end, so an interrupted or failed export never leaves a broken OUT.
#include <CLI/CLI.hpp>
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <iomanip>
#include <iostream>
#include <iterator>

#include "Chore/ModuleInit.h"
#include "Chore/PlayerHost.h"
#include "Chore/lmotool/ShowExport.h"
#include "Chore/lmotool/ToolCommand.h"
#include "Chore/lmotool/ToolSupport.h"
#include "Platform/App/Application.h"
#include "Platform/Pictures/Picture.h"
#include "Slides/Slides.h"

namespace {

namespace fs = std::filesystem;

// These are the limits Configure enforces: each side of --size may be at most 8192, --fps at most
// 240, and --until at most 2,592,000,000 ms.
constexpr std::int32_t MaxSide = 8192;
constexpr int MaxFps = 240;
constexpr std::uint64_t MaxUntil = 30ull * 24 * 3600 * 1000;  // 30 days of show

// Reads the whole string as an unsigned decimal. Empty text, a sign, trailing characters as in
// "12ms", 64-bit overflow and any value above Max all throw invalid_argument naming What, and Run
// reports that as a failed export.
std::uint64_t ParseNumber(const std::string& Text, const char* What, std::uint64_t Max) {
  std::uint64_t Value = 0;
  const char* End = Text.data() + Text.size();
  auto [Ptr, Error] = std::from_chars(Text.data(), End, Value);
  if (Text.empty() || Error != std::errc() || Ptr != End || Value > Max)
    throw std::invalid_argument(std::string("bad ") + What + " \"" + Text + "\"");
  return Value;
}

// Whole seconds only, as MM:SS below an hour and H:MM:SS from an hour on: 65000 gives "01:05" and
// 3725000 gives "1:02:05".
std::string Clock(std::uint64_t Ms) {
  char Text[32];
  const std::uint64_t S = Ms / 1000;
  if (S >= 3600)
    std::snprintf(Text, sizeof Text, "%llu:%02llu:%02llu", static_cast<unsigned long long>(S / 3600),
                  static_cast<unsigned long long>(S / 60 % 60), static_cast<unsigned long long>(S % 60));
  else
    std::snprintf(Text, sizeof Text, "%02llu:%02llu", static_cast<unsigned long long>(S / 60),
                  static_cast<unsigned long long>(S % 60));
  return Text;
}

// Removes a file when it goes out of scope, unless kept.
class TemporaryFile {
public:
  explicit TemporaryFile(fs::path Path) : Path_(std::move(Path)) {}
  // Removal errors are swallowed because the destructor also runs while Run returns from a
  // failure.
  ~TemporaryFile() {
    if (Keep_) return;
    std::error_code Ignored;
    fs::remove(Path_, Ignored);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const fs::path& Path() const { return Path_; }
  void Keep() { Keep_ = true; }

private:
  fs::path Path_;
  bool Keep_ = false;
};

class ExportCommand final : public ToolCommand {
public:
  // Binds each option to a raw member; nothing is range-checked here, because Configure does that
  // at Run time, and unset options keep the member initialisers as their defaults.
  CLI::App* Add(CLI::App& App) override {
    CLI::App* Sub =
        App.add_subcommand("export", "Turn a presentation into a video (MP4: H.264 and AAC) with its sound");
    Sub->add_option("FILE", File_, "the presentation (.lmo)")->required();
    Sub->add_option("-o,--out", Out_, "the video file to write (or the folder, with --format png)")->required();
    Sub->add_option("--size", Size_, "picture size WxH (default 1920x1080; odd sizes are rounded up to even)");
    Sub->add_option("--fps", Fps_, "frames per second, 1 to 240 (default 30)");
    Sub->add_option("--preset", Preset_, "x264 preset: ultrafast (drafts) ... veryfast (default) ... veryslow");
    Sub->add_option("--crf", Crf_, "x264 quality, 0 (lossless) to 51 (default 23)");
    auto* Until = Sub->add_option("--until", Until_, "export this many milliseconds of the show");
    // --until and --loops exclude each other, so CLI11 refuses both together before Run is
    // reached.
    Sub->add_option("--loops", Loops_, "passes through the slides (default 1)")->excludes(Until);
    Sub->add_option(
        "--input-wait", InputWait_,
        "an object waiting for a key or click gets a click this many ms after its work is done (default 2000)");
    Sub->add_option("--seed", Seed_, "seed of the random generator (default 1)");
    Sub->add_option("--event", Events_, "input at a virtual time, as for render (T:KIND[:ARGS])");
    // CLI11 rejects any other format at parse time, so Configure only has to test for "png".
    Sub->add_option("--format", Format_, "mp4 (default) or png (numbered PNG files into the folder OUT)")
        ->check(CLI::IsMember({"mp4", "png"}));
    return Sub;
  }

  // Validates the options, checks the output location, starts the modules, loads the file, then
  // exports and, for MP4, syncs and renames. Every return before Temporary.Keep lets the
  // destructor delete the part file, so OUT keeps its old contents on any failure or interrupt.
  int Run() override {
    ExportOptions Options;
    try {
      Configure(Options);
    } catch (const std::invalid_argument& Error) {
      std::cerr << "lmotool export: " << Error.what() << "\n";
      return ExitFailed;
    }
    // Made absolute so that a bare name like "talk.mp4" has the working folder as its parent
    // instead of an empty path, which the is_directory test would reject.
    const fs::path Out = fs::absolute(Out_);
    std::error_code Error;
    if (!Options.Png) {
      if (!fs::is_directory(Out.parent_path(), Error)) {
        std::cerr << "lmotool export: the folder " << Out.parent_path().string() << " does not exist\n";
        return ExitFailed;
      }
      if (fs::is_directory(Out, Error)) {
        std::cerr << "lmotool export: " << Out.string() << " is a folder\n";
        return ExitFailed;
      }
    } else {
      // An existing folder is fine; the is_directory test below catches both a failed creation and
      // an OUT that is an ordinary file.
      fs::create_directories(Out, Error);
      if (!fs::is_directory(Out, Error)) {
        std::cerr << "lmotool export: cannot make the folder " << Out.string() << "\n";
        return ExitFailed;
      }
    }

    TStartupOptions Startup;
    Startup.BuildPictureFormats = [] { platform::ThePictureFormats(); };
    TModuleLifetime Modules(Startup);
    platform::Application::Instance().SetTitle(PlayerTitle);
    TSlides Slides;
    if (!LoadForInspection(File_, Slides)) return ExitFailed;
    if (Slides.Count() == 0) {
      std::cerr << "lmotool export: " << File_ << " has no slides\n";
      return ExitFailed;
    }

    // The video is written beside OUT under a hidden name with the same
    // extension (the container follows it), then renamed over OUT.
    TemporaryFile Temporary(Options.Png ? fs::path()
                                        : Out.parent_path() / ("." + Out.stem().string() + ".part-" +
                                                               std::to_string(::getpid()) + Out.extension().string()));
    // Progress, the blanking line and the final summary go only to a terminal; errors and warnings
    // are written either way.
    const bool Terminal = ::isatty(STDERR_FILENO) != 0;
    const auto Started = std::chrono::steady_clock::now();
    // Set a second in the past so the very first progress call prints at once instead of waiting
    // 250 ms.
    auto LastShown = Started - std::chrono::seconds(1);
    // Show seconds per wall second: 60000 ms of show exported in 20 s gives 3.0x, and 0 before any
    // wall time has passed.
    auto Speed = [&](std::uint64_t ShowMs) {
      const double Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - Started).count();
      return Wall > 0 ? static_cast<double>(ShowMs) / 1000.0 / Wall : 0.0;
    };
    auto Progress = [&](const ExportProgress& P) {
      if (!Terminal) return;
      const auto Now = std::chrono::steady_clock::now();
      // Redraws at most once every 250 ms, however often ExportShow reports.
      if (Now - LastShown < std::chrono::milliseconds(250)) return;
      LastShown = Now;
      char Line[160];
      // With a known total it draws a 24-cell bar: 30000 of 120000 ms gives Share 0.25, six '#'
      // and 25 %. Share is capped at 1 in case ShowMs passes TotalMs. Without a total it shows the
      // slide count instead.
      if (P.TotalMs) {
        const double Share = std::min(1.0, static_cast<double>(P.ShowMs) / static_cast<double>(P.TotalMs));
        const int Filled = static_cast<int>(Share * 24);
        std::snprintf(Line, sizeof Line, "\r[%-24s] %3d %% %s/%s %.1fx ", std::string(Filled, '#').c_str(),
                      static_cast<int>(Share * 100), Clock(P.ShowMs).c_str(), Clock(P.TotalMs).c_str(),
                      Speed(P.ShowMs));
      } else {
        std::snprintf(Line, sizeof Line, "\rslide %d/%d %s %.1fx ", P.Slide, P.Slides, Clock(P.ShowMs).c_str(),
                      Speed(P.ShowMs));
      }
      std::cerr << Line << std::flush;
    };

    ExportResult Result;
    {
      // The watch exists only around the export; ExportShow polls the lambda, and a request comes
      // back as Result.Interrupted.
      InterruptWatch Signals;
      try {
        // In PNG mode the frames go straight into the folder OUT; in MP4 mode they go into the
        // part file beside it.
        Result = ExportShow(Slides, Options.Png ? Out.string() : Temporary.Path().string(), Options, Progress,
                            [] { return InterruptWatch::Requested() != 0; });
      } catch (const std::exception& Failure) {
        // Ends the progress line first so the error starts on a fresh line.
        if (Terminal) std::cerr << "\n";
        std::cerr << "lmotool export: " << Failure.what() << "\n";
        return ExitFailed;
      }
    }
    // Blanks the progress line so that later messages start at column 0.
    if (Terminal) std::cerr << "\r" << std::string(60, ' ') << "\r";
    if (Result.Interrupted) {
      std::cerr << "lmotool export: interrupted; nothing written\n";
      return 130;
    }
    if (!Options.Png) {
      // On the disk before it takes OUT's name: a crash right after the
      // rename must not leave an empty OUT.
      const int Fd = ::open(Temporary.Path().c_str(), O_RDONLY | O_CLOEXEC);
      // A failed open and a failed fsync are both reported as not written; the descriptor is
      // closed only if it was opened.
      if (Fd < 0 || ::fsync(Fd) != 0) {
        if (Fd >= 0) ::close(Fd);
        std::cerr << "lmotool export: cannot write " << Out.string() << "\n";
        return ExitFailed;
      }
      ::close(Fd);
      // The part file sits in OUT's folder, so the rename stays on one file system. For example,
      // OUT /v/talk.mp4 from process 4242 was written as /v/.talk.part-4242.mp4.
      fs::rename(Temporary.Path(), Out, Error);
      if (Error) {
        std::cerr << "lmotool export: cannot write " << Out.string() << ": " << Error.message() << "\n";
        return ExitFailed;
      }
      // The part file now is OUT, so the destructor must not remove anything at its old path.
      Temporary.Keep();
    }
    // Warnings come only after a successful export, because a failure has already returned.
    for (const std::string& Name : Result.SilentMedia)
      std::cerr << "lmotool export: warning: cannot decode the sound of " << Name << "; it is silent in the export\n";
    if (Result.CutAtLimit)
      std::cerr << "lmotool export: the show did not come to the end of its slides within " << Clock(Options.PassLimit)
                << "; cut there (use --until)\n";
    if (Terminal)
      std::cerr << "exported " << Clock(Result.ShowMs) << " (" << Result.Frames << " frames) to " << Out.string()
                << " at " << std::fixed << std::setprecision(1) << Speed(Result.ShowMs) << "x real time\n";
    return ExitOk;
  }

private:
  // Fills ExportOptions and throws invalid_argument at the first bad value. Width and Height keep
  // the ExportOptions defaults when --size is absent, and the even rounding below applies to those
  // defaults too.
  void Configure(ExportOptions& Options) {
    Options.Png = Format_ == "png";
    if (!Size_.empty()) {
      // Either 'x' or 'X' separates the sides, so "1280x720" and "1280X720" both give 1280 and
      // 720; a second separator makes the height part fail ParseNumber.
      const std::size_t X = Size_.find_first_of("xX");
      if (X == std::string::npos) throw std::invalid_argument("bad --size \"" + Size_ + "\" (WxH expected)");
      const auto W = ParseNumber(Size_.substr(0, X), "--size width", MaxSide);
      const auto H = ParseNumber(Size_.substr(X + 1), "--size height", MaxSide);
      if (W == 0 || H == 0) throw std::invalid_argument("bad --size \"" + Size_ + "\" (1 to 8192 each)");
      Options.Width = static_cast<std::int32_t>(W);
      Options.Height = static_cast<std::int32_t>(H);
    }
    // Only MP4 is rounded; PNG keeps odd sizes. Adding each remainder turns 1279x719 into
    // 1280x720.
    if (!Options.Png && (Options.Width % 2 || Options.Height % 2)) {
      const std::int32_t W = Options.Width + Options.Width % 2, H = Options.Height + Options.Height % 2;
      std::cerr << "lmotool export: H.264 needs even sizes: " << Options.Width << "x" << Options.Height
                << " rounded up to " << W << "x" << H << "\n";
      Options.Width = W;
      Options.Height = H;
    }
    if (Fps_ < 1 || Fps_ > MaxFps) throw std::invalid_argument("bad --fps " + std::to_string(Fps_) + " (1 to 240)");
    Options.Fps = Fps_;
    if (Crf_ < 0 || Crf_ > 51) throw std::invalid_argument("bad --crf " + std::to_string(Crf_) + " (0 to 51)");
    Options.Crf = Crf_;
    static const char* const Presets[] = {"ultrafast", "superfast", "veryfast", "faster",   "fast",
                                          "medium",    "slow",      "slower",   "veryslow", "placebo"};
    // Checked here so that a misspelt preset fails before anything is loaded or written.
    if (std::find(std::begin(Presets), std::end(Presets), Preset_) == std::end(Presets))
      throw std::invalid_argument("unknown --preset \"" + Preset_ + "\"");
    Options.Preset = Preset_;
    // Empty leaves Options.Until at its default. A value must be 1 to MaxUntil, read with the same
    // strict parsing as the other millisecond options.
    if (!Until_.empty()) {
      Options.Until = ParseNumber(Until_, "--until", MaxUntil);
      if (Options.Until == 0) throw std::invalid_argument("--until must be more than 0 ms");
    }
    if (Loops_ < 1) throw std::invalid_argument("bad --loops " + std::to_string(Loops_) + " (1 or more)");
    Options.Loops = Loops_;
    // Capped at one day (86,400,000 ms), which always fits the 32-bit field.
    Options.InputWait = static_cast<std::uint32_t>(ParseNumber(InputWait_, "--input-wait", 24ull * 3600 * 1000));
    Options.Seed = Seed_;
    // Events are parsed in the order given on the command line.
    for (const std::string& Text : Events_) Options.Events.push_back(ParseToolEvent(Text));
  }

  std::string File_, Out_, Size_;
  int Fps_ = 30;
  std::string Preset_ = "veryfast";
  int Crf_ = 23;
  std::string Until_;
  int Loops_ = 1;
  // Kept as a string so ParseNumber can reject signs, trailing text and overflow as it does for
  // --until.
  std::string InputWait_ = "2000";
  std::uint64_t Seed_ = 1;
  std::vector<std::string> Events_;
  std::string Format_ = "mp4";
};

}  // namespace

std::unique_ptr<ToolCommand> MakeExportCommand() { return std::make_unique<ExportCommand>(); }
