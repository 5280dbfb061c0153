// lmotool copy SHOW SLIDE OBJECT [--out FILE]: one object as an object copy
// record, on the desktop clipboard or in FILE.
// lmotool paste [FILE]: the object of a copy record (from FILE, or from the
// clipboard) as JSON, in the form dump writes objects.
#include <CLI/CLI.hpp>

#include <fstream>
#include <iostream>
#include <iterator>

#include "Chore/lmotool/Inspection.h"
#include "Chore/lmotool/ModelJson.h"
#include "Chore/lmotool/ToolCommand.h"
#include "Chore/lmotool/ToolSupport.h"
#include "Platform/App/Clipboard.h"
#include "Platform/Core/AtomicFile.h"
#include "Platform/Core/FileAccess.h"
#include "SlideObjects/DavazozavPlugin.h"
#include "Slides/Slides.h"

namespace {

// Loads SHOW, finds the object by slide and object counted from 1, and sends its copy record
// either to the clipboard or into the file named by --out.
class CopyCommand final : public ToolCommand {
public:
  CLI::App* Add(CLI::App& App) override {
    CLI::App* Sub =
        App.add_subcommand("copy", "Put one slide object on the clipboard (or into a file) as a copy record");
    Sub->add_option("SHOW", Show_, "the presentation (.lmo)")->required();
    // PositiveNumber keeps SLIDE and OBJECT at 1 or more, so the minus one below never goes
    // negative; the upper bounds are checked in Run.
    Sub->add_option("SLIDE", Slide_, "the slide, counted from 1 as info counts")
        ->required()
        ->check(CLI::PositiveNumber);
    Sub->add_option("OBJECT", Object_, "the object on that slide, counted from 1")
        ->required()
        ->check(CLI::PositiveNumber);
    Sub->add_option("--out", Out_, "write the record to FILE instead of the clipboard")->type_name("FILE");
    Sub->footer(std::string("The clipboard gets the record under the type ") + ObjectCopyMimeType + " and the name " +
                ObjectCopyFormatName +
                ". On X11 a background process of lmotool holds it until something else is copied; on Wayland "
                "wl-copy (which must be on PATH) holds it, under the type only.");
    return Sub;
  }

  int Run() override {
    PrepareModel();
    TSlides Slides;
    if (!LoadForInspection(Show_, Slides)) return ExitFailed;
    // A SLIDE of 3 in a two-slide show stops here with "has 2 slide(s), not 3".
    if (Slide_ > Slides.Count()) {
      std::cerr << "lmotool: " << Show_ << " has " << Slides.Count() << " slide(s), not " << Slide_ << "\n";
      return ExitFailed;
    }
    // Slide 1 is index 0 in Slides.
    TSlide& Slide = *Slides.Slides[static_cast<std::size_t>(Slide_ - 1)];
    if (Object_ > Slide.Objects.Count()) {
      std::cerr << "lmotool: slide " << Slide_ << " has " << Slide.Objects.Count() << " object(s), not " << Object_
                << "\n";
      return ExitFailed;
    }
    TDavazozavPlugin& Obj = *Slide.Objects.Objects(Object_ - 1);
    try {
      // Without --out the object puts itself on the clipboard; with it, the record from
      // ObjectCopyRecord is written as its raw bytes.
      if (Out_.empty()) {
        Obj.CopyToClipboard();
        std::cout << "copied " << Obj.ClassName() << " to the clipboard\n";
      } else {
        const std::vector<std::uint8_t> Record = ObjectCopyRecord(Obj);
        platform::WriteFileAtomically(Out_, std::string(Record.begin(), Record.end()));
      }
    } catch (const std::exception& E) {
      std::cerr << "lmotool: " << E.what() << "\n";
      return ExitFailed;
    }
    return ExitOk;
  }

private:
  std::string Show_;
  std::int32_t Slide_ = 0;
  std::int32_t Object_ = 0;
  std::string Out_;
};

// Gets a copy record from FILE or the clipboard, decodes it back into a slide object and prints
// that object as JSON indented by two.
class PasteCommand final : public ToolCommand {
public:
  CLI::App* Add(CLI::App& App) override {
    CLI::App* Sub =
        App.add_subcommand("paste", "Print the slide object of a copy record (from FILE or the clipboard) as JSON");
    Sub->add_option("FILE", File_, "a copy record written by copy --out; without it, the clipboard's");
    Sub->footer(std::string("From the clipboard, the record offered under the type ") + ObjectCopyMimeType +
                ", or else under the name " + ObjectCopyFormatName + ".");
    return Sub;
  }

  int Run() override {
    PrepareModel();
    std::vector<std::uint8_t> Record;
    try {
      if (File_.empty()) {
        // The list names the type first and the name second, the order the footer describes.
        Record = platform::GetClipboardData({ObjectCopyMimeType, ObjectCopyFormatName});
      } else {
        const std::string NotAFile = platform::NotARegularFileReason(File_);
        if (!NotAFile.empty()) {
          std::cerr << "lmotool: " << File_ << ": " << NotAFile << "\n";
          return ExitFailed;
        }
        // Binary mode keeps the record's bytes as they are, without line-ending translation.
        std::ifstream In(File_, std::ios::binary);
        if (!In) {
          std::cerr << "lmotool: cannot open " << File_ << "\n";
          return ExitFailed;
        }
        Record.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
      }
      // The decoded object is owned here and freed when the try block ends; a decoding error is
      // caught below like a read error.
      const std::unique_ptr<TDavazozavPlugin> Obj = ObjectFromCopyRecord(Record);
      std::cout << SlideObjectToJson(*Obj).dump(2) << "\n";
    } catch (const std::exception& E) {
      // Without FILE the message names the clipboard as the source.
      std::cerr << "lmotool: " << (File_.empty() ? std::string("clipboard") : File_) << ": " << E.what() << "\n";
      return ExitFailed;
    }
    return ExitOk;
  }

private:
  std::string File_;
};

}  // namespace

// Each call makes a new command object owned by the caller.
std::unique_ptr<ToolCommand> MakeCopyCommand() { return std::make_unique<CopyCommand>(); }
std::unique_ptr<ToolCommand> MakePasteCommand() { return std::make_unique<PasteCommand>(); }
