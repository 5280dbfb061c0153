#pragma once
// A metafile as a picture: its bytes kept and played again, as vectors, each
// time it is drawn. WMF and EMF differ only in the layout read from their
// header and in the player that draws their records.
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "Platform/Pictures/Picture.h"

namespace platform::metafile {

template <class Layout>
class MetafilePicture final : public Picture {
public:
  // Plays Bytes into the rectangle (X, Y, W, H) of Target; PixelScale is
  // target pixels per picture pixel (the geometric mean of both directions).
  using PlayFunction = void (*)(std::span<const std::uint8_t> Bytes, const Layout& L, cairo_t* Target, double X,
                                double Y, double W, double H, double PixelScale);

  MetafilePicture(std::vector<std::uint8_t> Bytes, Layout L, std::int32_t Width, std::int32_t Height, PlayFunction Play)
      : Bytes_(std::move(Bytes)), Layout_(std::move(L)), Width_(Width), Height_(Height), Play_(Play) {}
  std::int32_t Width() const override { return Width_; }
  std::int32_t Height() const override { return Height_; }
  void Render(cairo_t* Target, double X, double Y, double W, double H) const override {
    if (!(W > 0) || !(H > 0)) return;
    Play_(Bytes_, Layout_, Target, X, Y, W, H, std::sqrt((W / Width_) * (H / Height_)));
  }

private:
  std::vector<std::uint8_t> Bytes_;
  Layout Layout_;
  std::int32_t Width_, Height_;
  PlayFunction Play_;
};

}  // namespace platform::metafile
