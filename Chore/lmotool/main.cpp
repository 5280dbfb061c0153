// lmotool: inspects, checks, converts, renders and exports presentation files with the
// player's own libraries.
#include <CLI/CLI.hpp>

#include <cstdlib>
#include <iostream>

#include "Chore/lmotool/ToolCommand.h"
#include "Platform/Sdl/SdlBackend.h"

#ifndef LMO_VERSION
#define LMO_VERSION "0.0.0"
#endif

int main(int argc, char** argv) {
  // SDL (brought up for decoding sounds) would otherwise take SIGINT and
  // SIGTERM for a quit event that no window of ours ever reads: the commands
  // that run long handle those signals themselves.
  ::setenv("SDL_NO_SIGNAL_HANDLERS", "1", 0);
  platform::InstallSdlDisplay();
  CLI::App App{"lmotool - inspect, check, convert, render, export and pack presentation files (.lmo)", "lmotool"};
  App.set_version_flag("--version", std::string("lmotool ") + LMO_VERSION);
  App.require_subcommand(1);

  std::vector<std::unique_ptr<ToolCommand>> Commands;
  Commands.push_back(MakeInfoCommand());
  Commands.push_back(MakeCheckCommand());
  Commands.push_back(MakeDumpCommand());
  Commands.push_back(MakeBuildCommand());
  Commands.push_back(MakeRenderCommand());
  Commands.push_back(MakeExportCommand());
  Commands.push_back(MakePackCommand());
  Commands.push_back(MakeCopyCommand());
  Commands.push_back(MakePasteCommand());
  std::vector<std::pair<CLI::App*, ToolCommand*>> Chosen;
  for (auto& Command : Commands) Chosen.emplace_back(Command->Add(App), Command.get());

  // A first word that names no sub-command is named back (the parser would
  // only say that a sub-command is required).
  std::string Known;
  bool Named = false;
  for (auto& [Sub, Command] : Chosen) {
    Known += (Known.empty() ? "" : ", ") + Sub->get_name();
    Named = Named || (argc > 1 && Sub->check_name(argv[1]));
  }
  if (argc > 1 && argv[1][0] != '-' && !Named) {
    std::cerr << "lmotool: unknown subcommand \"" << argv[1] << "\" (one of " << Known << "; see lmotool --help)\n";
    return 2;
  }
  try {
    App.parse(argc, argv);
  } catch (const CLI::ParseError& E) {
    const int Status = App.exit(E);
    return Status == 0 ? 0 : 2;
  }
  try {
    for (auto& [Sub, Command] : Chosen)
      if (Sub->parsed()) return Command->Run();
  } catch (const std::exception& E) {
    std::cerr << "lmotool: " << E.what() << "\n";
    return 2;
  }
  return 2;
}
