#pragma once
// Shared parts of the inspecting sub-commands.
#include <string>
#include <utility>

#include "Chore/lmotool/ToolCommand.h"

class TSlides;
namespace platform {
struct Frame;
struct ScriptedEvent;
}  // namespace platform

// Loads File into Slides; on an error writes the German message to stderr
// and answers false.
bool LoadForInspection(const std::string& File, TSlides& Slides);

// While it exists, SIGINT and SIGTERM only note that the user asked to stop
// (a long run checks Requested() and ends cleanly); a second signal ends the
// process at once. Made before anything else installs handlers, it also
// keeps SDL's audio start-up from turning the signals into quit events that
// nobody reads.
class InterruptWatch {
public:
  InterruptWatch();
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;
  // The signal received, or 0.
  static int Requested();
};

// A sub-command that takes one presentation FILE, loads only its model and
// inspects it: info, check and dump.
class InspectingCommand : public ToolCommand {
public:
  InspectingCommand(std::string Name, std::string Description)
      : Name_(std::move(Name)), Description_(std::move(Description)) {}
  CLI::App* Add(CLI::App& App) final;
  int Run() final;

protected:
  // Called with the loaded model; answers the exit status.
  virtual int Inspect(const TSlides& Slides) = 0;
  const std::string& File() const { return File_; }

private:
  std::string Name_;
  std::string Description_;
  std::string File_;
};

// Writes a frame of the offscreen display as an RGB PNG; throws with a
// readable message when it cannot.
void WritePng(const platform::Frame& F, const std::string& Path);

// An --event of render and export: T:KIND[:ARGS], where a command must name
// a button of the window. Throws std::invalid_argument for anything else.
platform::ScriptedEvent ParseToolEvent(const std::string& Text);
