#include "Slides/Slide.h"

#include <exception>
#include <optional>
#include <unordered_map>

#include "CKS/CKSStream.h"
#include "Platform/App/Application.h"
#include "SlideObjects/PlayerWindow.h"
#include "Slides/LoadLimits.h"

// ---- TSlideObjects ----

TSlideObjects::~TSlideObjects() = default;

std::int32_t TSlideObjects::AddObject(std::unique_ptr<TDavazozavPlugin> Obj) {
  TDavazozavPlugin* Added = Obj.get();
  Items_.push_back(std::move(Obj));
  Added->SetOnChange([this](TDavazozavPlugin* Sender, bool Rebuild) { ObjectChanged(Sender, Rebuild); });
  ObjectChanged(Added, true);
  return Count() - 1;
}

TDavazozavPlugin* TSlideObjects::Objects(std::int32_t Index) const {
  if (Index < 0 || Index >= Count()) return nullptr;
  return Items_[static_cast<std::size_t>(Index)].get();
}

void TSlideObjects::ObjectChanged(TDavazozavPlugin* Obj, bool Rebuild) {
  if (OnChange) OnChange(this, Obj, Rebuild);
}

// ---- TSlide ----

PlayerWindow* TSlide::Window() const { return Window_ ? Window_ : KivoSlideShowPlayerForm; }

namespace {

// Without a player window (a slide stepped headless) there is nothing to
// flush.
void FlushPlayerSurface(PlayerWindow* Window) {
  if (Window) Window->FlushSurface();
}

}  // namespace

TSlide::TSlide() {
  Objects.SetOnChange(
      [this](TSlideObjects* Sender, TDavazozavPlugin* Obj, bool Rebuild) { ObjectsChanged(Sender, Obj, Rebuild); });
  ResetPlayState();
}

TSlide::~TSlide() = default;

TPVPBackground* TSlide::Background() {
  if (!Background_) {
    Background_ = std::make_unique<TPVPBackground>();
    Background_->SetOnChange(
        [this](TDavazozavPlugin* Sender, bool Rebuild) { ObjectsChanged(&Objects, Sender, Rebuild); });
  }
  return Background_.get();
}

bool TSlide::HoldsNothing() const {
  return Objects.Count() == 0 && !UnregisteredClassNames_ && !Background_ && !OnChange && !Window_ &&
         CurrentIndex == -1 && !NextRequested && !PreviousRequested && !PendingBackground && !FailedObject_;
}

const std::vector<std::string>& TSlide::UnregisteredClassNames() const {
  static const std::vector<std::string> None;
  return UnregisteredClassNames_ ? *UnregisteredClassNames_ : None;
}

void TSlide::LoadFromStream(TCKSStream& Stream) {
  // The count is 64-bit here so that counting down from the most negative
  // count is defined; 0 or less means no records.
  std::int64_t Remaining = Stream.ReadInteger();
  // Class lookups by exact stored name; the registry does not change while
  // loading, and a slide repeats the same few names many times.
  std::unordered_map<std::string, TPluginClassRef> Known;
  while (Remaining > 0) {
    --Remaining;
    const std::string ClassName = Stream.ReadString();
    const std::int64_t RecordStart = Stream.GetPosition();
    const std::int64_t Size = Stream.ReadInteger();
    // A record must at least hold its own size field; a smaller size would
    // make the next record start inside this one, over and over.
    if (Size < 4) ThrowLoadReadError();
    // A size reaching past the end of the stream is not an error by itself:
    // a record whose content is all there loads, and the first read that
    // really passes the end fails.
    auto Found = Known.find(ClassName);
    if (Found == Known.end()) Found = Known.emplace(ClassName, FindPluginOrNone(ClassName)).first;
    if (TPluginClassRef Class = Found->second) {
      std::unique_ptr<TDavazozavPlugin> Obj = CreateSlideObject(Class);
      TDavazozavPlugin& Added = *Obj;
      Objects.AddObject(std::move(Obj));
      Added.LoadFromStream(Stream);
    } else {
      if (!UnregisteredClassNames_) UnregisteredClassNames_ = std::make_unique<std::vector<std::string>>();
      UnregisteredClassNames_->push_back(ClassName);
    }
    Stream.SetPosition(RecordStart + Size);
  }
}

TDavazozavPlugin* TSlide::CurrentObject() const { return Objects.Objects(CurrentIndex); }

bool TSlide::NextObject() {
  if (CurrentIndex == -1 && Objects.Count() <= 0) return true;
  ++CurrentIndex;
  if (CurrentIndex == 0) PendingBackground = Background();
  if (CurrentIndex >= Objects.Count()) {
    CurrentIndex = -1;
    return true;
  }
  Objects.Objects(CurrentIndex)->Start(Window());
  return false;
}

bool TSlide::PreviousObject() {
  if (CurrentIndex == -1 && Objects.Count() <= 0) return true;
  --CurrentIndex;
  if (CurrentIndex < 0) {
    CurrentIndex = -1;
    return true;
  }
  Objects.Objects(CurrentIndex)->Start(Window());
  return false;
}

bool TSlide::Step() {
  bool Running = true;
  if (CurrentIndex == -1) {
    Running = !NextObject();
    if (!Running) return false;
  }
  TDavazozavPlugin* Obj;
  if (PendingBackground) {
    Obj = PendingBackground;
    Obj->Start(Window());
  } else {
    Obj = CurrentObject();
  }
  bool Again;
  do {
    if (Obj->IsFinished() || NextRequested || PreviousRequested) {
      Obj->Stop();
      Running = LeaveObject(Obj);
      Obj = Running ? CurrentObject() : nullptr;
    }
    Again = false;
    if (Running) {
      Obj->Step();
      Again = Obj->IsFinished();
      if (Again) {
        Obj->Stop();
        if (Obj == PendingBackground) {
          PendingBackground = nullptr;
          Obj = CurrentObject();
        }
        FlushPlayerSurface(Window());
      }
    }
  } while (Again);
  FlushPlayerSurface(Window());
  return Running;
}

TDavazozavPlugin* TSlide::RunningObject() const {
  if (PendingBackground) return PendingBackground;
  return CurrentObject();
}

bool TSlide::LeaveObject(const TDavazozavPlugin* Obj) {
  bool Running = true;
  if (Obj == PendingBackground) {
    // The first object, already started, becomes the one stepped; a pending
    // request is used up on the background.
    PendingBackground = nullptr;
  } else if (PreviousRequested) {
    Running = !PreviousObject();
  } else {
    Running = !NextObject();
  }
  NextRequested = false;
  PreviousRequested = false;
  return Running;
}

bool TSlide::StepCountingFailuresAsDone(const TErrorReport& Report) {
  // Runs Work; an error is reported once per run of the object that raised
  // it, which then counts as done (State 2). Answers whether the slide still
  // runs, or nothing when Work raised.
  auto Attempt = [&](const std::function<bool()>& Work) -> std::optional<bool> {
    std::string Text;
    try {
      return Work();
    } catch (const platform::HandlerInterrupted&) {
      throw;
    } catch (const std::exception& Error) {
      Text = Error.what();
    } catch (...) {
      Text = "Unbekannter Fehler";
    }
    TDavazozavPlugin* Culprit = RunningObject();
    const bool FirstFailure = !Culprit || Culprit != FailedObject_;
    if (FirstFailure) Report(Text);
    if (Culprit) {
      Culprit->State = 2;
      FailedObject_ = Culprit;
      // What the failed object started (a sound, a video) must not play on
      // into the objects after it. Its Stop may be what failed: a second
      // error from it is not reported again.
      if (FirstFailure) {
        try {
          Culprit->Stop();
        } catch (...) {
        }
        Culprit->State = 2;
      }
    }
    return std::nullopt;
  };

  const TDavazozavPlugin* FailedBefore = FailedObject_;
  std::optional<bool> Running = Attempt([&] { return Step(); });
  if (Running) {
    if (FailedObject_ && FailedObject_ != RunningObject()) FailedObject_ = nullptr;
    return *Running;
  }
  // The same object failed again in the same run: once it is finished by its
  // timing mode, the slide leaves it without asking it to stop once more (its
  // Stop may be what keeps failing).
  TDavazozavPlugin* Culprit = FailedObject_;
  if (!Culprit || Culprit != FailedBefore || !Culprit->IsFinished()) return true;
  Culprit->PlayerForm = nullptr;
  FailedObject_ = nullptr;
  Running = Attempt([&] { return LeaveObject(Culprit); });
  return Running.value_or(true);
}

bool TSlide::StopCurrentObjectReporting(const TErrorReport& Report) {
  std::string Text;
  try {
    StopCurrentObject();
    return true;
  } catch (const std::exception& Error) {
    Text = Error.what();
  } catch (...) {
    Text = "Unbekannter Fehler";
  }
  // An object whose error was already reported in this run is not reported
  // again.
  if (CurrentObject() != FailedObject_) Report(Text);
  return false;
}

bool TSlide::RequestNextObject() {
  if (CurrentIndex >= Objects.Count() - 1) return false;
  NextRequested = true;
  PreviousRequested = false;
  return true;
}

bool TSlide::RequestPreviousObject() {
  if (CurrentIndex <= 0) return false;
  PreviousRequested = true;
  NextRequested = false;
  return true;
}

void TSlide::StopCurrentObject() {
  if (TDavazozavPlugin* Obj = CurrentObject()) Obj->Stop();
}

void TSlide::PauseCurrentObject() {
  if (TDavazozavPlugin* Obj = CurrentObject()) Obj->Pause();
}

void TSlide::ResumeCurrentObject() {
  if (TDavazozavPlugin* Obj = CurrentObject()) Obj->Resume();
}

void TSlide::ResetPlayState() {
  CurrentIndex = -1;
  NextRequested = false;
  PreviousRequested = false;
  PendingBackground = nullptr;
  FailedObject_ = nullptr;
}

void TSlide::ObjectsChanged(TSlideObjects*, TDavazozavPlugin* Obj, bool Rebuild) {
  if (OnChange) OnChange(this, Obj, Rebuild);
}

void TSlide::Click() {
  if (TDavazozavPlugin* Obj = CurrentObject()) Obj->Click();
}

void TSlide::MouseDown(void*, TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y) {
  if (TDavazozavPlugin* Obj = CurrentObject()) Obj->MouseDown(Button, Shift, X, Y);
}

void TSlide::MouseMove(void*, TShiftState Shift, std::int32_t X, std::int32_t Y) {
  if (TDavazozavPlugin* Obj = CurrentObject()) Obj->MouseMove(Shift, X, Y);
}

void TSlide::MouseUp(void*, TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y) {
  if (TDavazozavPlugin* Obj = CurrentObject()) Obj->MouseUp(Button, Shift, X, Y);
}

void TSlide::KeyPress(void*, TKeyChar& Key) {
  if (TDavazozavPlugin* Obj = CurrentObject()) Obj->KeyPress(Key);
}

void TSlide::KeyDown(void*, std::uint16_t& Key, TShiftState Shift) {
  if (TDavazozavPlugin* Obj = CurrentObject()) Obj->KeyDown(Key, Shift);
}

void TSlide::KeyUp(void*, std::uint16_t& Key, TShiftState Shift) {
  if (TDavazozavPlugin* Obj = CurrentObject()) Obj->KeyUp(Key, Shift);
}
