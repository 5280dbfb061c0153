// lmotool build FILE.json -o OUT.lmo: writes a presentation from JSON of the
// form dump produces.
#include <CLI/CLI.hpp>

#include <fstream>
#include <iostream>

#include "Chore/lmotool/Inspection.h"
#include "Chore/lmotool/ModelJson.h"
#include "Chore/lmotool/ToolCommand.h"
#include "Platform/Core/FileAccess.h"
#include "Slides/PresentationWriter.h"

namespace {

// Add binds FILE and -o to the two fields before CLI11 parses; Run then works with whatever
// parsing put there.
class BuildCommand final : public ToolCommand {
public:
  CLI::App* Add(CLI::App& App) override {
    CLI::App* Sub = App.add_subcommand("build", "Write a presentation from JSON (the form dump writes)");
    Sub->add_option("FILE", Input_, "the JSON description")->required();
    Sub->add_option("-o,--output", Output_, "the presentation to write (.lmo)")->required();
    return Sub;
  }

  int Run() override {
    PrepareModel();
    // A folder or any other path that is not a regular file is refused here with its reason,
    // before the stream tries to open it.
    const std::string NotAFile = platform::NotARegularFileReason(Input_);
    if (!NotAFile.empty()) {
      std::cerr << "lmotool: " << Input_ << ": " << NotAFile << "\n";
      return ExitFailed;
    }
    std::ifstream In(Input_);
    if (!In) {
      std::cerr << "lmotool: cannot open " << Input_ << "\n";
      return ExitFailed;
    }
    nlohmann::json Document;
    try {
      // A syntax error ends the run before any slide is built.
      Document = nlohmann::json::parse(In);
    } catch (const nlohmann::json::parse_error& E) {
      std::cerr << "lmotool: " << Input_ << " is not valid JSON: " << E.what() << "\n";
      return ExitFailed;
    }
    // Errors in the model JSON name the input file; any other exception, such as one from writing,
    // names the output file.
    try {
      TSlides Slides;
      PresentationFromJson(Document, Slides);
      SavePresentationToFile(Slides, Output_);
    } catch (const EModelJsonError& E) {
      std::cerr << "lmotool: " << Input_ << ": " << E.what() << "\n";
      return ExitFailed;
    } catch (const std::exception& E) {
      std::cerr << "lmotool: " << Output_ << ": " << E.what() << "\n";
      return ExitFailed;
    }
    return ExitOk;
  }

private:
  std::string Input_;
  std::string Output_;
};

}  // namespace

std::unique_ptr<ToolCommand> MakeBuildCommand() { return std::make_unique<BuildCommand>(); }
