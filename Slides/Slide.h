#pragma once
// A slide: its own background plus an ordered list of slide objects, played
// one after the other. What an object drew stays on the stage, so a slide
// builds up object by object.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SlideObjects/BackgroundObjects.h"
#include "SlideObjects/DavazozavPlugin.h"

class PlayerWindow;
class TCKSStream;
class TSlide;
class TSlideObjects;

using TSlideObjectsChangeEvent = std::function<void(TSlideObjects* Sender, TDavazozavPlugin* Obj, bool Rebuild)>;
using TSlideChangeEvent = std::function<void(TSlide* Sender, TDavazozavPlugin* Obj, bool Rebuild)>;

// The slide's objects in file order; owns them.
class TSlideObjects {
public:
  TSlideObjects() = default;
  TSlideObjects(const TSlideObjects&) = delete;
  TSlideObjects& operator=(const TSlideObjects&) = delete;
  ~TSlideObjects();

  // Appends Obj, connects its change notification to this list and reports
  // it once with Rebuild; returns its index.
  std::int32_t AddObject(std::unique_ptr<TDavazozavPlugin> Obj);
  // The object at Index; null for -1 and for indexes outside the list.
  TDavazozavPlugin* Objects(std::int32_t Index) const;
  std::int32_t Count() const { return static_cast<std::int32_t>(Items_.size()); }

  void SetOnChange(TSlideObjectsChangeEvent Handler) { OnChange = std::move(Handler); }
  void ObjectChanged(TDavazozavPlugin* Obj, bool Rebuild);

  TSlideObjectsChangeEvent OnChange;

private:
  std::vector<std::unique_ptr<TDavazozavPlugin>> Items_;
};

class TSlide {
public:
  TSlide();
  TSlide(const TSlide&) = delete;
  TSlide& operator=(const TSlide&) = delete;
  virtual ~TSlide();

  // Reads the stored slide payload: an object count, then per object its
  // class name, a record size and the object's own data.
  void LoadFromStream(TCKSStream& Stream);
  // The window the slide is played in: the one given by the window playing
  // it, else the player window of the running show (the program's global
  // KivoSlideShowPlayerForm, read only here); null when stepped headless.
  PlayerWindow* Window() const;
  void SetWindow(PlayerWindow* Value) { Window_ = Value; }

  // One step of the slide; false once the slide has ended.
  bool Step();
  // How the slide reports an error of one of its objects (the window shows
  // it over the stage).
  using TErrorReport = std::function<void(const std::string& Text)>;
  // Step with the failure rule for slide objects: an error raised by an
  // object's Start, Step or Stop is reported once per run of that object,
  // which then counts as done (stopped, State 2), so that the slide moves on
  // by its timing mode instead of raising the same error on every tick.
  // Input that interrupts the show passes through. False once the slide has
  // ended.
  bool StepCountingFailuresAsDone(const TErrorReport& Report);
  TDavazozavPlugin* CurrentObject() const;
  // Move to the next or previous object and start it; true when there is no
  // further object in that direction.
  bool NextObject();
  bool PreviousObject();
  // Ask the next Step to skip forward or back; false when there is no object
  // in that direction (nothing changes then).
  bool RequestNextObject();
  bool RequestPreviousObject();
  void StopCurrentObject();
  // StopCurrentObject; an error it raises is reported (unless this run of
  // the object reported one already) and answered with false instead of
  // raised, so that the caller's action still happens.
  bool StopCurrentObjectReporting(const TErrorReport& Report);
  void PauseCurrentObject();
  void ResumeCurrentObject();
  // No current object, no pending requests, no failed object; the objects
  // are not touched.
  void ResetPlayState();
  // True for a slide as made: no objects, no skipped records, no background
  // made, no handler or window, no play state.
  bool HoldsNothing() const;

  void SetOnChange(TSlideChangeEvent Handler) { OnChange = std::move(Handler); }
  void ObjectsChanged(TSlideObjects* Sender, TDavazozavPlugin* Obj, bool Rebuild);

  // Input, forwarded to the current object only; dropped without one.
  virtual void Click();
  virtual void MouseDown(void* Sender, TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y);
  virtual void MouseMove(void* Sender, TShiftState Shift, std::int32_t X, std::int32_t Y);
  virtual void MouseUp(void* Sender, TMouseButton Button, TShiftState Shift, std::int32_t X, std::int32_t Y);
  virtual void KeyPress(void* Sender, TKeyChar& Key);
  virtual void KeyDown(void* Sender, std::uint16_t& Key, TShiftState Shift);
  virtual void KeyUp(void* Sender, std::uint16_t& Key, TShiftState Shift);

  // Class names of records that were skipped because no class of that name
  // is registered, in file order (what lmotool reports).
  const std::vector<std::string>& UnregisteredClassNames() const;

  // The slide's own background object, made on first use: only a slide that
  // is played needs it, and a file may hold a great many slides.
  TPVPBackground* Background();

private:
  // Destroyed after Objects: declared first.
  std::unique_ptr<TPVPBackground> Background_;

public:
  TSlideChangeEvent OnChange;
  TSlideObjects Objects;
  std::int32_t CurrentIndex = -1;
  bool NextRequested = false;
  bool PreviousRequested = false;
  TPVPBackground* PendingBackground = nullptr;  // not owned

private:
  // The object a step works on: the pending background, else the current
  // object.
  TDavazozavPlugin* RunningObject() const;
  // Leaves Obj (stopped already) for the object the pending request or the
  // order asks for, and clears the requests; false when the slide has ended.
  bool LeaveObject(const TDavazozavPlugin* Obj);

  // Made for the first skipped record only (most slides have none).
  std::unique_ptr<std::vector<std::string>> UnregisteredClassNames_;
  PlayerWindow* Window_ = nullptr;  // not owned
  // The object whose error was reported in its current run.
  TDavazozavPlugin* FailedObject_ = nullptr;
};
