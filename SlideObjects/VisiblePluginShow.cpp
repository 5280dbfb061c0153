// Generic drawing of visible slide objects: the cache and the paint paths
// that previews and the authoring side use.
#include <exception>

#include "CommonImplementations/Bitmap32.h"
#include "CommonImplementations/BitmapCanvas.h"
#include "Platform/Canvas/Canvas.h"
#include "SlideObjects/VisiblePlugin.h"

TDavazozavVisiblePlugin::TDavazozavVisiblePlugin() = default;

TDavazozavVisiblePlugin::~TDavazozavVisiblePlugin() = default;

// The cache goes too, so the next Draw paints and caches the object again.
void TDavazozavVisiblePlugin::ReleaseResources() {
  TDavazozavPlugin::ReleaseResources();
  FreeCache();
}

void TDavazozavVisiblePlugin::FreeCache() { Cache.reset(); }

// Gives this object its own copy of the source's bitmap, making a bitmap when it has none; a
// source without a cache leaves this one without one, and assigning from itself changes nothing.
void TDavazozavVisiblePlugin::AssignCache(const TDavazozavVisiblePlugin& Source) {
  if (&Source == this) return;
  if (!Source.Cache) {
    FreeCache();
    return;
  }
  if (!Cache) Cache = std::make_unique<TBitmap32>();
  Cache->Assign(Source.Cache.get());
}

void TDavazozavVisiblePlugin::PrepareCache(const TRect& ObjectRect, const TRect& StageRect, bool Force) {
  (void)StageRect;
  // A cache whose size no longer matches ObjectRect is rebuilt: a 100x50 cache for a 100x60 rect
  // is freed and painted again.
  if (Cache && (Cache->Width() != ObjectRect.Width() || Cache->Height() != ObjectRect.Height() || Force)) FreeCache();
  if (Cache) return;
  try {
    auto Bitmap = std::make_unique<TBitmap32>();
    Bitmap->Resize(ObjectRect.Width(), ObjectRect.Height());
    if (auto Canvas = CanvasOnBitmap(*Bitmap)) {
      // Painted at the bitmap's origin, with an empty stage rect.
      Paint(*Canvas, TRect{0, 0, ObjectRect.Width(), ObjectRect.Height()}, TRect{});
    }
    // The cache stands for a bitmap without alpha: what it shows is opaque.
    Bitmap->MakeOpaque();
    // Set only after painting succeeded, so a failure never leaves a partly drawn cache.
    Cache = std::move(Bitmap);
  } catch (const std::exception&) {
    // Without a cache the object is painted directly.
    Cache.reset();
  }
}

// Draws nothing at this level.
void TDavazozavVisiblePlugin::Paint(platform::Canvas& Canvas, const TRect& ObjectRect, const TRect& StageRect) {
  (void)Canvas;
  (void)ObjectRect;
  (void)StageRect;
}

void TDavazozavVisiblePlugin::PaintCached(platform::Canvas& Canvas, const TRect& ObjectRect, const TRect& StageRect) {
  (void)StageRect;
  // A missing or empty cache copies nothing.
  if (!Cache || Cache->Empty()) return;
  // The cache goes at the rect's top-left at the cache's own size.
  Canvas.CopyPixels(ObjectRect.Left, ObjectRect.Top, Cache->Bits(), Cache->Width(), Cache->Height());
}

// With a cache the object is copied from it; when PrepareCache could not make one, it is painted
// directly into Canvas.
void TDavazozavVisiblePlugin::Draw(platform::Canvas& Canvas, const TRect& StageRect) {
  const TRect ObjectRect = PixelRect(StageRect);
  PrepareCache(ObjectRect, StageRect, false);
  if (Cache) PaintCached(Canvas, ObjectRect, StageRect);
  else Paint(Canvas, ObjectRect, StageRect);
}
