/*
 * Gathers, for a loaded presentation, the facts the info command prints: each media file an object
 * names and where it was found, a probe of found videos, and the class names that no registered
 * class matched. Each list walks the slides and their objects in order and numbers both from 1.
 * PrepareModel registers the plug-in classes on its first call only.
 */
#include "Chore/lmotool/Inspection.h"

#include <iomanip>
#include <sstream>

#include "Chore/Registration.h"
#include "Platform/Core/Cp1252.h"
#include "PluginEngine/PluginLists.h"
#include "SlideObjects/PVPPicture.h"
#include "SlideObjects/PVPText.h"
#include "SlideObjects/PVPVideo.h"
#include "Platform/Video/MovieDevice.h"
#include "Tools/MediaFiles.h"

void PrepareModel() {
  // A function-local static is initialised exactly once, even with several threads, so every later
  // call does nothing.
  static const bool Registered = [] {
    RegisterPluginClasses(PluginRegistry);
    return true;
  }();
  (void)Registered;
}

std::vector<MediumReference> ListMedia(const TSlides& Slides) {
  std::vector<MediumReference> Result;
  for (std::int32_t S = 0; S < Slides.Count(); ++S) {
    const TSlide& Slide = *Slides.Slides[static_cast<std::size_t>(S)];
    for (std::int32_t O = 0; O < Slide.Objects.Count(); ++O) {
      // There is one entry per used file name, so an object naming two files gives two entries
      // with the same slide and object numbers.
      for (const std::string& Name : Slide.Objects.Objects(O)->UsedFilenames()) {
        MediumReference M;
        M.Slide = S + 1;
        M.Object = O + 1;
        M.StoredName = platform::Cp1252ToUtf8(Name);
        // The raw stored name is what gets located; only the copy kept for display is converted to
        // UTF-8.
        const MediaLocation Location = LocateMediaFile(Name);
        M.ResolvedName = Location.Path;
        M.How = DescribeMediaLocation(Location);
        // The flag is set per object, so every name a video object uses is marked as video.
        M.Video = dynamic_cast<const TPVPVideo*>(Slide.Objects.Objects(O)) != nullptr;
        Result.push_back(M);
      }
    }
  }
  return Result;
}

std::string DescribeVideo(const std::string& ResolvedName, bool& Playable) {
  try {
    const platform::MovieInfo Info = platform::ProbeMovie(ResolvedName);
    Playable = true;
    std::ostringstream Text;
    // A negative duration means unknown; 2000 ms prints as "2.0 s, ".
    if (Info.DurationMs >= 0)
      Text << std::fixed << std::setprecision(1) << static_cast<double>(Info.DurationMs) / 1000.0 << " s, ";
    else Text << "length unknown, ";
    if (Info.VideoCodec.empty()) Text << "no picture";
    else Text << Info.Width << "x" << Info.Height << " " << Info.VideoCodec;
    Text << " + " << (Info.AudioCodec.empty() ? "no sound" : Info.AudioCodec);
    if (Info.Rotation) Text << ", turned " << Info.Rotation << " degrees";
    return Text.str();
  } catch (const std::exception& Error) {
    Playable = false;
    return std::string("cannot be played: ") + Error.what();
  }
}

std::vector<UnregisteredName> ListUnregisteredNames(const TSlides& Slides) {
  std::vector<UnregisteredName> Result;
  for (std::int32_t S = 0; S < Slides.Count(); ++S) {
    const TSlide& Slide = *Slides.Slides[static_cast<std::size_t>(S)];
    // Skipped records come first for each slide, with Object 0.
    for (const std::string& Name : Slide.UnregisteredClassNames())
      Result.push_back({S + 1, 0, "object", platform::Cp1252ToUtf8(Name)});
    for (std::int32_t O = 0; O < Slide.Objects.Count(); ++O) {
      TDavazozavPlugin* Obj = Slide.Objects.Objects(O);
      // A name that was read but resolved to no class.
      if (auto* P = dynamic_cast<TPVPPicture*>(Obj); P && !P->TransitionClass && !P->TransitionClassNameRead.empty())
        Result.push_back({S + 1, O + 1, "transition", platform::Cp1252ToUtf8(P->TransitionClassNameRead)});
      if (auto* T = dynamic_cast<TPVPText*>(Obj); T && !T->AnimationClass && !T->AnimationClassNameRead.empty())
        Result.push_back({S + 1, O + 1, "text animation", platform::Cp1252ToUtf8(T->AnimationClassNameRead)});
    }
  }
  return Result;
}

std::string TimingModeText(std::uint8_t Mode) {
  switch (Mode) {
    case 0: return "timed";
    case 1: return "key or click";
    // Any mode other than 0 and 1, for example 2, reads as "when done".
    default: return "when done";
  }
}
