// The text object at run time: drawing with effects, scaling with the stage,
// and driving a text animation.
#include <algorithm>
#include <cstdlib>

#include "CommonImplementations/Bitmap32.h"
#include "CommonImplementations/BitmapCanvas.h"
#include "Platform/Canvas/Canvas.h"
#include "SlideObjects/EffectText.h"
#include "SlideObjects/PVPText.h"
#include "SlideObjects/PlayerWindow.h"
#include "Transitions/Rounding.h"

namespace {

// The stage size the stored font sizes are meant for.
constexpr TRect ReferenceStage{0, 0, 800, 600};

// A new instance of Class when it is a text animation class; none otherwise.
std::unique_ptr<TextAnimationInstance> CreateTextAnimation(TPluginClassRef Class) {
  if (!dynamic_cast<const TextAnimationClassOperations*>(Class)) return nullptr;
  std::unique_ptr<TPlugin> Object = Class->Create();
  auto* Animation = dynamic_cast<TextAnimationInstance*>(Object.get());
  if (!Animation) return nullptr;
  // Ownership passes from Object to the returned pointer only after the cast has succeeded;
  // otherwise Object frees the created plugin on return.
  Object.release();
  return std::unique_ptr<TextAnimationInstance>(Animation);
}

}  // namespace

const TFont& TPVPText::DrawingFont() const {
  if (Font) return *Font;
  // Built once, on first use, and shared by every text object whose payload held no font; the
  // returned reference stays valid for the rest of the program.
  static const std::unique_ptr<TFont> Default = DefaultTextFont();
  return *Default;
}

const TextAnimationClassOperations* TPVPText::AnimationOperations() const {
  return dynamic_cast<const TextAnimationClassOperations*>(AnimationClass);
}

void TPVPText::AssignTextAnimation(const TPVPText& Source) {
  // Assigning an object to itself keeps its current animation instead of replacing it with a
  // fresh, unstarted one.
  if (&Source == this) return;
  const auto* Running = dynamic_cast<const TPlugin*>(Source.TextAnimation.get());
  // Only the class is taken from Source's animation: the copy starts from the beginning, and a
  // Source without an animation clears this one.
  TextAnimation = Running ? CreateTextAnimation(Running->ClassType()) : nullptr;
}

std::vector<std::string> TPVPText::UsedProgramFilenames() const {
  if (const TextAnimationClassOperations* Operations = AnimationOperations()) return Operations->UsedFilenames();
  return {};
}

std::uint16_t TPVPText::TextFormat() const {
  std::uint16_t Format = platform::DrawTextWordBreak | platform::DrawTextNoPrefix;
  if (Alignment == 1) Format |= platform::DrawTextRight;
  else if (Alignment == 2) Format |= platform::DrawTextCenter;
  return Format;
}

TRect TPVPText::TextRect(const TRect& StageRect) const { return RelativeToRect(Placement, StageRect); }

std::unique_ptr<TFont> TPVPText::ScaledFont(const TFont& AFont, const TRect& Area) const {
  auto Scaled = std::make_unique<TFont>(AFont);
  // The larger ratio wins. For example, a 1024 x 600 area gives 1.28 and 1.0, so a height of 24
  // becomes 30.72 and rounds to 31. A 1200 x 900 area gives 1.5, so 25 becomes 37.5 and rounds to
  // 38, while 23 becomes 34.5 and rounds to 34.
  const double Factor = std::max(Area.Width() / 800.0, Area.Height() / 600.0);
  Scaled->SetHeight(static_cast<std::int32_t>(RoundHalfEven(AFont.Height() * Factor)));
  return Scaled;
}

void TPVPText::Start(PlayerWindow* Form) {
  TDavazozavVisiblePlugin::Start(Form);
  if (!AnimationClass) return;
  // Any instance left from an earlier start is freed before a new one is made.
  TextAnimation.reset();
  // A class of another family named in the file gives no animation: the
  // text then appears at once.
  TextAnimation = CreateTextAnimation(AnimationClass);
  if (TextAnimation) TextAnimation->Start(this, Form);
}

void TPVPText::Stop() {
  TextAnimation.reset();
  TDavazozavVisiblePlugin::Stop();
}

void TPVPText::Step() {
  // State 2 means done, so after the one direct draw, or once the animation has finished, further
  // steps do nothing.
  if (!PlayerForm || State == 2) return;
  if (TextAnimation) {
    TextAnimation->Animate(PlayerForm);
    State = TextAnimation->Finished() ? 2 : 1;
    return;
  }
  PlayerSurface& Box = PlayerForm->PaintBox();
  const TRect Stage = Box.GetClientRect();
  // The text is drawn once into the back buffer over the whole stage; even when no canvas can be
  // made, the object is still marked done.
  if (platform::Canvas* Canvas = Box.BufferCanvas()) Paint(*Canvas, Stage, Stage);
  State = 2;
  PlayerForm->InvalidateAll();
}

void TPVPText::Paint(platform::Canvas& Canvas, const TRect& ObjectRect, const TRect& StageRect) {
  (void)ObjectRect;
  TRect R = TextRect(StageRect);
  // The text box moves up by 2 pixels and keeps its height.
  R.Top -= 2;
  R.Bottom -= 2;
  const std::unique_ptr<TFont> F = ScaledFont(DrawingFont(), StageRect);
  DrawEffectTextIn(Canvas, *F, R, EffectColor2, EffectColor, EffectStyle, TextFormat(), Text, -1);
}

void TPVPText::FitPlacementToText() {
  // Left-aligned text is given room up to the stage's right edge, and right-aligned text room from
  // its left edge, so that the measurement is not cut short; centred text keeps its width.
  if (Alignment == 0) Placement.Right = 1.0;
  else if (Alignment == 1) Placement.Left = 0.0;

  TRect R = TextRect(ReferenceStage);
  TBitmap32 Scratch;
  // The 1 x 1 bitmap only supplies a canvas; with DrawTextCalcRect, R receives the extent of the
  // text instead of the text being drawn.
  Scratch.Resize(1, 1);
  const std::unique_ptr<platform::Canvas> Canvas = CanvasOnBitmap(Scratch);
  if (!Canvas) return;
  const std::unique_ptr<TFont> F = ScaledFont(DrawingFont(), ReferenceStage);
  DrawEffectText(*Canvas, *F, R, EffectColor2, EffectColor, EffectStyle, TextFormat() | platform::DrawTextCalcRect,
                 Text, -1);

  // For example, a measured Right of 500 becomes 540, or 0.675 of the stage width. When Right
  // passes 800, one more line height is added for the wrap a narrower box would cause, and 6
  // pixels are always added below.
  R.Right += 40;
  if (R.Right > ReferenceStage.Right) R.Bottom += std::abs(F->Height());
  R.Bottom += 6;
  const TRelRect Measured = RectToRelative(R, ReferenceStage);
  // Clamped so that the placement never reaches past the stage.
  Placement.Right = std::min(Measured.Right, 1.0);
  Placement.Bottom = std::min(Measured.Bottom, 1.0);
}
