/*
 * Runs the shared life cycle of a transition. InitTransition borrows the rectangle, bitmaps and
 * canvas, Execute drives Step and WaitForNextStep until Finished, and ResetTransition drops the
 * borrowed pointers.
 */
#include "Transitions/TransitionPlugin.h"

#include <stdexcept>

#include "CommonImplementations/Bitmap32.h"
#include "Platform/Core/Clock.h"
#include "Platform/Core/ScopeExit.h"

// The qualified call runs the base reset here whatever a subclass overrides.
TTransitionPlugin::TTransitionPlugin() { TTransitionPlugin::ResetTransition(); }

TTransitionPlugin::~TTransitionPlugin() { TTransitionPlugin::ResetTransition(); }

void TTransitionPlugin::DrawTarget() {
  // There is nothing to draw before InitTransition or after a reset.
  if (!TargetBitmap_ || !Canvas_) return;
  TargetBitmap_->PaintToDevice(*Canvas_, Rect_, TRect{0, 0, Rect_.Width(), Rect_.Height()});
}

void TTransitionPlugin::InitTransition(TRect ARect, TBitmap32* Source, TBitmap32* Target,
                                       platform::PaintDevice& ACanvas) {
  Rect_ = ARect;
  if (!Source && TransitionClass().NeedsSourceBitmap()) throw std::runtime_error(SourceBitmapNeededMessage);
  SourceBitmap_ = Source;
  TargetBitmap_ = Target;
  Canvas_ = &ACanvas;
  // The counters restart on every run, so a reused instance begins from zero.
  StepCount_ = 0;
  StepStart_ = 0;
}

void TTransitionPlugin::ResetTransition() {
  Rect_ = TRect{0, 0, 0, 0};
  SourceBitmap_ = nullptr;
  TargetBitmap_ = nullptr;
  Canvas_ = nullptr;
}

void TTransitionPlugin::Execute() {
  // Reset also when a step or a wait raises (input that interrupts the show
  // ends a transition that way, from inside the wait).
  const platform::ScopeExit Reset([this] { ResetTransition(); });
  while (!Finished()) {
    Step();
    WaitForNextStep();
  }
}

void TTransitionPlugin::StartStepTimer() { StepStart_ = GetTickCount(); }

void TTransitionPlugin::WaitForNextStep() {
  // With StepInterval 0, each wait still lasts at least 11 ms: 10 ms here and one 1 ms sleep in
  // the loop.
  Sleep(10);
  std::uint32_t Now;
  do {
    Sleep(1);
    Now = GetTickCount();
  } while (static_cast<std::uint32_t>(Now - StepStart_) < StepInterval_);
}
