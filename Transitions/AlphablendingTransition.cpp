#include "Transitions/AlphablendingTransition.h"

#include <algorithm>
#include <cstring>

#include "CommonImplementations/Blend.h"
#include "Platform/Core/PixelBands.h"
#include "Transitions/Rounding.h"

void TTPAlphablendingMMX::InitTransition(TRect ARect, TBitmap32* Source, TBitmap32* Target,
                                         platform::PaintDevice& ACanvas) {
  TTransitionPlugin::InitTransition(ARect, Source, Target, ACanvas);
  WorkBitmap_.reset();
  if (!Source) return;
  WorkBitmap_ = std::make_unique<TBitmap32>();
  try {
    // Every step that composes in it overwrites it whole.
    WorkBitmap_->ResizeForOverwrite(Source->Width(), Source->Height());
  } catch (const EBitmapError&) {
    WorkBitmap_.reset();
  }
  Source->SetDrawMode(dmBlend);
  // Made opaque only when a step composes in the work bitmap: the blend onto
  // the canvas takes it as opaque as it reads it (one pass less over it).
  SourceOpaque_ = false;
}

void TTPAlphablendingMMX::ResetTransition() {
  TTransitionPlugin::ResetTransition();
  WorkBitmap_.reset();
}

std::uint32_t TTPAlphablendingMMX::SourceMasterAlpha(std::int32_t K, std::int32_t N) {
  return static_cast<std::uint32_t>(255 - RoundHalfEven(static_cast<double>(K) * 255 / N));
}

void TTPAlphablendingMMX::Step() {
  ++StepCount_;
  if (!WorkBitmap_ || !SourceBitmap_ || !TargetBitmap_ || !Canvas_) return;
  SourceBitmap_->SetMasterAlpha(SourceMasterAlpha(StepCount_, Steps()));
  if (BlendOntoCanvas()) return;
  if (!SourceOpaque_) {
    SourceBitmap_->MakeOpaque();
    SourceOpaque_ = true;
  }
  // The target with the source drawn over it, in one pass.
  WorkBitmap_->AssignBlended(*TargetBitmap_, *SourceBitmap_);
  WorkBitmap_->PaintToDevice(*Canvas_, Rect_.Left, Rect_.Top);
}

bool TTPAlphablendingMMX::BlendOntoCanvas() {
  const TBitmap32& Source = *SourceBitmap_;
  const TBitmap32& Target = *TargetBitmap_;
  if (Source.DrawMode() != dmBlend || Source.CombineMode() != cmBlend || Source.Empty() || Target.Empty()) return false;
  const platform::PixelView Out = Canvas_->Pixels();
  if (!Out.Bits) return false;
  // The frame has the target's size at Rect's corner; the source blends over
  // the part of it both cover, the target shows alone elsewhere.
  const TRect Frame{Rect_.Left, Rect_.Top, Rect_.Left + Target.Width(), Rect_.Top + Target.Height()};
  const TRect Area = IntersectRect(IntersectRect(Frame, TRect{0, 0, Out.Width, Out.Height}), Canvas_->ClipBox());
  if (Area.IsEmpty()) return true;
  const TRect Both =
      IntersectRect(TRect{Rect_.Left, Rect_.Top, Rect_.Left + Source.Width(), Rect_.Top + Source.Height()}, Frame);
  const std::uint32_t Alpha = Source.MasterAlpha();
  platform::ForEachRowBand(
      Area.Height(), std::int64_t{Area.Width()} * Area.Height(), [&](std::int32_t Begin, std::int32_t End) {
        const std::int32_t X0 = Rect_.Left;  // canvas X of the frame's first column
        for (std::int32_t Y = Area.Top + Begin; Y < Area.Top + End; ++Y) {
          const TColor32* T = Target.ScanLine(Y - Rect_.Top);
          TColor32* D = Out.Row(Y);
          const bool RowBlended = Y >= Both.Top && Y < Both.Bottom;
          const std::int32_t L = RowBlended ? std::clamp(Both.Left, Area.Left, Area.Right) : Area.Right;
          const std::int32_t R = RowBlended ? std::clamp(Both.Right, L, Area.Right) : Area.Right;
          if (L > Area.Left)
            std::memcpy(D + Area.Left, T + (Area.Left - X0),
                        static_cast<std::size_t>(L - Area.Left) * sizeof(TColor32));
          if (R > L) FadeLineTo(Source.ScanLine(Y - Rect_.Top) + (L - X0), T + (L - X0), D + L, R - L, Alpha);
          if (Area.Right > R)
            std::memcpy(D + R, T + (R - X0), static_cast<std::size_t>(Area.Right - R) * sizeof(TColor32));
        }
      });
  Canvas_->Changed(Area);
  return true;
}
