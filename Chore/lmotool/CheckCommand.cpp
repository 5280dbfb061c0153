// lmotool check FILE: 0 when the file loads and everything plays, 1 when media
// or program data are missing or unplayable, class names unregistered, the
// file is no presentation or has no slides, 2 when it does not load.
#include <CLI/CLI.hpp>

#include <iostream>

#include "Chore/lmotool/Inspection.h"
#include "Chore/lmotool/ToolCommand.h"
#include "Chore/lmotool/ToolSupport.h"
#include "Platform/Core/Cp1252.h"
#include "Platform/Pictures/Picture.h"
#include "Platform/Sound/SoundDevice.h"
#include "SlideObjects/PIPSound.h"
#include "SlideObjects/PVPPicture.h"
#include "Slides/Slides.h"
#include "Tools/MediaFiles.h"

namespace {

class CheckCommand final : public InspectingCommand {
public:
  CheckCommand()
      : InspectingCommand("check",
                          "Check that a presentation loads and that all its media and program data are found "
                          "and play") {}

protected:
  int Inspect(const TSlides& Slides) override {
    int Status = ExitOk;
    for (const auto& M : ListMedia(Slides)) {
      if (!M.ResolvedName.empty()) {
        std::cout << "medium: slide " << M.Slide << " object " << M.Object << ": " << M.StoredName << " -> "
                  << M.ResolvedName << "  (" << M.How << ")\n";
        bool Playable = true;
        if (M.Video) {
          const std::string Why = DescribeVideo(M.ResolvedName, Playable);
          if (!Playable) {
            std::cout << "unplayable video: slide " << M.Slide << " object " << M.Object << ": " << M.StoredName << ": "
                      << Why << "\n";
            Status = ExitProblems;
          }
        }
        continue;
      }
      std::cout << "missing medium: slide " << M.Slide << " object " << M.Object << ": " << M.StoredName << "\n";
      Status = ExitProblems;
    }
    for (const auto& U : ListUnregisteredNames(Slides)) {
      std::cout << "unregistered " << U.Kind << " class: slide " << U.Slide;
      if (U.Object > 0) std::cout << " object " << U.Object;
      std::cout << ": " << U.Name << "\n";
      Status = ExitProblems;
    }
    if (CheckPlayable(Slides) != ExitOk) Status = ExitProblems;
    if (Status == ExitOk) std::cout << "ok: " << Slides.Count() << " slide(s), every medium found and playable\n";
    return Status;
  }

private:
  // What finding is not enough for: the file is a presentation with slides,
  // every found picture and sound decodes as the player would decode it, and
  // the program data the objects use (mask pictures, the typewriter sound)
  // is there and decodes. Each problem names its object.
  static int CheckPlayable(const TSlides& Slides) {
    int Status = ExitOk;
    auto Problem = [&](const std::string& Text) {
      std::cout << Text << "\n";
      Status = ExitProblems;
    };
    if (Slides.FileType != PresentationFileType) {
      Problem("not a presentation: file type " + std::to_string(Slides.FileType) + " (a presentation has " +
              std::to_string(PresentationFileType) + ")");
      return Status;
    }
    if (Slides.Count() == 0) Problem("no slides: the show would stay empty");
    auto Where = [](std::int32_t S, std::int32_t O) {
      return "slide " + std::to_string(S + 1) + " object " + std::to_string(O + 1) + ": ";
    };
    // Why a file does not play as a picture or a sound; empty when it does.
    auto PictureFault = [](const std::string& Path) -> std::string {
      try {
        if (!platform::LoadPictureFile(Path)) return "no picture";
      } catch (const std::exception& E) {
        return E.what();
      }
      return {};
    };
    auto SoundFault = [](const std::string& Path) -> std::string {
      try {
        platform::CreateVirtualSoundDevice()->Open(Path);
      } catch (const std::exception& E) {
        return E.what();
      }
      return {};
    };
    const std::string DataFolder = GetProgramDataFolder();
    for (std::int32_t S = 0; S < Slides.Count(); ++S) {
      const TSlide& Slide = *Slides.Slides[static_cast<std::size_t>(S)];
      for (std::int32_t O = 0; O < Slide.Objects.Count(); ++O) {
        const TDavazozavPlugin* Obj = Slide.Objects.Objects(O);
        // A missing medium was reported above; a found one must decode.
        auto CheckMedium = [&](const char* Kind, const std::string& Stored, auto&& FaultOf) {
          const std::string Path = ResolveMediaFile(Stored);
          if (!FileExistsNotFolder(Path)) return;
          const std::string Fault = FaultOf(Path);
          if (!Fault.empty())
            Problem(std::string("unplayable ") + Kind + ": " + Where(S, O) + platform::Cp1252ToUtf8(Stored) + ": " +
                    Fault);
        };
        if (const auto* P = dynamic_cast<const TPVPPicture*>(Obj)) CheckMedium("picture", P->FileName, PictureFault);
        else if (const auto* Sound = dynamic_cast<const TPIPSound*>(Obj))
          CheckMedium("sound", Sound->FileName, SoundFault);
        for (const std::string& Name : Obj->UsedProgramFilenames()) {
          const std::string Path = DataFolder + Name;
          if (!FileExistsNotFolder(Path)) {
            Problem("missing program data: " + Where(S, O) + Path);
            continue;
          }
          const bool IsSound = Name.size() > 4 && Name.compare(Name.size() - 4, 4, ".wav") == 0;
          const std::string DataFault = IsSound ? SoundFault(Path) : PictureFault(Path);
          if (!DataFault.empty()) Problem("unusable program data: " + Where(S, O) + Path + ": " + DataFault);
        }
      }
    }
    return Status;
  }
};

}  // namespace

std::unique_ptr<ToolCommand> MakeCheckCommand() { return std::make_unique<CheckCommand>(); }
