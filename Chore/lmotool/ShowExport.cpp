#include "Chore/lmotool/ShowExport.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "Chore/KivoSlideShowPlayerForm.h"
#include "Chore/OffscreenShow.h"
#include "Chore/lmotool/ToolSupport.h"
#include "Platform/App/Application.h"
#include "Platform/App/Timer.h"
#include "Platform/Sound/SoundRecorder.h"
#include "Platform/Video/MovieWriter.h"
#include "Platform/Video/SoundMix.h"
#include "Slides/Slide.h"
#include "Slides/Slides.h"

namespace {

// Installs a recorder for the run and takes it away again.
struct RecorderScope {
  explicit RecorderScope(platform::SoundRecorder& R) { platform::SetSoundRecorder(&R); }
  ~RecorderScope() { platform::SetSoundRecorder(nullptr); }
  RecorderScope(const RecorderScope&) = delete;
  RecorderScope& operator=(const RecorderScope&) = delete;
};

// Writes frame after frame: to the video writer, or as numbered PNGs.
class FrameSink {
public:
  FrameSink(const std::string& Target, const ExportOptions& Options) : Target_(Target), Options_(Options) {
    if (Options.Png) return;
    platform::MovieWriterOptions W;
    W.Width = Options.Width;
    W.Height = Options.Height;
    W.Fps = Options.Fps;
    W.Preset = Options.Preset;
    W.Crf = Options.Crf;
    // A fixed thread count: the same show gives the same bytes on any machine.
    W.Threads = 2;
    Writer_ = std::make_unique<platform::MovieWriter>(Target, W);
  }

  // Frame number Index shows Screen (Changed: different from the last one).
  void Picture(std::uint64_t Index, const platform::Frame& Screen, bool Changed) {
    if (Options_.Png) {
      char Name[32];
      std::snprintf(Name, sizeof Name, "frame-%06llu.png", static_cast<unsigned long long>(Index));
      WritePng(Screen, (std::filesystem::path(Target_) / Name).string());
    } else if (Changed) {
      Writer_->WritePicture(Screen.Pixels.data(), Screen.Width);
    } else {
      Writer_->RepeatPicture();
    }
  }

  void Sound(const std::vector<float>& Samples) {
    if (Writer_ && !Samples.empty())
      Writer_->WriteSound(Samples.data(), static_cast<std::int64_t>(Samples.size() / platform::SoundMix::Channels));
  }

  void Finish() {
    if (Writer_) Writer_->Finish();
  }

private:
  std::string Target_;
  const ExportOptions& Options_;
  std::unique_ptr<platform::MovieWriter> Writer_;
};

}  // namespace

ExportResult ExportShow(TSlides& Slides, const std::string& Target, const ExportOptions& Options,
                        const std::function<void(const ExportProgress&)>& Progress,
                        const std::function<bool()>& StopRequested) {
  ExportResult Result;
  FrameSink Sink(Target, Options);
  platform::SoundMix Mix;
  RecorderScope Recording(Mix);

  TOffscreenShow Show(Options.Width, Options.Height, Options.Seed);
  platform::OffscreenBackend& Screen = Show.Screen();
  for (const platform::ScriptedEvent& E : Options.Events) Screen.AddEvent(E);
  Screen.StopRequested = StopRequested;

  // The screen as it stands, and whether it changed since the last frame.
  platform::Frame Current;
  Current.Width = Options.Width;
  Current.Height = Options.Height;
  Current.Pixels.assign(static_cast<std::size_t>(Options.Width) * static_cast<std::size_t>(Options.Height),
                        0xFF000000u);
  bool Changed = true;
  std::uint64_t NextFrame = 0;
  std::vector<float> Samples;
  auto FrameTime = [&](std::uint64_t Index) { return static_cast<double>(Index) * 1000.0 / Options.Fps; };
  // Writes every frame due before Time, then the sound up to the last one.
  auto EmitBefore = [&](double Time) {
    bool Any = false;
    while (FrameTime(NextFrame) < Time && !Result.Interrupted) {
      Sink.Picture(NextFrame, Current, Changed);
      Changed = false;
      ++NextFrame;
      Any = true;
    }
    if (Any) {
      Samples.clear();
      Mix.MixUntil(FrameTime(NextFrame - 1), Samples);
      Sink.Sound(Samples);
    }
  };
  Screen.OnFrame = [&](const platform::Frame& F) {
    // A screen shown at F.Time is what frames at F.Time and later show.
    EmitBefore(static_cast<double>(F.Time));
    Current.Pixels.assign(F.Pixels.begin(), F.Pixels.end());
    Changed = true;
  };

  // Watches the show every 10 ms: passes through the slides, objects waiting
  // for input, progress and the stop request.
  const std::int32_t LastSlide = Slides.Count() - 1;
  int Passes = 0;
  bool OnLastSlide = false;
  std::uint64_t EndTime = 0;
  TDavazozavPlugin* Waiting = nullptr;
  std::uint32_t WaitingSince = 0;
  platform::Timer Watch;
  Watch.SetInterval(10);
  Watch.SetOnTimer([&](platform::Timer&) {
    TKivoSlideShowPlayerForm* Window = Show.Window();
    if (!Window) return;
    const std::uint32_t Now = GetTickCount();
    auto Finish = [&] {
      EndTime = Now;
      Watch.SetEnabled(false);
      Window->StopAndClose();
    };
    if (StopRequested()) {
      Result.Interrupted = true;
      Finish();
      return;
    }
    // Frames before now show the screen as it stands (a change at this very
    // tick arrives after this handler): written as the show goes, so long
    // still screens cost no memory and progress is true.
    EmitBefore(static_cast<double>(Now));
    const bool Running = Window->SlideTimer.Tag != 0;
    if (Options.Until == 0) {
      if (Running && Slides.CurrentIndex == LastSlide) OnLastSlide = true;
      if (OnLastSlide && !Running) {
        OnLastSlide = false;
        if (++Passes >= Options.Loops) {
          Finish();
          return;
        }
      }
      if (Now >= Options.PassLimit) {
        Result.CutAtLimit = true;
        Finish();
        return;
      }
    }
    // Nobody is there to press a key: a waiting object gets its click.
    TSlide* Slide = Slides.CurrentSlide();
    TDavazozavPlugin* Obj = Slide && Running ? Slide->CurrentObject() : nullptr;
    if (Obj && Obj->TimingMode == 1 && Obj->State == 2 && !Obj->KeyPressed && !Obj->MouseClicked) {
      if (Obj != Waiting) {
        Waiting = Obj;
        WaitingSince = Now;
      } else if (Now - WaitingSince >= Options.InputWait) {
        Obj->Click();
        Waiting = nullptr;
      }
    } else {
      Waiting = nullptr;
    }
    if (Progress) {
      ExportProgress P;
      P.ShowMs = Now;
      P.TotalMs = Options.Until;
      P.Slide = Slides.CurrentIndex + 1;
      P.Slides = Slides.Count();
      Progress(P);
    }
  });

  const std::uint64_t Limit = Options.Until ? Options.Until : Options.PassLimit + 1000;
  const std::uint64_t RunEnd = Show.Play(Slides, Limit);
  Watch.SetEnabled(false);
  if (EndTime == 0) EndTime = Options.Until ? Options.Until : RunEnd;
  // The last screen stands until the end; frames at the end time are not
  // part of the export (n frames cover [0, end)).
  if (StopRequested()) Result.Interrupted = true;
  if (Result.Interrupted) return Result;
  EmitBefore(static_cast<double>(EndTime));
  Samples.clear();
  Mix.MixUntil(FrameTime(NextFrame), Samples);
  Sink.Sound(Samples);
  Sink.Finish();
  Result.Frames = NextFrame;
  Result.ShowMs = EndTime;
  Result.SilentMedia = Mix.Undecodable();
  return Result;
}
