#include "Platform/App/WindowCanvas.h"

#include <algorithm>
#include <cstring>

#include "Platform/App/Backend.h"
#include "Platform/App/Form.h"
#include "Platform/Core/PixelBands.h"

namespace platform {

void WindowCanvas::Resize(std::int32_t Width, std::int32_t Height) {
  Width = std::max(Width, 0);
  Height = std::max(Height, 0);
  if (Width == Width_ && Height == Height_) return;
  Pixels NewFront(static_cast<std::size_t>(Width) * Height, 0xFF000000);
  // Keep what fits, as a resized window keeps its pixels until repainted.
  const std::int32_t W = std::min(Width, Width_), H = std::min(Height, Height_);
  for (std::int32_t Y = 0; Y < H; ++Y)
    std::memcpy(&NewFront[static_cast<std::size_t>(Y) * Width], &Front_[static_cast<std::size_t>(Y) * Width_],
                static_cast<std::size_t>(W) * sizeof(TColor32));
  Front_ = std::move(NewFront);
  Screen_.assign(Front_.size(), 0xFF000000);
  ScreenCurrent_ = true;
  Width_ = Width;
  Height_ = Height;
  Dirty_.assign(1, TRect{0, 0, Width_, Height_});
}

PixelView WindowCanvas::View(Pixels& Buffer) {
  return PixelView{Buffer.empty() ? nullptr : Buffer.data(), Width_, Height_, Width_};
}

namespace {

std::int64_t AreaOf(const TRect& R) { return R.IsEmpty() ? 0 : std::int64_t{R.Width()} * R.Height(); }

// Pixels that merging A and B would present without need.
std::int64_t MergeWaste(const TRect& A, const TRect& B) {
  return AreaOf(UnionRect(A, B)) - AreaOf(A) - AreaOf(B) + AreaOf(IntersectRect(A, B));
}

}  // namespace

TRect WindowCanvas::PendingChanges() const {
  TRect All;
  for (const TRect& Part : Dirty_) All = UnionRect(All, Part);
  return All;
}

void WindowCanvas::FrontChanged(const TRect& Area) {
  TRect Part = IntersectRect(Area, TRect{0, 0, Width_, Height_});
  if (Part.IsEmpty()) return;
  // Parts that the new one overlaps or continues are merged with it when the
  // rectangle around both presents no pixel more than the two do.
  for (bool Merged = true; Merged;) {
    Merged = false;
    for (std::size_t I = 0; I < Dirty_.size(); ++I) {
      if (MergeWaste(Dirty_[I], Part) > 0) continue;
      Part = UnionRect(Part, Dirty_[I]);
      Dirty_.erase(Dirty_.begin() + static_cast<std::ptrdiff_t>(I));
      Merged = true;
      break;
    }
  }
  // Too many parts: the new one joins the part it wastes least with.
  while (Dirty_.size() >= MaxParts) {
    std::size_t Best = 0;
    std::int64_t Least = MergeWaste(Dirty_[0], Part);
    for (std::size_t I = 1; I < Dirty_.size(); ++I) {
      const std::int64_t Waste = MergeWaste(Dirty_[I], Part);
      if (Waste < Least) {
        Least = Waste;
        Best = I;
      }
    }
    Part = UnionRect(Part, Dirty_[Best]);
    Dirty_.erase(Dirty_.begin() + static_cast<std::ptrdiff_t>(Best));
  }
  Dirty_.push_back(Part);
}

void WindowCanvas::Present(Form& Window, Backend& Target) {
  if (Dirty_.empty()) return;
  Presenting_.swap(Dirty_);
  Dirty_.clear();
  // Composed where the backend shows it from, when it offers that;
  // otherwise in our own screen image, which then misses the frames composed
  // there since and is composed again whole.
  PixelView Out = Target.FrameBuffer(Width_, Height_);
  if (Out.Bits) {
    ScreenCurrent_ = false;
  } else {
    Out = Screen();
    if (!ScreenCurrent_) Presenting_.assign(1, TRect{0, 0, Width_, Height_});
    ScreenCurrent_ = true;
  }
  // Each part whole: the front buffer, then the controls above it, so that
  // parts that overlap compose the same pixels.
  for (const TRect& Area : Presenting_) {
    const std::size_t RowBytes = static_cast<std::size_t>(Area.Width()) * sizeof(TColor32);
    ForEachRowBand(Area.Height(), AreaOf(Area), [&](std::int32_t Begin, std::int32_t End) {
      for (std::int32_t Y = Area.Top + Begin; Y < Area.Top + End; ++Y)
        std::memcpy(Out.Row(Y) + Area.Left, &Front_[static_cast<std::size_t>(Y) * Width_ + Area.Left], RowBytes);
    });
    Window.RenderChildren(Out, TPoint{0, 0}, Area);
  }
  Target.Present(Out, Presenting_);
}

PixelView ControlCanvas::Pixels() {
  Form* Window = Owner_.OwnerForm();
  if (!Window) return PixelView{};
  PixelView Front = Window->WindowBuffer().Front();
  const TPoint O = Owner_.OriginInForm();
  if (O.X < 0 || O.Y < 0 || O.X >= Front.Width || O.Y >= Front.Height) return PixelView{};
  PixelView View;
  View.Bits = Front.Row(O.Y) + O.X;
  View.Width = std::min(Owner_.Width(), Front.Width - O.X);
  View.Height = std::min(Owner_.Height(), Front.Height - O.Y);
  View.Stride = Front.Stride;
  return View;
}

TRect ControlCanvas::ClipBox() const {
  const Form* Window = Owner_.OwnerForm();
  if (!Window) return TRect{};
  const TPoint O = Owner_.OriginInForm();
  const TRect InWindow{-O.X, -O.Y, Window->ClientWidth() - O.X, Window->ClientHeight() - O.Y};
  return IntersectRect(Owner_.PaintClip(), InWindow);
}

void ControlCanvas::ChangedAreas(const std::vector<TRect>& Areas) {
  for (const TRect& Area : Areas) Changed(Area);
}

void ControlCanvas::Changed(const TRect& Area) {
  Form* Window = Owner_.OwnerForm();
  if (!Window) return;
  const TPoint O = Owner_.OriginInForm();
  const TRect Cut = IntersectRect(Area, Owner_.ClientRect());
  Window->WindowBuffer().FrontChanged(TRect{Cut.Left + O.X, Cut.Top + O.Y, Cut.Right + O.X, Cut.Bottom + O.Y});
}

}  // namespace platform
