// The picture object at run time: decoding, the transition run and the
// drawing into the surface's buffer.
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "CommonImplementations/Bitmap32.h"
#include "CommonImplementations/BitmapCanvas.h"
#include "CommonImplementations/Color32.h"
#include "Platform/Canvas/Canvas.h"
#include "Platform/Canvas/Stretch.h"
#include "Platform/Core/WorkAhead.h"
#include "SlideObjects/PVPPicture.h"
#include "SlideObjects/PlayerWindow.h"
#include "Tools/MediaFiles.h"
#include "Transitions/TransitionPlugin.h"

namespace {

TRect Moved(const TRect& R, std::int32_t Dx, std::int32_t Dy) {
  return TRect{R.Left + Dx, R.Top + Dy, R.Right + Dx, R.Bottom + Dy};
}

// The decoder may reduce a picture to the size it is drawn at, no further.
platform::DecodeHints HintsFor(const TRect& DrawnRect) {
  if (DrawnRect.IsEmpty()) return {};
  return platform::DecodeHints{DrawnRect.Width(), DrawnRect.Height()};
}

// A working bitmap for a transition rectangle: refused (no picture shown)
// when it would hold more pixels than any picture may, as a placement far
// outside the stage would ask for.
bool FitsWorkingBitmap(const TRect& R) {
  return !R.IsEmpty() && R.Width() <= platform::MaxPictureSide && R.Height() <= platform::MaxPictureSide &&
         std::int64_t{R.Width()} * R.Height() <= platform::MaxPicturePixels;
}

// Draws Picture stretched (bilinear, opaque copy) into DstRect of Target, as
// a bitmap converted from the picture would be drawn. An opaque raster
// picture already holds exactly those pixels, so it is sampled in place
// instead of being copied into a conversion bitmap first.
void DrawRasterStretched(const platform::Picture& Picture, TBitmap32& Target, const TRect& DstRect) {
  const platform::RasterImage* Image = Picture.Raster();
  if (Image && !Image->HasAlpha && Image->Width > 0 && Image->Height > 0) {
    if (Target.Empty() || DstRect.IsEmpty()) return;
    const TRect Clip = IntersectRect(DstRect, Target.ClipRect());
    if (Clip.IsEmpty()) return;
    const platform::SourcePixels Source{Image->Pixels.data(), Image->Width, Image->Height, Image->Width};
    const platform::StretchGeometry Geometry{TRect{0, 0, Image->Width, Image->Height}, DstRect, Clip,
                                             platform::EdgeMode::Clamp};
    platform::StretchBilinearInto(Source, Geometry, Target.View());
    Target.Changed(Clip);
    return;
  }
  const std::unique_ptr<TBitmap32> Converted = BitmapFromPicture(Picture);
  SetResamplerKind(*Converted, 2);
  Converted->DrawOnto(&Target, DstRect);
}

// Draws a picture into DstRect of the stage's buffer as a bitmap converted
// from it would be drawn: over black, every pixel opaque. A metafile is
// rendered at the size it is drawn (sharp, and never at a natural size that
// may be far larger than the stage), and only the part on the stage.
void DrawPictureOnStage(const platform::Picture& Picture, TBitmap32& Buffer, const TRect& DstRect) {
  if (Picture.Raster()) {
    DrawRasterStretched(Picture, Buffer, DstRect);
    return;
  }
  const TRect Visible = IntersectRect(DstRect, Buffer.ClipRect());
  if (Visible.IsEmpty()) return;
  TBitmap32 Rendered;
  Rendered.Resize(Visible.Width(), Visible.Height());
  if (auto Canvas = CanvasOnBitmap(Rendered)) Canvas->StretchDraw(Moved(DstRect, -Visible.Left, -Visible.Top), Picture);
  Rendered.MakeOpaque();
  Rendered.DrawOnto(&Buffer, Visible.Left, Visible.Top);
}

// A decode that fails in any way is "no picture", never an error.
std::shared_ptr<const platform::Picture> DecodeOrNothing(const std::string& Path, const platform::DecodeHints& Hints) {
  try {
    return platform::LoadPictureFile(Path, Hints);
  } catch (const std::exception&) {
    // An unknown extension, a damaged file or one too large: no picture.
    return nullptr;
  }
}

// What a picture prepared ahead hands to its step: the finished target
// bitmap of its transition, or the picture as it is drawn onto the stage
// without one (only its visible part; none when no part is visible).
// Decoded is false when the file gave no picture.
struct PreparedPicture final : platform::Prepared {
  std::unique_ptr<TBitmap32> Target;
  bool Decoded = false;
};

}  // namespace

// Everything Step's outcome depends on besides the stage's content, as plain
// values (so that another thread may do the work): the resolved file, the
// decoding hints and, for a transition, the target bitmap's geometry.
struct TPVPPicture::Preparation {
  std::string Path;
  platform::DecodeHints Hints;
  bool Transition = false;
  // The target bitmap of a transition: its size, the picture's rectangle in
  // it, and the fill under the picture (else white under a metafile).
  // Without a transition: the part of the stage the picture covers (at
  // Left, Top), and the picture's rectangle relative to that part.
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  TRect PictureRect;
  bool Fill = false;
  TColor32 FillColor = 0;

  std::string Key() const {
    std::string K = Path;
    for (std::int64_t V :
         {std::int64_t{Hints.DrawWidth}, std::int64_t{Hints.DrawHeight}, std::int64_t{Transition}, std::int64_t{Left},
          std::int64_t{Top}, std::int64_t{Width}, std::int64_t{Height}, std::int64_t{PictureRect.Left},
          std::int64_t{PictureRect.Top}, std::int64_t{PictureRect.Right}, std::int64_t{PictureRect.Bottom},
          std::int64_t{Fill}, std::int64_t{FillColor}}) {
      K.push_back('\0');
      K += std::to_string(V);
    }
    return K;
  }

  // The transition's target: the fill (or white under a metafile), the
  // picture stretched into PictureRect.
  std::unique_ptr<TBitmap32> BuildTarget(const platform::Picture& Picture) const {
    auto Target = std::make_unique<TBitmap32>();
    Target->Resize(Width, Height);
    const bool Vector = Picture.Raster() == nullptr;
    if (Fill) {
      Target->FillArea(0, 0, Target->Width(), Target->Height(), FillColor);
    } else if (Vector) {
      Target->FillArea(0, 0, Target->Width(), Target->Height(), 0xFFFFFFFFu);
    }
    if (Vector) {
      if (auto Canvas = CanvasOnBitmap(*Target)) Canvas->StretchDraw(PictureRect, Picture);
    } else {
      DrawRasterStretched(Picture, *Target, PictureRect);
    }
    return Target;
  }

  // Without a transition: the stage's part at Left, Top as the picture
  // drawn onto the stage leaves it; null when no part of it is visible.
  std::unique_ptr<TBitmap32> BuildOnStage(const platform::Picture& Picture) const {
    if (Width <= 0 || Height <= 0) return nullptr;
    auto Part = std::make_unique<TBitmap32>();
    Part->Resize(Width, Height);
    DrawPictureOnStage(Picture, *Part, PictureRect);
    return Part;
  }
};

std::optional<TPVPPicture::Preparation> TPVPPicture::PreparationFor(const TRect& Stage, bool WithFile) const {
  const TRect R = RelativeToRect(Placement, Stage);
  Preparation P;
  if (WithFile) {
    P.Path = ResolveMediaFile(FileName);
    if (!FileExistsNotFolder(P.Path)) return std::nullopt;
  }
  P.Hints = HintsFor(R);
  if (Transition()) {
    // A filled picture transitions the whole stage with the picture at its
    // placement inside; otherwise the transition covers the picture alone.
    const TRect TR = FillBackground ? RelativeToRect(BackgroundPlacement(), Stage) : R;
    if (!FitsWorkingBitmap(TR)) return std::nullopt;
    P.Transition = true;
    P.Width = TR.Width();
    P.Height = TR.Height();
    P.Fill = FillBackground;
    P.FillColor = FillBackground ? ToColor32(FillColor) : 0;
    P.PictureRect = FillBackground ? Moved(R, -TR.Left, -TR.Top) : TRect{0, 0, P.Width, P.Height};
  } else {
    const TRect Visible = IntersectRect(R, Stage);
    if (!Visible.IsEmpty()) {
      P.Left = Visible.Left;
      P.Top = Visible.Top;
      P.Width = Visible.Width();
      P.Height = Visible.Height();
      P.PictureRect = Moved(R, -Visible.Left, -Visible.Top);
    }
  }
  return P;
}

std::optional<platform::WorkAhead::Job> TPVPPicture::AheadJob(const TRect& Stage) const {
  std::optional<Preparation> P = PreparationFor(Stage);
  if (!P) return std::nullopt;
  platform::WorkAhead::Job Job;
  Job.Key = P->Key();
  Job.File = P->Path;
  // The result holds its own pixels: the transition's target, or the part
  // of the stage the picture covers.
  Job.Bytes = std::uint64_t(P->Width) * std::uint64_t(P->Height) * 4;
  Job.Work = [Work = std::move(*P)]() -> std::unique_ptr<platform::Prepared> {
    auto Result = std::make_unique<PreparedPicture>();
    const std::shared_ptr<const platform::Picture> Decoded = DecodeOrNothing(Work.Path, Work.Hints);
    if (!Decoded) return Result;
    Result->Decoded = true;
    Result->Target = Work.Transition ? Work.BuildTarget(*Decoded) : Work.BuildOnStage(*Decoded);
    return Result;
  };
  return Job;
}

const TTransitionPluginClass* TPVPPicture::Transition() const {
  return PluginClassAs<TTransitionPluginClass>(TransitionClass);
}

void TPVPPicture::ReleaseResources() {
  TDavazozavVisiblePlugin::ReleaseResources();
  FreePicture();
}

void TPVPPicture::FreePicture() { Picture.reset(); }

std::vector<std::string> TPVPPicture::UsedProgramFilenames() const {
  if (const TTransitionPluginClass* T = Transition()) return T->UsedFilenames();
  return {};
}

void TPVPPicture::LoadPicture(bool Force, const platform::DecodeHints& Hints) {
  if (Picture && !Force) return;
  FreePicture();
  const std::string Path = ResolveMediaFile(FileName);
  if (!FileExistsNotFolder(Path)) return;
  Picture = DecodeOrNothing(Path, Hints);
}

void TPVPPicture::Step() {
  if (!PlayerForm || State == 2) return;
  PlayerSurface& Box = PlayerForm->PaintBox();
  const TRect Stage = Box.GetClientRect();
  const TRect R = RelativeToRect(Placement, Stage);
  // The file is decoded again at the next start, also when drawing raised:
  // a picture is never kept past this step.
  struct ReleasePicture {
    TPVPPicture& Object;
    ~ReleasePicture() { Object.FreePicture(); }
  } Releasing{*this};

  // What was prepared ahead for exactly this work (same file, unchanged on
  // disk, same sizes) is taken; otherwise the picture is decoded now.
  std::unique_ptr<TBitmap32> Ready;
  bool ReadyDecoded = false;
  std::exception_ptr Failed;
  std::optional<Preparation> Prepared;
  platform::WorkAhead* Ahead = Picture ? nullptr : PlayerForm->DecodeAhead();
  if (Ahead && !Ahead->Empty()) {
    // The file is resolved once, for the lookup and for decoding here alike
    // (as LoadPicture would: a missing file gives no picture).
    Prepared = PreparationFor(Stage);
    if (Prepared) {
      if (std::optional<platform::WorkAhead::Outcome> Outcome = Ahead->Take(Prepared->Key())) {
        Failed = Outcome->Error;
        if (auto* Result = dynamic_cast<PreparedPicture*>(Outcome->Result.get())) {
          ReadyDecoded = Result->Decoded;
          Ready = std::move(Result->Target);
        }
      } else {
        Picture = DecodeOrNothing(Prepared->Path, Prepared->Hints);
      }
    }
  } else {
    LoadPicture(false, HintsFor(R));
  }

  if (const TTransitionPluginClass* Class = Transition()) {
    if (Picture || Ready || Failed) RunTransition(*Class, Box, Stage, R, std::move(Ready), Failed);
  } else {
    TBitmap32& Buffer = Box.Buffer();
    if (FillBackground) Buffer.FillArea(0, 0, Box.ClientWidth(), Box.ClientHeight(), ToColor32(FillColor));
    // Prepared for the whole stage: when the buffer draws only a part of it
    // now, the picture is decoded and drawn here instead.
    if (ReadyDecoded && IntersectRect(R, Buffer.ClipRect()) != IntersectRect(R, Stage))
      Picture = DecodeOrNothing(Prepared->Path, Prepared->Hints);
    if (Failed) std::rethrow_exception(Failed);
    if (Picture) {
      DrawPictureOnStage(*Picture, Buffer, R);
      PlayerForm->InvalidateAll();
    } else if (ReadyDecoded) {
      if (Ready) Ready->DrawOnto(&Buffer, Prepared->Left, Prepared->Top);
      PlayerForm->InvalidateAll();
    }
  }
  State = 2;
}

void TPVPPicture::RunTransition(const TTransitionPluginClass& Class, PlayerSurface& Box, const TRect& Stage,
                                const TRect& R, std::unique_ptr<TBitmap32> Ready, std::exception_ptr Failed) {
  // A filled picture transitions the whole stage with the picture at its
  // placement inside; otherwise the transition covers the picture alone.
  const TRect TR = FillBackground ? RelativeToRect(BackgroundPlacement(), Stage) : R;
  if (!FitsWorkingBitmap(TR)) return;

  const std::unique_ptr<TTransitionPlugin> Effect = CreatePluginAs<TTransitionPlugin>(&Class);
  if (!Effect) return;

  // Building the target raised where it was prepared ahead: raised here, as
  // it would have been had it been built now.
  if (Failed) std::rethrow_exception(Failed);
  std::unique_ptr<TBitmap32> Built = std::move(Ready);
  if (!Built) {
    const std::optional<Preparation> P = PreparationFor(Stage, false);
    if (!P || !P->Transition) return;
    Built = P->BuildTarget(*Picture);
  }
  TBitmap32& Target = *Built;
  // The decoded picture is no longer needed: let it go before the source
  // copy of the stage is made, so the two are never held at once.
  FreePicture();

  TBitmap32& Buffer = Box.Buffer();
  std::unique_ptr<TBitmap32> Source;
  if (Class.NeedsSourceBitmap()) {
    Source = std::make_unique<TBitmap32>();
    // What the stage shows under TR; the part of TR beyond the stage (a
    // placement may reach outside) stays black.
    const TRect OnStage = IntersectRect(TR, Buffer.FullRect());
    // Cleared only when the stage's pixels do not replace it all.
    if (OnStage == TR && Buffer.DrawMode() == dmOpaque) Source->ResizeForOverwrite(Target.Width(), Target.Height());
    else Source->Resize(Target.Width(), Target.Height());
    if (!OnStage.IsEmpty()) Source->DrawFrom(Moved(OnStage, -TR.Left, -TR.Top), OnStage, &Buffer);
  }

  Effect->InitTransition(TR, Source.get(), &Target, Box.WindowCanvas());
  Effect->Execute();
  Source.reset();
  // The frames went straight onto the window; the buffer gets the final
  // picture so that later repaints show it.
  Target.DrawOnto(&Buffer, TR.Left, TR.Top);
}

void TPVPPicture::Paint(platform::Canvas& Canvas, const TRect& ObjectRect, const TRect& StageRect) {
  LoadPicture(false, HintsFor(ObjectRect));
  if (!StageRect.IsEmpty() && FillBackground) {
    Canvas.Brush.Style = platform::BrushStyle::Solid;
    Canvas.Brush.Color = FillColor;
    Canvas.FillRect(StageRect);
  }
  if (Picture) Canvas.StretchDraw(ObjectRect, *Picture);
}

void TPVPPicture::PaintCached(platform::Canvas& Canvas, const TRect& ObjectRect, const TRect& StageRect) {
  if (FillBackground) {
    Canvas.Brush.Style = platform::BrushStyle::Solid;
    Canvas.Brush.Color = FillColor;
    Canvas.FillRect(RelativeToRect(BackgroundPlacement(), StageRect));
  }
  TDavazozavVisiblePlugin::PaintCached(Canvas, ObjectRect, StageRect);
}
