/*
 * Runs the program's message loop as a stack of modal windows. RunModal pushes a form and, for the
 * outermost run only, installs the yield hook. It then does one piece of work per turn in fixed
 * priority (posted call, input, paint, run limit, timer) and sleeps in WaitForWork when there is
 * none. Every handler goes through Guard, which counts nesting in Depth_, turns exceptions into an
 * error panel and a stderr line, and presents a frame afterwards. Input polled while a handler
 * sleeps is queued in Deferred_ and replayed first by DispatchInput, so an interruption neither
 * loses nor reorders events.
 */
#include "Platform/App/Application.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <stdexcept>

#include "Platform/App/Form.h"
#include "Platform/App/MessagePanel.h"
#include "Platform/App/Timer.h"
#include "Platform/Core/Clock.h"
#include "Platform/Core/Hooks.h"
#include "Platform/Core/StartupTrace.h"

namespace platform {

// A function-local static, built on the first call, so the hooks in the constructor are installed
// the first time anything asks for the instance.
Application& Application::Instance() {
  static Application TheApplication;
  return TheApplication;
}

Application::Application() {
  // ProcessMessages and message boxes reach this object from elsewhere only through these hooks;
  // the destructor clears them so that no hook outlives the instance it captures.
  SetProcessMessagesHook([this] { ProcessMessages(); });
  SetMessageBoxHook([this](const std::string& Text) { Display().ShowMessageBox(Title_, Text); });
}

Application::~Application() {
  SetProcessMessagesHook({});
  SetMessageBoxHook({});
  ErrorPanel_.reset();
}

void Application::SetTitle(std::string Value) {
  Title_ = std::move(Value);
  // The backend's title is changed only while a modal run has a window open; otherwise the stored
  // title is used when RunModal opens the next window.
  if (Backend_ && !Modal_.empty()) Backend_->SetTitle(Title_);
}

void Application::SetBackend(std::unique_ptr<Backend> Value) {
  Backend_ = std::move(Value);
  // A counter that is already below zero, because the cursor was hidden before any display
  // existed, is applied to the new backend at once.
  if (Backend_ && CursorCount_ < 0) Backend_->SetCursorVisible(false);
}

Backend& Application::Display() {
  // Opens the real display lazily with the default full-screen placement; OpenRealDisplay throws
  // std::logic_error when no factory is installed.
  if (!Backend_) Backend_ = OpenRealDisplay(WindowPlacement{});
  return *Backend_;
}

std::unique_ptr<Backend> Application::OpenRealDisplay(const WindowPlacement& Placement) const {
  if (!Factory_.Open) throw std::logic_error("no display: the program installed none");
  return Factory_.Open(Placement);
}

void Application::Present() {
  Form* Window = ActiveForm();
  // Nothing is presented until the active form has painted at least once, so an unpainted buffer
  // never reaches the screen.
  if (Window && Backend_ && Window->EverPainted()) {
    Window->WindowBuffer().Present(*Window, *Backend_);
    StartupMarkOnce("first frame presented");
  }
}

void Application::Guard(const std::function<void()>& Handler) {
  // Level raises Depth_ for the handler's duration and lowers it on every exit, also when the
  // handler throws, so CheckForInterruptingInput can tell whether a handler is running.
  struct Level {
    int& Depth;
    explicit Level(int& D) : Depth(D) { ++Depth; }
    ~Level() { --Depth; }
  };
  try {
    Level L(Depth_);
    Handler();
  } catch (const HandlerInterrupted&) {
    // Ended on purpose; the input that asked for it comes next.
  } catch (const std::exception& Error) {
    ShowError(Error.what());
  } catch (...) {
    ShowError("Unbekannter Fehler");
  }
  // Only the outermost guard clears the interrupt flag. If a nested guard cleared it, the outer
  // handler's next sleep would not throw again and that handler would carry on.
  if (Depth_ == 0) Interrupting_ = false;
  // A display that fails to present is reported, never let out of the loop.
  try {
    Present();
  } catch (const std::exception& Error) {
    ShowError(Error.what());
  }
}

void Application::CheckForInterruptingInput() {
  // Depth 0 means no handler is running, so there is nothing to interrupt.
  if (Depth_ == 0 || !OnInterruptingInput || !Backend_) return;
  if (!Interrupting_) {
    // Every polled event is kept in Deferred_, whether or not it interrupts, so DispatchInput
    // replays them in arrival order; polling stops at the first interrupting event and leaves
    // later ones in the backend.
    while (auto Event = Backend_->PollEvent()) {
      Deferred_.push_back(*Event);
      if (OnInterruptingInput(*Event)) {
        Interrupting_ = true;
        break;
      }
    }
  }
  // Thrown again at every later sleep of the same handler, should one of
  // its callers have caught it.
  if (Interrupting_) throw HandlerInterrupted{};
}

void Application::ShowError(const std::string& Text) {
  Form* Window = ActiveForm();
  // With no active form there is no panel, so the error always goes to stderr; with one, stderr
  // gets it only when the panel reports the message as new.
  bool New = true;
  if (Window) {
    ErrorPanel().ShowMessage(*Window, Title_, Text);
    New = ErrorPanel().LastWasNew();
  }
  if (New) std::fprintf(stderr, "%s: %s\n", Title_.c_str(), Text.c_str());
}

MessagePanel& Application::ErrorPanel() {
  if (!ErrorPanel_) ErrorPanel_ = std::make_unique<MessagePanel>();
  return *ErrorPanel_;
}

void Application::Post(std::function<void()> Call) { Posted_.push_back(std::move(Call)); }

bool Application::DispatchPosted() {
  if (Posted_.empty()) return false;
  // The call is moved out and popped before it runs, so a call that posts further calls only
  // appends behind it.
  auto Call = std::move(Posted_.front());
  Posted_.pop_front();
  Guard(Call);
  return true;
}

void Application::Dispatch(Form& Window, const InputEvent& Event) {
  // Command events go to OnCommand, never to the form; without a handler they are dropped.
  if (Event.Type == InputEvent::Kind::Command) {
    if (OnCommand) OnCommand(Event);
    return;
  }
  Window.DispatchInput(Event);
}

bool Application::DispatchInput(Form& Window) {
  if (!Backend_) return false;
  std::optional<InputEvent> Event;
  // Events held back during a handler's sleep are dispatched before anything new from the backend.
  if (!Deferred_.empty()) {
    Event = std::move(Deferred_.front());
    Deferred_.pop_front();
  } else {
    Event = Backend_->PollEvent();
  }
  if (!Event) return false;
  Guard([&] { Dispatch(Window, *Event); });
  return true;
}

bool Application::DispatchTimer() {
  const std::uint32_t Now = GetTickCount();
  Timer* Next = nullptr;
  // Picks the most overdue running timer. Late is the signed distance past its due tick, and
  // starting at -1 means only timers with Late of 0 or more can fire. E.g. Now 1000 with due ticks
  // 990 and 995 gives Late 10 and 5, so the first fires; a timer due at 1001 gives -1 and is
  // skipped.
  std::int32_t Latest = -1;
  for (Timer* T : Timers_) {
    if (!T->Running()) continue;
    const auto Late = static_cast<std::int32_t>(Now - T->DueTick());
    if (Late > Latest) {
      Latest = Late;
      Next = T;
    }
  }
  if (!Next) return false;
  Guard([&] { Next->Fire(Now); });
  return true;
}

void Application::WaitForWork(Form& Window) {
  // Idle is true because the loop found nothing else to do, so a limit that has come is reported
  // now.
  if (Backend_->TakeRunLimit(true)) {
    Guard([&] {
      if (OnRunLimit) OnRunLimit();
      else Window.Close();
    });
    return;
  }
  const std::uint32_t Now = GetTickCount();
  std::optional<std::uint32_t> Due;
  std::uint32_t Soonest = 0;
  for (Timer* T : Timers_) {
    if (!T->Running()) continue;
    // Signed: a timer that is already overdue is due now, not after the
    // tick counter has gone round.
    const auto Left = static_cast<std::int32_t>(T->DueTick() - Now);
    // E.g. with Now 1000, a timer due at 1200 waits 200, and one due at 990 gives Left -10 and
    // waits 0. Due stays nullopt when no timer runs, which tells WaitUntil to wait for input
    // alone.
    const std::uint32_t Wait = Left > 0 ? static_cast<std::uint32_t>(Left) : 0;
    if (!Due || Wait < Soonest) {
      Soonest = Wait;
      Due = T->DueTick();
    }
  }
  if (!Backend_->WaitUntil(Due)) {
    // Nothing can happen any more (a virtual run without timers or
    // scripted input): waiting would never end.
    std::fprintf(stderr, "%s: nothing left to wait for, the window closes\n", Title_.c_str());
    // RunModal's loop reads this flag, so the run ends after this turn.
    Window.CloseRequested_ = true;
  }
}

void Application::RunModal(Form& Window) {
  Backend& Display = this->Display();
  const TRect Screen = Display.PrimaryScreen();
  Window.CloseRequested_ = false;
  Window.Modal_ = true;
  Modal_.push_back(&Window);
  // Only the outermost run installs the yield hook and resyncs the timers to the current tick;
  // nested runs share both, and EndRun removes the hook when the last run ends.
  if (Modal_.size() == 1) {
    SetYieldHook([this] {
      Present();
      CheckForInterruptingInput();
    });
    const std::uint32_t Now = GetTickCount();
    for (Timer* T : Timers_) T->Resync(Now);
  }
  // EndRun's destructor undoes the run on every exit from here on, also when the loop throws. It
  // pops this form, dismisses an error panel shown over it, hides the form and closes the backend
  // window; deferred input is dropped only when the outermost run ends.
  struct EndRun {
    Application& App;
    Form& Window;
    ~EndRun() {
      App.Modal_.pop_back();
      if (App.ErrorPanel_ && App.ErrorPanel_->Parent() == &Window) App.ErrorPanel_->Dismiss();
      Window.SetActive(false);
      Window.SetVisible(false);
      Window.Modal_ = false;
      App.Backend_->CloseWindow();
      if (App.Modal_.empty()) {
        SetYieldHook({});
        App.Deferred_.clear();
      }
    }
  };
  // The form is sized to cover the primary screen, and its buffer is resized to match before the
  // window opens.
  Window.SetBounds(Screen.Left, Screen.Top, Screen.Width(), Screen.Height());
  Window.WindowBuffer().Resize(Window.Width(), Window.Height());
  // A non-empty application title is used instead of the form's caption.
  Display.OpenWindow(Title_.empty() ? Window.Caption : Title_, Screen);
  StartupMark("window opened");
  EndRun Ending{*this, Window};
  Window.SetVisible(true);
  Window.InvalidateClient(Window.ClientRect());
  Guard([&] {
    if (Window.OnShow) Window.OnShow(Window);
    // Active only with the keyboard focus; the window manager may give it
    // later (a FocusIn event) or not at all.
    if (Backend_->WindowHasInputFocus()) Window.SetActive(true);
  });
  // Each turn does at most one unit of work and then starts over, so higher priorities are always
  // checked first; the loop sleeps only when all of them are empty.
  while (!Window.CloseRequested_) {
    if (DispatchPosted()) continue;
    if (DispatchInput(Window)) continue;
    if (Window.PaintPending()) {
      Guard([&] { Window.DispatchPaint(); });
      continue;
    }
    if (Backend_->TakeRunLimit(false)) {
      Guard([&] {
        if (OnRunLimit) OnRunLimit();
        else Window.Close();
      });
      continue;
    }
    if (DispatchTimer()) continue;
    WaitForWork(Window);
  }
  // This present runs before EndRun's destructor, so the last changes reach the screen before the
  // window closes.
  Present();
}

void Application::ProcessMessages() {
  Form* Window = ActiveForm();
  // Drains posted calls, input and paint like RunModal's loop, but never timers and never sleeps,
  // and stops when all three are empty; without an active form only posted calls run.
  for (;;) {
    if (DispatchPosted()) continue;
    if (Window && DispatchInput(*Window)) continue;
    if (Window && Window->PaintPending()) {
      Guard([&] { Window->DispatchPaint(); });
      continue;
    }
    break;
  }
  Present();
}

int Application::ShowCursor(bool Show) {
  // Each hide must be matched by a show; e.g. two hides and then one show leave -1, and the
  // pointer stays hidden.
  CursorCount_ += Show ? 1 : -1;
  if (Backend_) Backend_->SetCursorVisible(CursorCount_ >= 0);
  return CursorCount_;
}

TPoint Application::CursorPos() { return Display().PointerPosition(); }

void Application::RegisterTimer(Timer& T) { Timers_.push_back(&T); }

void Application::UnregisterTimer(Timer& T) {
  // Erase-remove drops every entry for T, so a timer registered twice is removed completely.
  Timers_.erase(std::remove(Timers_.begin(), Timers_.end(), &T), Timers_.end());
}

// Free functions under the system's names, forwarding to the single instance.
int ShowCursor(bool Show) { return Application::Instance().ShowCursor(Show); }
TPoint GetCursorPos() { return Application::Instance().CursorPos(); }

}  // namespace platform
