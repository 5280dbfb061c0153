// Renders one picture file the way the player decodes it, into a PNG, so it
// can be looked at and compared with another renderer's output.
//
// Usage: lmo-render-picture INPUT OUTPUT.png [WIDTH HEIGHT] [--compare REFERENCE.png]
// A metafile is drawn onto white at WIDTH x HEIGHT (default: its natural
// size); a raster picture is written 1:1 over black (the stage starts black).
// With --compare the tool prints, for both pictures, the box of the pixels
// that are not background, and their mean difference per channel after the
// reference is scaled to the same size; OUTPUT.pair.png shows both side by side.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <stdexcept>
#include <vector>
#include <string>

#include "Platform/Pictures/Picture.h"

namespace {

struct SurfaceFree {
  void operator()(cairo_surface_t* S) const { cairo_surface_destroy(S); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceFree>;

SurfacePtr Render(const platform::Picture& Pic, int W, int H) {
  SurfacePtr S(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H));
  cairo_t* Cr = cairo_create(S.get());
  if (const platform::RasterImage* R = Pic.Raster()) {
    cairo_set_source_rgb(Cr, 0, 0, 0);
    cairo_paint(Cr);
    SurfacePtr Img(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, R->Width, R->Height));
    cairo_surface_flush(Img.get());
    auto* D = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(Img.get()));
    const int Stride = cairo_image_surface_get_stride(Img.get()) / 4;
    for (int Y = 0; Y < R->Height; ++Y)
      for (int X = 0; X < R->Width; ++X) {
        const std::uint32_t P = R->At(X, Y), A = P >> 24;
        auto Pre = [A](std::uint32_t C) { return (C * A + 127) / 255; };
        D[Y * Stride + X] = (A << 24) | (Pre((P >> 16) & 0xFF) << 16) | (Pre((P >> 8) & 0xFF) << 8) | Pre(P & 0xFF);
      }
    cairo_surface_mark_dirty(Img.get());
    cairo_scale(Cr, double(W) / R->Width, double(H) / R->Height);
    cairo_set_source_surface(Cr, Img.get(), 0, 0);
    cairo_paint(Cr);
  } else {
    cairo_set_source_rgb(Cr, 1, 1, 1);
    cairo_paint(Cr);
    Pic.Render(Cr, 0, 0, W, H);
  }
  cairo_destroy(Cr);
  cairo_surface_flush(S.get());
  return S;
}

std::uint32_t Pixel(cairo_surface_t* S, int X, int Y) {
  auto* D = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(S));
  return D[Y * (cairo_image_surface_get_stride(S) / 4) + X];
}

// The box of pixels that differ clearly from the top-left pixel's colour.
void PrintInk(const char* Name, cairo_surface_t* S) {
  const int W = cairo_image_surface_get_width(S), H = cairo_image_surface_get_height(S);
  const std::uint32_t Bg = Pixel(S, 0, 0);
  int L = W, T = H, R = -1, B = -1;
  for (int Y = 0; Y < H; ++Y)
    for (int X = 0; X < W; ++X) {
      const std::uint32_t P = Pixel(S, X, Y);
      int D = 0;
      for (int Sh = 0; Sh < 24; Sh += 8) D += std::abs(int((P >> Sh) & 0xFF) - int((Bg >> Sh) & 0xFF));
      if (D > 96) L = std::min(L, X), T = std::min(T, Y), R = std::max(R, X), B = std::max(B, Y);
    }
  if (R < 0) std::printf("%s: %dx%d, nothing drawn\n", Name, W, H);
  else std::printf("%s: %dx%d, drawn box x %d..%d y %d..%d (%dx%d)\n", Name, W, H, L, R, T, B, R - L + 1, B - T + 1);
}

}  // namespace

int main(int Argc, char** Argv) {
  std::string Reference;
  std::vector<std::string> Args;
  for (int I = 1; I < Argc; ++I) {
    std::string A = Argv[I];
    if (A == "--compare" && I + 1 < Argc) Reference = Argv[++I];
    else Args.push_back(A);
  }
  if (Args.size() != 2 && Args.size() != 4) {
    std::fprintf(stderr, "usage: lmo-render-picture INPUT OUTPUT.png [WIDTH HEIGHT] [--compare REFERENCE.png]\n");
    return 2;
  }
  try {
    auto Pic = platform::LoadPictureFile(Args[0]);
    int W = Pic->Width(), H = Pic->Height();
    if (Args.size() == 4) W = std::atoi(Args[2].c_str()), H = std::atoi(Args[3].c_str());
    if (W <= 0 || H <= 0 || W > 16384 || H > 16384) throw std::runtime_error("bad size");
    SurfacePtr Out = Render(*Pic, W, H);
    if (cairo_surface_write_to_png(Out.get(), Args[1].c_str()) != CAIRO_STATUS_SUCCESS)
      throw std::runtime_error("cannot write " + Args[1]);
    std::printf("%s: natural size %dx%d\n", Args[0].c_str(), Pic->Width(), Pic->Height());
    PrintInk("ours", Out.get());
    if (!Reference.empty()) {
      SurfacePtr Ref(cairo_image_surface_create_from_png(Reference.c_str()));
      if (cairo_surface_status(Ref.get()) != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cannot read " + Reference);
      SurfacePtr Scaled(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H));
      cairo_t* Cr = cairo_create(Scaled.get());
      cairo_set_source_rgb(Cr, 1, 1, 1);
      cairo_paint(Cr);
      cairo_scale(Cr, double(W) / cairo_image_surface_get_width(Ref.get()),
                  double(H) / cairo_image_surface_get_height(Ref.get()));
      cairo_set_source_surface(Cr, Ref.get(), 0, 0);
      cairo_paint(Cr);
      cairo_destroy(Cr);
      cairo_surface_flush(Scaled.get());
      PrintInk("reference", Scaled.get());
      double Sum = 0;
      for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X) {
          const std::uint32_t A = Pixel(Out.get(), X, Y), B = Pixel(Scaled.get(), X, Y);
          for (int Sh = 0; Sh < 24; Sh += 8) Sum += std::abs(int((A >> Sh) & 0xFF) - int((B >> Sh) & 0xFF));
        }
      std::printf("mean difference per channel: %.2f\n", Sum / (3.0 * W * H));
      // Ours on the left, the reference on the right, beside OUTPUT.
      SurfacePtr Pair(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2 * W + 8, H));
      cairo_t* P = cairo_create(Pair.get());
      cairo_set_source_rgb(P, 1, 0, 1);
      cairo_paint(P);
      cairo_set_source_surface(P, Out.get(), 0, 0);
      cairo_paint(P);
      cairo_set_source_surface(P, Scaled.get(), W + 8, 0);
      cairo_paint(P);
      cairo_destroy(P);
      const std::string PairName = Args[1].substr(0, Args[1].size() - 4) + ".pair.png";
      cairo_surface_write_to_png(Pair.get(), PairName.c_str());
    }
  } catch (const std::exception& E) {
    std::fprintf(stderr, "%s: %s\n", Args[0].c_str(), E.what());
    return 1;
  }
  return 0;
}
