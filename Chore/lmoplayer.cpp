// lmoplayer [OPTIONS] [FILE]: plays a presentation full-screen until Esc or
// the exit button. The command line is read before anything is loaded.
#include "Chore/ModuleInit.h"
#include "Chore/PlayerHost.h"
#include "Chore/PlayerOptions.h"
#include "Platform/Core/StartupTrace.h"
#include "Platform/Pictures/Picture.h"
#include "Platform/Sdl/SdlBackend.h"

int main(int argc, char** argv) {
  platform::StartupMark("main");
  const TParsedCommandLine Parsed = ParsePlayerCommandLine(argc, argv);
  if (!Parsed.Options) return Parsed.ExitStatus;
  platform::InstallSdlDisplay();
  int Status = 0;
  {
    TStartupOptions Options;
    Options.BuildPictureFormats = [] { platform::ThePictureFormats(); };
    TModuleLifetime Modules(Options);
    platform::StartupMark("classes registered");
    Status = RunPresentationPlayer(*Parsed.Options);
  }
  return Status;
}
