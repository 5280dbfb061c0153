/*
 * Takes the presentation's name from the first argument or from the host's chooser, loads it into
 * a TSlides and hands it to the host's player window. A name that is not an existing file goes to
 * the host's ShowMessage, while load errors leave as exceptions for the caller.
 */
#include "Chore/StartPlayer.h"

#include <filesystem>
#include <system_error>

#include "Platform/Core/StartupTrace.h"
#include "Slides/Slides.h"

namespace {

// An existing file; a folder does not count.
bool NamesExistingFile(const std::string& FileName) {
  std::error_code Error;
  const auto Status = std::filesystem::status(FileName, Error);
  return !Error && std::filesystem::exists(Status) && !std::filesystem::is_directory(Status);
}

}  // namespace

std::string FileNotFoundMessage(const std::string& FileName) { return "Datei \"" + FileName + "\" nicht gefunden!"; }

void PlayPresentationFile(const std::string& FileName, TPlayerHost& Host) {
  TSlides Slides;
  Slides.LoadFromFile(FileName);
  platform::StartupMark("presentation loaded");
  Host.ShowPlayerWindow(Slides);
}

void StartPresentationPlayer(const std::vector<std::string>& Arguments, TPlayerHost& Host) {
  std::string FileName = Arguments.empty() ? std::string() : Arguments.front();
  if (FileName.empty()) FileName = Host.SelectPresentationFile();
  // An empty answer means the chooser was cancelled: no message is shown, and the caller sees a
  // normal return.
  if (FileName.empty()) return;  // the dialog was cancelled
  if (NamesExistingFile(FileName)) PlayPresentationFile(FileName, Host);
  else Host.ShowMessage(FileNotFoundMessage(FileName));
}
