// lmotool render FILE --size WxH --out DIR [--at MS,...] [--frames]
//   [--until MS] [--seed N] [--event T:KIND[:ARGS]]...
// Plays the presentation in the player window on the offscreen display, on a
// virtual clock that starts at 0 when the window opens, and writes what a
// viewer would see: the screen at chosen times and/or every frame.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>

#include <unistd.h>

#include "Chore/ModuleInit.h"
#include "Chore/OffscreenShow.h"
#include "Chore/PlayerHost.h"
#include "Chore/lmotool/ToolCommand.h"
#include "Chore/lmotool/ToolSupport.h"
#include "Platform/App/Application.h"
#include "Platform/App/Form.h"
#include "Platform/App/OffscreenBackend.h"
#include "Platform/App/Timer.h"
#include "Platform/Core/Clock.h"
#include "Platform/Pictures/Picture.h"
#include "Slides/Slides.h"

namespace {

namespace fs = std::filesystem;

// The longest show time render plays: 30 days. The player's tick counter
// goes round after 49 days, and nobody waits for a render of a month.
constexpr std::uint64_t MaxShowMilliseconds = 30ull * 24 * 60 * 60 * 1000;

std::uint64_t ParseMilliseconds(const std::string& Text, const char* What) {
  std::uint64_t Value = 0;
  const char* End = Text.data() + Text.size();
  auto [Ptr, Error] = std::from_chars(Text.data(), End, Value);
  if (Text.empty() || Error != std::errc() || Ptr != End)
    throw std::invalid_argument(std::string("bad ") + What + " \"" + Text + "\" (milliseconds expected)");
  if (Value > MaxShowMilliseconds)
    throw std::invalid_argument(std::string("bad ") + What + " \"" + Text + "\" (at most " +
                                std::to_string(MaxShowMilliseconds) + " ms, 30 days of show)");
  return Value;
}

constexpr std::int32_t MaxScreenSide = 16384;

void ParseSize(const std::string& Text, std::int32_t& Width, std::int32_t& Height) {
  const std::size_t X = Text.find_first_of("xX");
  auto Number = [&](std::string_view Part) {
    std::int32_t V = 0;
    auto [Ptr, Error] = std::from_chars(Part.data(), Part.data() + Part.size(), V);
    if (Part.empty() || Error != std::errc() || Ptr != Part.data() + Part.size() || V <= 0 || V > MaxScreenSide)
      throw std::invalid_argument("bad --size \"" + Text + "\" (WxH expected, e.g. 800x600, each at most " +
                                  std::to_string(MaxScreenSide) + ")");
    return V;
  };
  if (X == std::string::npos) Number("");
  Width = Number(std::string_view(Text).substr(0, X));
  Height = Number(std::string_view(Text).substr(X + 1));
  // The stage is a picture like any other: no more pixels than a picture may
  // have (256 MiB per buffer; the window holds several).
  if (std::int64_t{Width} * Height > platform::MaxPicturePixels)
    throw std::invalid_argument("bad --size \"" + Text + "\" (at most " + std::to_string(platform::MaxPicturePixels) +
                                " pixels)");
}

// A progress line on stderr when it is a terminal and the work takes more
// than a second: how much of the show is done and how many pictures were
// written, refreshed at most five times a second.
class Progress {
public:
  explicit Progress(std::uint64_t Until) : Until_(Until), Shown_(::isatty(STDERR_FILENO) == 1) {}
  void Update(std::uint64_t Now, std::size_t Written) {
    if (!Shown_) return;
    const auto Real = std::chrono::steady_clock::now();
    if (Real - Started_ < std::chrono::seconds(1) || Real - Last_ < std::chrono::milliseconds(200)) return;
    Last_ = Real;
    char Line[160];
    std::snprintf(Line, sizeof Line, "\rlmotool render: %.1f of %.1f s of show (%3.0f%%), %zu pictures written ",
                  Now / 1000.0, Until_ / 1000.0, Until_ ? 100.0 * static_cast<double>(Now) / Until_ : 100.0, Written);
    std::cerr << Line << std::flush;
    Drawn_ = true;
  }
  // Ends the line, so that what follows starts on a line of its own.
  void Finish() {
    if (Drawn_) std::cerr << "\n";
    Drawn_ = false;
  }

private:
  std::uint64_t Until_;
  bool Shown_;
  bool Drawn_ = false;
  std::chrono::steady_clock::time_point Started_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point Last_{};
};

class RenderCommand final : public ToolCommand {
public:
  CLI::App* Add(CLI::App& App) override {
    CLI::App* Sub = App.add_subcommand("render", "Play a presentation on a virtual clock and write what a viewer sees");
    Sub->add_option("FILE", File_, "the presentation (.lmo)")->required();
    Sub->add_option("--size", Size_, "the window's client size, WxH")->required();
    Sub->add_option("--out", Out_, "the folder for the pictures")->required();
    Sub->add_option("--at", At_, "virtual times (ms) to write DIR/at-<MS>.png for")->delimiter(',');
    Sub->add_flag("--frames", Frames_, "write every frame as DIR/frame-<sequence>-<MS>.png");
    Sub->add_option("--until", Until_, "stop then as Esc would (default: the largest --at time)");
    Sub->add_option("--seed", Seed_, "seed of the random generator (default 1)");
    Sub->add_option("--event", Events_,
                    "input at a virtual time: T:key-down:CODE, T:key-up:CODE, T:key-press:CODE, T:mouse-move:X,Y, "
                    "T:mouse-down:X,Y, T:mouse-up:X,Y, T:button:NAME (slide-back, back, stop, next, slide-next, exit)");
    return Sub;
  }

  int Run() override {
    // Before the modules start: SDL's audio must find our handlers in place.
    InterruptWatch Interrupts;
    std::int32_t Width = 0, Height = 0;
    ParseSize(Size_, Width, Height);
    std::vector<std::uint64_t> Times;
    for (const std::string& T : At_) Times.push_back(ParseMilliseconds(T, "--at time"));
    std::sort(Times.begin(), Times.end());
    Times.erase(std::unique(Times.begin(), Times.end()), Times.end());
    std::vector<platform::ScriptedEvent> Script;
    for (const std::string& Text : Events_) Script.push_back(ParseToolEvent(Text));
    std::uint64_t Until = 0;
    if (!Until_.empty()) Until = ParseMilliseconds(Until_, "--until time");
    else if (!Times.empty()) Until = Times.back();
    else throw std::invalid_argument("render needs --until or at least one --at time");
    std::error_code Error;
    fs::create_directories(Out_, Error);
    if (!fs::is_directory(Out_)) throw std::runtime_error("cannot make the folder " + Out_);

    TStartupOptions Options;
    Options.BuildPictureFormats = [] { platform::ThePictureFormats(); };
    TModuleLifetime Modules(Options);
    platform::Application& App = platform::Application::Instance();
    App.SetTitle(PlayerTitle);
    TSlides Slides;
    if (!LoadForInspection(File_, Slides)) return ExitFailed;

    TOffscreenShow Show(Width, Height, Seed_);
    platform::OffscreenBackend& Screen = Show.Screen();
    for (auto& E : Script) Screen.AddEvent(std::move(E));
    Screen.StopRequested = [] { return InterruptWatch::Requested() != 0; };

    // The screen at an --at time is the last frame shown at or before it; a
    // time is written once a later frame arrives, or when the run stops.
    std::size_t NextAt = 0;
    std::optional<platform::Frame> Previous;
    std::size_t Written = 0;
    auto WriteAt = [&](const platform::Frame& F, std::uint64_t T) {
      if (InterruptWatch::Requested()) return;
      WritePng(F, (fs::path(Out_) / ("at-" + std::to_string(T) + ".png")).string());
      ++Written;
    };
    Screen.OnFrame = [&](const platform::Frame& F) {
      if (InterruptWatch::Requested()) return;
      while (NextAt < Times.size() && Times[NextAt] < F.Time) {
        if (Previous) WriteAt(*Previous, Times[NextAt]);
        ++NextAt;
      }
      if (Frames_) {
        char Name[64];
        std::snprintf(Name, sizeof Name, "frame-%06llu-%llu.png", static_cast<unsigned long long>(F.Sequence),
                      static_cast<unsigned long long>(F.Time));
        WritePng(F, (fs::path(Out_) / Name).string());
        ++Written;
      }
      if (NextAt < Times.size()) Previous = F;
      else Previous.reset();
    };
    auto WriteDueTimes = [&](std::uint64_t UpTo) {
      const platform::Frame* Last = Screen.LastFrame();
      while (NextAt < Times.size() && Times[NextAt] <= UpTo) {
        if (Last) WriteAt(*Last, Times[NextAt]);
        ++NextAt;
      }
    };

    // Every 100 ms of show: a signal closes the window as Esc would, and on
    // a terminal the progress line is brought up to date.
    Progress Reporting(Until);
    platform::Timer Watch;
    Watch.SetInterval(100);
    Watch.SetOnTimer([&](platform::Timer&) {
      if (InterruptWatch::Requested()) {
        if (auto* Window = platform::Application::Instance().ActiveForm()) Window->Close();
        return;
      }
      Reporting.Update(GetTickCount(), Written);
    });
    const std::uint64_t EndTime = Show.Play(Slides, Until, [&] { WriteDueTimes(Until); });
    Reporting.Finish();
    if (const int Signal = InterruptWatch::Requested()) {
      std::cerr << "lmotool render: interrupted at " << EndTime << " ms of show; " << Written << " pictures written\n";
      return 128 + Signal;
    }
    WriteDueTimes(EndTime);
    for (; NextAt < Times.size(); ++NextAt)
      std::cerr << "lmotool render: the show ended at " << EndTime << " ms; nothing written for --at " << Times[NextAt]
                << "\n";
    return ExitOk;
  }

private:
  std::string File_, Size_, Out_;
  std::vector<std::string> At_;
  bool Frames_ = false;
  std::string Until_;
  std::uint64_t Seed_ = 1;
  std::vector<std::string> Events_;
};

}  // namespace

std::unique_ptr<ToolCommand> MakeRenderCommand() { return std::make_unique<RenderCommand>(); }
