// lmotool info FILE: what a presentation holds and whether its media are there.
#include <CLI/CLI.hpp>

#include <iostream>

#include "Chore/lmotool/Inspection.h"
#include "Chore/lmotool/ToolCommand.h"
#include "Chore/lmotool/ToolSupport.h"
#include "Platform/Core/Cp1252.h"
#include "SlideObjects/PVPPicture.h"
#include "SlideObjects/PVPText.h"
#include "Slides/Slides.h"

namespace {

// Text on one line: breaks shown as " / ", at most 40 characters (UTF-8).
std::string ShortText(const std::string& Text) {
  std::string Out;
  std::size_t Characters = 0;
  for (std::size_t I = 0; I < Text.size(); ++I) {
    const char C = Text[I];
    // A \r\n pair, a lone \r and a lone \n each become one " / " that counts as three characters:
    // "a\r\nb" gives "a / b".
    if (C == '\r' || C == '\n') {
      if (C == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n') ++I;
      Out += " / ";
      Characters += 3;
    } else {
      // Only bytes that start a UTF-8 character are counted, so a multi-byte character counts once
      // and is never split. When the 41st character begins, the rest is replaced by "...".
      if ((static_cast<unsigned char>(C) & 0xC0) != 0x80) {
        if (Characters >= 40) return Out + "...";
        ++Characters;
      }
      Out.push_back(C);
    }
  }
  return Out;
}

class InfoCommand final : public InspectingCommand {
public:
  InfoCommand() : InspectingCommand("info", "Show the slides, objects and media of a presentation") {}

protected:
  // Prints the file type, then every slide with its objects, the length when it is known, each
  // media reference with how it was resolved, and the class names no registered class matched.
  int Inspect(const TSlides& Slides) override {
    std::ostream& Out = std::cout;
    Out << "File: " << File() << "\n";
    Out << "File type: " << Slides.FileType
        << (Slides.FileType == PresentationFileType ? " (presentation)" : " (not a presentation: no slides are read)")
        << "\n";
    Out << "Slides: " << Slides.Count() << "\n";
    // The show's length is known when every object is timed: the sum of the
    // durations (an object whose sound, video or transition runs longer
    // lasts longer).
    bool AllTimed = Slides.Count() > 0;
    // AllTimed starts false when there are no slides, so an empty show prints no Length line.
    std::uint64_t Total = 0;
    for (std::int32_t S = 0; S < Slides.Count(); ++S) {
      const TSlide& Slide = *Slides.Slides[static_cast<std::size_t>(S)];
      Out << "Slide " << S + 1 << ": " << Slide.Objects.Count() << " object(s)\n";
      for (std::int32_t O = 0; O < Slide.Objects.Count(); ++O) {
        const TDavazozavPlugin& Obj = *Slide.Objects.Objects(O);
        Out << "  " << O + 1 << ". " << Obj.ClassName() << "  mode " << int(Obj.TimingMode) << " ("
            << TimingModeText(Obj.TimingMode) << ")";
        // Example: two objects of 3000 and 2000 ms, both in mode 0, print "Length: 5000 ms"; a
        // single object in any other mode suppresses the line.
        if (Obj.TimingMode == 0) {
          Out << "  " << Obj.Duration << " ms";
          Total += Obj.Duration;
        } else {
          AllTimed = false;
        }
        // Only pictures and texts add detail; the first dynamic_cast that succeeds decides which.
        if (const auto* P = dynamic_cast<const TPVPPicture*>(&Obj)) {
          if (P->TransitionClass) Out << "  transition " << P->TransitionClass->ClassName();
        } else if (const auto* T = dynamic_cast<const TPVPText*>(&Obj)) {
          if (T->AnimationClass) Out << "  animation " << T->AnimationClass->ClassName();
          // Converted from Windows-1252 first, so ShortText counts UTF-8 characters.
          Out << "  text \"" << ShortText(platform::Cp1252ToUtf8(T->Text)) << "\"";
        }
        Out << "\n";
      }
    }
    if (AllTimed)
      Out << "Length: " << Total
          << " ms per round (every object timed; longer where a sound, video or transition runs longer)\n";
    const auto Media = ListMedia(Slides);
    Out << "Media: " << Media.size() << "\n";
    for (const auto& M : Media) {
      Out << "  slide " << M.Slide << " object " << M.Object << ": " << M.StoredName;
      if (M.ResolvedName.empty()) Out << "  MISSING\n";
      else Out << "  found: " << M.ResolvedName << "  (" << M.How << ")\n";
      // Only video files that were found are probed, and the probe's text already says whether the
      // file plays.
      if (M.Video && !M.ResolvedName.empty()) {
        bool Playable = false;
        Out << "    video: " << DescribeVideo(M.ResolvedName, Playable) << "\n";
      }
    }
    const auto Unregistered = ListUnregisteredNames(Slides);
    Out << "Unregistered class names: " << Unregistered.size() << "\n";
    for (const auto& U : Unregistered) {
      Out << "  slide " << U.Slide;
      // Object 0 marks a skipped object record, which belongs to the slide as a whole.
      if (U.Object > 0) Out << " object " << U.Object;
      Out << ": " << U.Kind << " " << U.Name << (U.Kind == "object" ? " (record skipped)" : " (read as none)") << "\n";
    }
    return ExitOk;
  }
};

}  // namespace

std::unique_ptr<ToolCommand> MakeInfoCommand() { return std::make_unique<InfoCommand>(); }
