/*
 * Implements the slide-object base: the finishing rule, streaming of the timing part, the
 * lifecycle and input flags, and creating slide objects from registry classes. Start clears the
 * input flags and stamps StartTick; a subclass's Step sets State to 2; IsFinished then combines
 * State with the timing mode, the flags and the elapsed ticks.
 */
#include "SlideObjects/DavazozavPlugin.h"

#include "CKS/CKSStream.h"
#include "Platform/Core/Clock.h"
#include "PluginEngine/PluginLists.h"
#include "SlideObjects/SlideObjectSupport.h"

bool TDavazozavPluginClass::DrawThumbnail(std::int32_t Left, std::int32_t Top, std::int32_t AreaWidth,
                                          std::int32_t AreaHeight, platform::Canvas* Canvas) const {
  // -1, -1 asks for natural size; the result is whatever the possibly overridden
  // DrawThumbnailSized answers.
  return DrawThumbnailSized(Left, Top, AreaWidth, AreaHeight, -1, -1, Canvas);
}

bool TDavazozavPluginClass::DrawThumbnailSized(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                               std::int32_t, platform::Canvas*) const {
  // Without a resource name there is nothing to draw; with one, loading the
  // bitmap fails because the program's resources hold no thumbnails.
  return false;
}

TDavazozavPlugin::~TDavazozavPlugin() { Finish(); }

void TDavazozavPlugin::Finish() {
  // Finished_ lets Finish run once: a concrete destructor calls it, then this class's destructor
  // calls it again and returns here.
  if (Finished_) return;
  Finished_ = true;
  Stop();
  ReleaseResources();
}

const TDavazozavPluginClass& TDavazozavPlugin::SlideObjectClass() const {
  // Holds because every slide-object metaclass derives from TDavazozavPluginClass, which the
  // static_assert in LMO_PLUGIN_WITH_CLASS checks.
  return static_cast<const TDavazozavPluginClass&>(*ClassType());
}

void TDavazozavPlugin::Assign(const TPlugin* Source) {
  const auto* S = dynamic_cast<const TDavazozavPlugin*>(Source);
  // Self-assignment and sources that are not slide objects leave every field unchanged.
  if (!S || S == this) return;
  OnChange = S->OnChange;
  KeyPressed = S->KeyPressed;
  MouseClicked = S->MouseClicked;
  Paused = S->Paused;
  TimingMode = S->TimingMode;
  Duration = S->Duration;
  State = S->State;
  StartTick = S->StartTick;
  PlayerForm = S->PlayerForm;
}

bool TDavazozavPlugin::IsFinished() {
  const bool Done = State == 2;
  // Example for mode 0: StartTick 0xFFFFFF00 and a tick of 0x00000100 give a difference of 0x200,
  // 512 ms, despite the wrap.
  switch (TimingMode) {
    case 0:
      // Unsigned 32-bit difference: survives the wrap of the tick counter.
      return Done && static_cast<std::uint32_t>(GetTickCount() - StartTick) >= Duration;
    case 1: return Done && (KeyPressed || MouseClicked);
    default: return Done;
  }
}

void TDavazozavPlugin::SaveToStream(TCKSStream& Stream) {
  // Every subclass payload starts with this timing part, because subclasses call the base first.
  Stream.WriteByte(TimingMode);
  Stream.WriteCardinal(Duration);
}

void TDavazozavPlugin::LoadFromStream(TCKSStream& Stream) {
  TimingMode = Stream.ReadByte();
  Duration = Stream.ReadCardinal();
}

void TDavazozavPlugin::CreateOptions(platform::Control* Parent) {
  // The frame class would be looked up among the registered persistent
  // classes; the player registers none, so there is never a frame to create.
  (void)Parent;
}

void TDavazozavPlugin::Start(PlayerWindow* Form) {
  // Releases what an earlier run may still hold.
  Stop();
  // Clearing the flags means only input after this Start can finish a mode-1 object.
  State = 0;
  StartTick = GetTickCount();
  KeyPressed = false;
  MouseClicked = false;
  Paused = false;
  PlayerForm = Form;
}

// Step methods return early once PlayerForm is null, so this is enough to halt drawing.
void TDavazozavPlugin::Stop() { PlayerForm = nullptr; }

void TDavazozavPlugin::Pause() {
  // The guard calls DoPause or DoResume once per change of state, however often Pause or Resume is
  // repeated.
  if (Paused) return;
  Paused = true;
  DoPause();
}

void TDavazozavPlugin::Resume() {
  if (!Paused) return;
  Paused = false;
  DoResume();
}

// Only button-down and key-down or key-press set flags that mode 1 of IsFinished counts; moves and
// releases do not.
void TDavazozavPlugin::MouseDown(TMouseButton, TShiftState, std::int32_t, std::int32_t) { MouseClicked = true; }
void TDavazozavPlugin::MouseMove(TShiftState, std::int32_t, std::int32_t) {}
void TDavazozavPlugin::MouseUp(TMouseButton, TShiftState, std::int32_t, std::int32_t) {}
void TDavazozavPlugin::KeyPress(TKeyChar&) { KeyPressed = true; }
void TDavazozavPlugin::KeyDown(std::uint16_t&, TShiftState) { KeyPressed = true; }
void TDavazozavPlugin::KeyUp(std::uint16_t&, TShiftState) {}

void TDavazozavPlugin::DoChange(bool Rebuild) {
  if (OnChange) OnChange(this, Rebuild);
}

std::unique_ptr<TDavazozavPlugin> CreateSlideObject(TPluginClassRef Class) {
  // Class must not be null; an abstract class throws EAbstractPluginClass here, and a wrong-kind
  // instance is destroyed by Obj when EInvalidCast is thrown.
  std::unique_ptr<TPlugin> Obj = Class->Create();
  auto* SlideObject = dynamic_cast<TDavazozavPlugin*>(Obj.get());
  if (!SlideObject) throw EInvalidCast();
  // Ownership moves only after the cast succeeded, so the instance is never freed twice.
  Obj.release();
  return std::unique_ptr<TDavazozavPlugin>(SlideObject);
}

TPluginClassRef FindPluginOrNone(const std::string& Name) {
  // The empty name answers nullptr without searching the registry.
  if (Name.empty()) return nullptr;
  return PluginRegistry.FindPlugin(Name);
}
