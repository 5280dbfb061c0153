/*
 * Holds the helpers lmotool's sub-commands share. A scoped watch turns SIGINT and SIGTERM into a
 * flag that a long run polls. Loading a presentation writes any error to stderr instead of
 * throwing it. InspectingCommand is the base of the sub-commands that load one file and inspect
 * it. The rest write an offscreen frame as a PNG and check that a scripted command event names a
 * known window button.
 */
#include "Chore/lmotool/ToolSupport.h"

#include <csignal>
#include <filesystem>
#include <iostream>

#include <CLI/CLI.hpp>

#include <memory>
#include <stdexcept>

#include "Platform/App/OffscreenBackend.h"
#include "Platform/Canvas/PngFile.h"

#include "Chore/lmotool/Inspection.h"
#include "Platform/Core/FileAccess.h"
#include "Slides/Slides.h"

namespace {

// Written only by the handler and read by Requested. Being volatile sig_atomic_t lets the handler
// store the signal number and the main code read it whole.
volatile std::sig_atomic_t ReceivedSignal = 0;
// The actions that were in place before the watch was made; the destructor puts them back.
struct sigaction PreviousInterrupt {
}, PreviousTerminate{};

extern "C" void NoteSignal(int Signal) { ReceivedSignal = Signal; }

}  // namespace

InterruptWatch::InterruptWatch() {
  // Cleared so that a signal noted by an earlier watch does not stop a new run.
  ReceivedSignal = 0;
  struct sigaction Action {};
  Action.sa_handler = NoteSignal;
  sigemptyset(&Action.sa_mask);
  // The handler runs once; a second signal has the default effect.
  Action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &Action, &PreviousInterrupt);
  sigaction(SIGTERM, &Action, &PreviousTerminate);
}

// After restoring, signals act as they did before the watch, whether or not the reset-once handler
// has fired meanwhile.
InterruptWatch::~InterruptWatch() {
  sigaction(SIGINT, &PreviousInterrupt, nullptr);
  sigaction(SIGTERM, &PreviousTerminate, nullptr);
}

int InterruptWatch::Requested() { return ReceivedSignal; }

bool LoadForInspection(const std::string& File, TSlides& Slides) {
  // A folder, pipe, socket or device is named as such (and never opened).
  const std::string NotAFile = platform::NotARegularFileReason(File);
  if (!NotAFile.empty()) {
    std::cerr << "lmotool: " << File << ": " << NotAFile << "\n";
    return false;
  }
  try {
    Slides.LoadFromFile(File);
    return true;
  } catch (const std::exception& E) {
    std::cerr << "lmotool: " << File << ": " << E.what() << "\n";
    return false;
  }
}

CLI::App* InspectingCommand::Add(CLI::App& App) {
  CLI::App* Sub = App.add_subcommand(Name_, Description_);
  Sub->add_option("FILE", File_, "the presentation (.lmo)")->required();
  return Sub;
}

// A failed load ends the command with ExitFailed; its message is already on stderr by then.
int InspectingCommand::Run() {
  PrepareModel();
  TSlides Slides;
  if (!LoadForInspection(File_, Slides)) return ExitFailed;
  return Inspect(Slides);
}

// Writes a frame as an RGB PNG.
void WritePng(const platform::Frame& F, const std::string& Path) {
  platform::WriteOpaquePng(Path, F.Pixels.data(), F.Width, F.Height);
}

// Only command events are checked further; other kinds pass as ParseScriptedEvent made them. A
// command named "button" with the args "next" is kept, and one with the args "pause" throws.
platform::ScriptedEvent ParseToolEvent(const std::string& Text) {
  platform::ScriptedEvent E = platform::ParseScriptedEvent(Text);
  if (E.Event.Type == platform::InputEvent::Kind::Command) {
    const std::string& Button = E.Event.Args;
    const bool Known = Button == "slide-back" || Button == "back" || Button == "stop" || Button == "next" ||
                       Button == "slide-next" || Button == "exit";
    if (E.Event.Name != "button" || !Known) throw std::invalid_argument("unknown event \"" + Text + "\"");
  }
  return E;
}
