// Writes the program's icon: a projection screen on its stand showing a
// picture (a sun over hills) with the "play" sign, as a scalable SVG and as
// PNGs of the usual sizes, in the layout of an icon theme:
//   OUT/scalable/apps/NAME.svg, OUT/SIZExSIZE/apps/NAME.png
// The shapes are drawn for every size from the same description, so the small
// sizes stay crisp.
//
// Usage: make-icon OUTDIR NAME

#include <cairo-svg.h>
#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>

namespace {

struct SurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextFree {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};

void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  const double pi = std::numbers::pi;
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -pi / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, pi / 2);
  cairo_arc(cr, x + r, y + h - r, r, pi / 2, pi);
  cairo_arc(cr, x + r, y + r, r, pi, 1.5 * pi);
  cairo_close_path(cr);
}

// The icon on a 256 x 256 design grid; the caller scales.
void DrawIcon(cairo_t* cr) {
  // The stand.
  cairo_set_source_rgb(cr, 0.20, 0.22, 0.27);
  cairo_set_line_width(cr, 12);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, 128, 196);
  cairo_line_to(cr, 128, 236);
  cairo_move_to(cr, 128, 212);
  cairo_line_to(cr, 84, 244);
  cairo_move_to(cr, 128, 212);
  cairo_line_to(cr, 172, 244);
  cairo_stroke(cr);

  // The screen's frame and its picture.
  RoundedRect(cr, 16, 24, 224, 172, 18);
  cairo_set_source_rgb(cr, 0.20, 0.22, 0.27);
  cairo_fill(cr);
  RoundedRect(cr, 28, 36, 200, 148, 8);
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 36, 0, 184);
  cairo_pattern_add_color_stop_rgb(sky, 0, 0.16, 0.45, 0.86);
  cairo_pattern_add_color_stop_rgb(sky, 1, 0.55, 0.80, 0.98);
  cairo_set_source(cr, sky);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(sky);
  cairo_save(cr);
  cairo_clip(cr);
  cairo_set_source_rgb(cr, 1.0, 0.80, 0.22);
  cairo_arc(cr, 178, 78, 22, 0, 2 * std::numbers::pi);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.18, 0.62, 0.32);
  cairo_move_to(cr, 20, 190);
  cairo_curve_to(cr, 70, 120, 120, 130, 150, 160);
  cairo_curve_to(cr, 180, 140, 210, 130, 240, 150);
  cairo_line_to(cr, 240, 190);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_restore(cr);

  // The play sign in a white disc.
  cairo_set_source_rgba(cr, 1, 1, 1, 0.92);
  cairo_arc(cr, 110, 110, 40, 0, 2 * std::numbers::pi);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.85, 0.22, 0.18);
  cairo_move_to(cr, 96, 86);
  cairo_line_to(cr, 136, 110);
  cairo_line_to(cr, 96, 134);
  cairo_close_path(cr);
  cairo_fill(cr);
}

bool WritePng(const std::filesystem::path& path, int size) {
  std::unique_ptr<cairo_surface_t, SurfaceFree> surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size));
  std::unique_ptr<cairo_t, ContextFree> context(cairo_create(surface.get()));
  cairo_scale(context.get(), size / 256.0, size / 256.0);
  DrawIcon(context.get());
  return cairo_surface_write_to_png(surface.get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

bool WriteSvg(const std::filesystem::path& path) {
  std::unique_ptr<cairo_surface_t, SurfaceFree> surface(cairo_svg_surface_create(path.c_str(), 256, 256));
  {
    std::unique_ptr<cairo_t, ContextFree> context(cairo_create(surface.get()));
    DrawIcon(context.get());
  }
  cairo_surface_finish(surface.get());
  return cairo_surface_status(surface.get()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s OUTDIR NAME\n", argv[0]);
    return 2;
  }
  const std::filesystem::path out = argv[1];
  const std::string name = argv[2];
  std::error_code error;
  std::filesystem::create_directories(out / "scalable" / "apps", error);
  bool ok = !error && WriteSvg(out / "scalable" / "apps" / (name + ".svg"));
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    const std::filesystem::path dir = out / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
    std::filesystem::create_directories(dir, error);
    ok = ok && !error && WritePng(dir / (name + ".png"), size);
  }
  if (!ok) {
    std::fprintf(stderr, "make-icon: cannot write the icon into %s\n", out.c_str());
    return 1;
  }
  return 0;
}
