/*
 * Routes backend input to a window's controls and paints its invalid area into the window buffer.
 * DispatchInput sends keys to the form, the active control or both, and sends mouse events to the
 * capturing control or to the one under the pointer, keeping a hot control for enter and leave.
 * Invalidations gather in Invalid_ until DispatchPaint fills the background, paints the form and
 * then its surface children depth-first, and marks the area changed in Buffer_. Forget drops
 * focus, capture and hot pointers that lie inside a control subtree that goes away.
 */
#include "Platform/App/Form.h"

#include "Platform/App/Application.h"

namespace platform {

Form::Form() {
  Name = "Form";
  Color = ButtonFace;
  SetVisible(false);
}

Form::~Form() = default;

void Form::ShowModal() { Application::Instance().RunModal(*this); }

// An OnClose handler can veto by setting Action to None; any other action only raises
// CloseRequested_, and the form is not hidden here.
void Form::Close() {
  CloseAction Action = CloseAction::Hide;
  if (OnClose) OnClose(*this, Action);
  if (Action == CloseAction::None) return;
  CloseRequested_ = true;
}

void Form::SetActiveControl(Control* Value) {
  // Null always clears the focus; a control of another form, or one that cannot take focus, is
  // ignored and the old active control stays.
  if (Value && (Value->OwnerForm() != this || !Value->CanFocus())) return;
  ActiveControl_ = Value;
}

void Form::SetActive(bool Value) {
  // Handlers fire only on a real change, so repeated FocusIn events raise OnActivate once.
  if (Value == Active_) return;
  Active_ = Value;
  if (Value && OnActivate) OnActivate(*this);
  if (!Value && OnDeactivate) OnDeactivate(*this);
}

void Form::Forget(const Control& Gone) {
  // Walks up through the parents, so a pointer to any descendant of Gone counts as inside it.
  auto Within = [&](const Control* C) {
    for (; C; C = C->Parent())
      if (C == &Gone) return true;
    return false;
  };
  if (Within(ActiveControl_)) ActiveControl_ = nullptr;
  if (Within(Capture_)) Capture_ = nullptr;
  if (Within(Hot_)) {
    // A button hidden under the pointer is no longer hot when it shows again.
    Control* WasHot = Hot_;
    Hot_ = nullptr;
    WasHot->MouseLeave();
  }
}

void Form::Resized() {
  Buffer_.Resize(Width(), Height());
  Invalid_ = ClientRect();
}

void Form::InvalidateClient(const TRect& Area) { Invalid_ = UnionRect(Invalid_, IntersectRect(Area, ClientRect())); }

// ClipInForm is in form coordinates and is narrowed to the control's own rectangle, then made
// control-local for BeginPaint: a control at (10,20) sized 50x30 with clip (0,0,40,40) paints
// (0,0,30,20). Children get the narrowed clip, so they never draw outside their parent.
void Form::PaintControl(Control& C, const TRect& ClipInForm) {
  const TPoint O = C.OriginInForm();
  const TRect Own{O.X, O.Y, O.X + C.Width(), O.Y + C.Height()};
  const TRect Clip = IntersectRect(ClipInForm, Own);
  if (Clip.IsEmpty()) return;
  // The guard runs EndPaint even when Paint or a child's paint throws, so BeginPaint and EndPaint
  // stay paired.
  struct EndPaint {
    Control& C;
    ~EndPaint() { C.EndPaint(); }
  } Ending{C};
  C.BeginPaint(TRect{Clip.Left - O.X, Clip.Top - O.Y, Clip.Right - O.X, Clip.Bottom - O.Y});
  C.Paint();
  for (Control* Child : C.Children())
    if (Child->Visible() && !Child->DrawnAboveSurface()) PaintControl(*Child, Clip);
}

void Form::DispatchPaint() {
  // Invalid_ is reset before painting, so invalidations made during the paint are kept for the
  // next pass.
  const TRect Clip = Invalid_;
  Invalid_ = TRect{};
  if (Clip.IsEmpty()) return;
  EverPainted_ = true;
  // The form's own colour, unless a surface control covers the whole area.
  bool Covered = false;
  for (Control* C : Children()) {
    if (!C->Visible() || C->DrawnAboveSurface()) continue;
    const TRect B = C->BoundsRect();
    // Only one child that covers the whole clip by itself skips the fill; children that cover it
    // only together do not.
    if (B.Left <= Clip.Left && B.Top <= Clip.Top && B.Right >= Clip.Right && B.Bottom >= Clip.Bottom) Covered = true;
  }
  if (!Covered) {
    FillPixels(Buffer_.Front(), Clip, Clip, Color);
    Buffer_.FrontChanged(Clip);
  }
  BeginPaint(Clip);
  struct EndPaint {
    Form& F;
    ~EndPaint() { F.EndPaint(); }
  } Ending{*this};
  Paint();
  // Controls drawn above the surface are skipped here; WindowCanvas::Present renders them when it
  // composes the frame.
  for (Control* C : Children())
    if (C->Visible() && !C->DrawnAboveSurface()) PaintControl(*C, Clip);
  // Whatever the paint drew there goes to the screen at the next yield.
  Buffer_.FrontChanged(Clip);
}

void Form::UpdateNow() {
  Application& App = Application::Instance();
  if (PaintPending()) App.Guard([this] { DispatchPaint(); });
  // Only the active form's buffer is handed to the screen here.
  if (App.ActiveForm() == this) App.Present();
}

void Form::UpdateHot(Control* Now) {
  if (Now == Hot_) return;
  Control* Was = Hot_;
  Hot_ = Now;
  // The old control gets MouseLeave before the new one gets MouseEnter.
  if (Was) Was->MouseLeave();
  if (Now) Now->MouseEnter();
}

void Form::DispatchInput(const InputEvent& E) {
  using K = InputEvent::Kind;
  switch (E.Type) {
    case K::KeyDown:
    case K::KeyUp: {
      std::uint16_t Key = E.Key;
      const bool Down = E.Type == K::KeyDown;
      if (KeyPreview || !ActiveControl_) {
        if (Down) KeyDown(Key, E.Shift);
        else KeyUp(Key, E.Shift);
      }
      // Key is checked again after the form's handler, so a handler that clears it keeps the key
      // from the active control.
      if (Key != 0 && ActiveControl_) {
        if (Down) ActiveControl_->KeyDown(Key, E.Shift);
        else ActiveControl_->KeyUp(Key, E.Shift);
      }
      break;
    }
    case K::KeyPress: {
      char Key = static_cast<char>(E.Key);
      if (KeyPreview || !ActiveControl_) KeyPress(Key);
      if (Key != 0 && ActiveControl_) ActiveControl_->KeyPress(Key);
      break;
    }
    case K::MouseMove:
    case K::MouseDown:
    case K::MouseUp: {
      // After a press, every move and the release go to the pressed control, even outside it, and
      // the hot control is not updated. Coordinates can be negative: a target at (100,50) with the
      // pointer at (90,60) gets (-10,10).
      Control* Target = Capture_ ? Capture_ : ControlAt(E.Position);
      if (E.Type == K::MouseMove && !Capture_) UpdateHot(Target);
      const TPoint O = Target->OriginInForm();
      const std::int32_t X = E.Position.X - O.X, Y = E.Position.Y - O.Y;
      if (E.Type == K::MouseDown) {
        Capture_ = Target;
        Target->MouseDown(E.Button, E.Shift, X, Y);
      } else if (E.Type == K::MouseUp) {
        Capture_ = nullptr;
        Target->MouseUp(E.Button, E.Shift, X, Y);
        // Moves during capture left the hot control stale, so it is recomputed from the release
        // position.
        UpdateHot(ControlAt(E.Position));
      } else {
        Target->MouseMove(E.Shift, X, Y);
      }
      break;
    }
    case K::FocusIn: SetActive(true); break;
    case K::FocusOut: SetActive(false); break;
    case K::CloseRequest: Close(); break;
    case K::Resize: SetBounds(Left(), Top(), E.Position.X, E.Position.Y); break;
    // Only marks the whole client area for presenting again; nothing is repainted.
    case K::Expose: Buffer_.FrontChanged(ClientRect()); break;
    case K::Command: break;
  }
}

}  // namespace platform
