#include "Chore/PlayerHost.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "Chore/KivoSlideShowPlayerForm.h"
#include "Platform/App/Application.h"
#include "Platform/App/FileDialog.h"
#include "Platform/Core/StartupTrace.h"
#include "Platform/Sound/SoundDevice.h"
#include "Slides/Slides.h"
#include "Tools/FileNames.h"
#include "Tools/MediaFiles.h"

const char* const PlayerTitle = "Lumora - Pr\xC3\xA4sentations-Player";

namespace {

constexpr const char* OpenDialogTitle =
    "Pr\xC3\xA4sentation \xC3\xB6"
    "ffnen";
constexpr const char* OpenDialogFilter =
    "Alle unterst\xC3\xBCtzen Pr\xC3\xA4sentationen|*.lmo|Lumora Pr\xC3\xA4sentationen (*.LMO)|*.lmo|Alle Dateien|*.*";

// Shown when there is a desktop but no file chooser to ask for a file.
constexpr const char* HowToOpen =
    "Es kann keine Dateiauswahl angezeigt werden. Eine Pr\xC3\xA4sentation \xC3\xB6"
    "ffnen Sie mit "
    "\"lmoplayer DATEI.lmo\" oder per Doppelklick auf die .lmo-Datei.";

constexpr const char* NoDisplayText =
    "no display: lmoplayer needs a graphical desktop (DISPLAY or WAYLAND_DISPLAY) to show a presentation";

class EUsageError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};
class ENoDisplay : public std::runtime_error {
  using std::runtime_error::runtime_error;
};
class EShowFailed : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string AnyCasePattern(const std::string& Pattern) {
  std::string Result;
  for (const char C : Pattern) {
    const auto U = static_cast<unsigned char>(C);
    if (std::isalpha(U) && U < 0x80)
      Result += std::string("[") + static_cast<char>(std::tolower(U)) + static_cast<char>(std::toupper(U)) + "]";
    else Result += C;
  }
  return Result;
}

// A display is named in the environment (or SDL's video driver chosen
// explicitly).
bool DisplayNamed() {
  auto Set = [](const char* Name) {
    const char* Value = std::getenv(Name);
    return Value && *Value;
  };
  return Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("SDL_VIDEODRIVER");
}

// Puts the real display (the SDL one the program installed) with the chosen
// placement in front of the application, unless one is there already (tests,
// lmotool render). Without a display nothing can be shown: ENoDisplay at
// once, never a window nobody sees.
void OpenDisplay(const TWindowSettings& Window) {
  platform::Application& App = platform::Application::Instance();
  if (App.HasDisplay()) return;
  if (!DisplayNamed() || !App.RealDisplayAvailable()) throw ENoDisplay(NoDisplayText);
  platform::WindowPlacement Placement;
  Placement.Windowed = Window.Windowed;
  Placement.Width = Window.Width;
  Placement.Height = Window.Height;
  Placement.Screen = Window.Screen > 0 ? Window.Screen - 1 : 0;
  std::unique_ptr<platform::Backend> Display = App.OpenRealDisplay(Placement);
  if (Window.Screen > 0) {
    const std::int32_t Screens = Display->ScreenCount();
    if (Window.Screen > Screens)
      throw EUsageError("--screen " + std::to_string(Window.Screen) + ": there " + (Screens == 1 ? "is" : "are") +
                        " only " + std::to_string(Screens) + " screen" + (Screens == 1 ? "" : "s"));
  }
  App.SetBackend(std::move(Display));
}

// Whether a message box can be shown on a desktop here. Without one the
// message only goes to stderr: SDL would otherwise look for a helper program
// to show it, which has no display to show it on either.
bool DesktopDisplayReachable() {
  platform::Application& App = platform::Application::Instance();
  if (App.HasDisplay() && !App.Display().OnDesktop()) return true;
  return DisplayNamed() && App.RealDisplayAvailable();
}

// The message on stderr, and in a message box where there is a desktop.
void Report(const std::string& Text) {
  platform::Application& App = platform::Application::Instance();
  std::fprintf(stderr, "%s: %s\n", App.Title().c_str(), Text.c_str());
  if (DesktopDisplayReachable()) App.Display().ShowMessageBox(App.Title(), Text);
}

}  // namespace

std::string TDesktopPlayerHost::SelectPresentationFile() {
  platform::OpenFileOptions Options;
  Options.Title = OpenDialogTitle;
  Options.Filters = platform::ParseFilterString(OpenDialogFilter);
  // "*.lmo" also finds "SHOW.LMO": each letter of a pattern matches either
  // case ("*.[lL][mM][oO]").
  for (platform::FileFilter& Filter : Options.Filters)
    for (std::string& Pattern : Filter.Patterns) Pattern = AnyCasePattern(Pattern);
  Options.DefaultExtension = "lmo";
  // The folder the user started from, where their shows are more likely
  // than beside the program.
  std::error_code Error;
  const std::filesystem::path Here = std::filesystem::current_path(Error);
  Options.InitialFolder = Error ? ProgramFolder : IncludeTrailingDelimiter(Here.string());
  const platform::ChooserResult Result = platform::ChooseFileToOpen(Options);
  switch (Result.Outcome) {
    case platform::ChooserResult::Status::Chosen: Chosen_ = Result.Path; return Result.Path;
    case platform::ChooserResult::Status::Cancelled: return {};
    case platform::ChooserResult::Status::Unavailable: break;
  }
  throw ENoFileChooser();
}

void TDesktopPlayerHost::ShowMessage(const std::string& Text) {
  MessageShown_ = true;
  Report(Text);
}

void TDesktopPlayerHost::ShowPlayerWindow(TSlides& Slides) {
  // The number of slides is known only now.
  if (Settings_.StartSlide > Slides.Count())
    throw EUsageError("--start " + std::to_string(Settings_.StartSlide) + ": the presentation has " +
                      std::to_string(Slides.Count()) + " slide(s)");
  OpenDisplay(Window_);
  platform::StartupMark("display open");
  try {
    ::ShowPlayerWindow(Slides, Settings_);
  } catch (const std::exception& Error) {
    throw EShowFailed(Error.what());
  }
}

void ShowPlayerWindow(TSlides& Slides, const TShowSettings& Settings) {
  auto Window = std::make_unique<TKivoSlideShowPlayerForm>();
  Window->Settings = Settings;
  platform::StartupMark("player window made (its timers count from here)");
  PlayInWindow(*Window, Slides);
}

void PlayInWindow(TKivoSlideShowPlayerForm& Window, TSlides& Slides) {
  KivoSlideShowPlayerForm = &Window;
  struct Ending {
    TSlides& Slides;
    ~Ending() {
      // A close request from the platform ends the run without stopping the
      // current object: stop it now, while the window it may use still
      // exists. Stopping twice is harmless.
      try {
        Slides.StopCurrentObject();
      } catch (const std::exception& Error) {
        std::fprintf(stderr, "%s: %s\n", PlayerTitle, Error.what());
      }
      KivoSlideShowPlayerForm = nullptr;
    }
  } End{Slides};
  Window.Play(Slides);
}

namespace {

// An existing file; a folder does not count.
bool NamesExistingFile(const std::string& FileName) {
  std::error_code Error;
  const auto Status = std::filesystem::status(FileName, Error);
  return !Error && std::filesystem::exists(Status) && !std::filesystem::is_directory(Status);
}

// The file can be opened for reading; the reason when it cannot.
std::string UnreadableReason(const std::string& FileName) {
  std::FILE* File = std::fopen(FileName.c_str(), "rb");
  if (!File) return std::strerror(errno);
  std::fclose(File);
  return {};
}

}  // namespace

int RunPresentationPlayer(const TPlayerOptions& Options) {
  platform::Application& App = platform::Application::Instance();
  App.SetTitle(PlayerTitle);
  platform::SetAudioOutputMuted(Options.Mute);

  if (!Options.FileName.empty()) {
    if (!NamesExistingFile(Options.FileName)) {
      Report(FileNotFoundMessage(Options.FileName));
      return PlayerExit::NoInput;
    }
    if (const std::string Reason = UnreadableReason(Options.FileName); !Reason.empty()) {
      Report("Datei \"" + Options.FileName + "\" kann nicht gelesen werden: " + Reason);
      return PlayerExit::NoInput;
    }
  }
  TDesktopPlayerHost Host(Options.Show, Options.Window);
  std::vector<std::string> Arguments;
  if (!Options.FileName.empty()) Arguments.push_back(Options.FileName);
  try {
    StartPresentationPlayer(Arguments, Host);
  } catch (const ENoFileChooser&) {
    if (!DesktopDisplayReachable()) {
      std::fprintf(stderr, "lmoplayer: %s\n", NoDisplayText);
      return PlayerExit::NoDisplay;
    }
    Report(HowToOpen);
    return PlayerExit::Usage;
  } catch (const EUsageError& Error) {
    std::fprintf(stderr, "lmoplayer: %s\n", Error.what());
    return PlayerExit::Usage;
  } catch (const ENoDisplay& Error) {
    std::fprintf(stderr, "lmoplayer: %s\n", Error.what());
    return PlayerExit::NoDisplay;
  } catch (const EShowFailed& Error) {
    Report(Error.what());
    return PlayerExit::Software;
  } catch (const std::exception& Error) {
    // Loading failed: the standard error box, the error's text under the
    // program's title, naming the file.
    const std::string Name = !Options.FileName.empty()    ? Options.FileName
                             : !Host.ChosenFile().empty() ? Host.ChosenFile()
                                                          : std::string("Datei");
    Report(Name + ": " + Error.what());
    return PlayerExit::NotAPresentation;
  }
  return Host.MessageShown() ? PlayerExit::NoInput : PlayerExit::Ok;
}
