#include "Chore/lmotool/ToolSupport.h"

#include <csignal>
#include <filesystem>
#include <iostream>

#include <CLI/CLI.hpp>
#include <cairo.h>

#include <memory>
#include <stdexcept>

#include "Platform/App/OffscreenBackend.h"

#include "Chore/lmotool/Inspection.h"
#include "Platform/Core/FileAccess.h"
#include "Slides/Slides.h"

namespace {

volatile std::sig_atomic_t ReceivedSignal = 0;
struct sigaction PreviousInterrupt {}, PreviousTerminate {};

extern "C" void NoteSignal(int Signal) { ReceivedSignal = Signal; }

}  // namespace

InterruptWatch::InterruptWatch() {
  ReceivedSignal = 0;
  struct sigaction Action {};
  Action.sa_handler = NoteSignal;
  sigemptyset(&Action.sa_mask);
  // The handler runs once; a second signal has the default effect.
  Action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &Action, &PreviousInterrupt);
  sigaction(SIGTERM, &Action, &PreviousTerminate);
}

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

int InspectingCommand::Run() {
  PrepareModel();
  TSlides Slides;
  if (!LoadForInspection(File_, Slides)) return ExitFailed;
  return Inspect(Slides);
}

// Writes a frame as an RGB PNG.
void WritePng(const platform::Frame& F, const std::string& Path) {
  std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> Surface(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, F.Width, F.Height), cairo_surface_destroy);
  if (cairo_surface_status(Surface.get()) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("cannot make a picture of " + std::to_string(F.Width) + "x" + std::to_string(F.Height));
  cairo_surface_flush(Surface.get());
  unsigned char* Data = cairo_image_surface_get_data(Surface.get());
  const int Stride = cairo_image_surface_get_stride(Surface.get());
  for (std::int32_t Y = 0; Y < F.Height; ++Y) {
    auto* Row = reinterpret_cast<std::uint32_t*>(Data + static_cast<std::ptrdiff_t>(Y) * Stride);
    for (std::int32_t X = 0; X < F.Width; ++X) Row[X] = F.At(X, Y) | 0xFF000000u;
  }
  cairo_surface_mark_dirty(Surface.get());
  if (cairo_surface_write_to_png(Surface.get(), Path.c_str()) != CAIRO_STATUS_SUCCESS)
    throw std::runtime_error("cannot write " + Path);
}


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
