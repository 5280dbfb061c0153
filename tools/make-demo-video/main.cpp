// Writes the demo presentation's video: four seconds of a ball rolling
// over an evening sky, with a small tune, encoded as H.264 and AAC in MP4 by
// the same writer the exporter uses. Drawn and synthesised from fixed
// values, so the file comes out the same on every run.
//
// Usage: make-demo-video OUTPUT.mp4

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <exception>
#include <vector>

#include "Platform/Video/LibavVideo.h"
#include "Platform/Video/MovieWriter.h"

namespace {

constexpr int Width = 640, Height = 360, Fps = 25, Seconds = 4;

void DrawFrame(cairo_t* Cr, int N) {
  const double T = static_cast<double>(N) / Fps;
  cairo_pattern_t* Sky = cairo_pattern_create_linear(0, 0, 0, Height);
  cairo_pattern_add_color_stop_rgb(Sky, 0, 0.10, 0.12, 0.35);
  cairo_pattern_add_color_stop_rgb(Sky, 1, 0.95, 0.55, 0.30);
  cairo_set_source(Cr, Sky);
  cairo_paint(Cr);
  cairo_pattern_destroy(Sky);
  // The ground, and a ball rolling across it with a bounce.
  cairo_set_source_rgb(Cr, 0.12, 0.30, 0.15);
  cairo_rectangle(Cr, 0, Height * 0.78, Width, Height * 0.22);
  cairo_fill(Cr);
  const double X = 40 + (Width - 80) * T / Seconds;
  const double Y = Height * 0.78 - 30 - 120 * std::fabs(std::sin(T * M_PI * 1.5));
  cairo_set_source_rgb(Cr, 0.95, 0.85, 0.20);
  cairo_arc(Cr, X, Y, 30, 0, 2 * M_PI);
  cairo_fill(Cr);
  cairo_set_source_rgb(Cr, 0.80, 0.30, 0.10);
  cairo_set_line_width(Cr, 5);
  cairo_move_to(Cr, X, Y);
  cairo_line_to(Cr, X + 30 * std::cos(T * 4), Y + 30 * std::sin(T * 4));
  cairo_stroke(Cr);
}

// A tune of four notes, one a second, with a soft attack and decay.
std::vector<float> Tune(int Rate) {
  const double Notes[] = {392.0, 440.0, 493.9, 523.3};
  std::vector<float> Samples(static_cast<std::size_t>(Rate) * Seconds * 2);
  for (int I = 0; I < Rate * Seconds; ++I) {
    const double T = static_cast<double>(I) / Rate;
    const double Local = std::fmod(T, 1.0);
    const double Envelope = std::min(1.0, Local * 50) * std::exp(-3 * Local);
    const double V = 0.25 * Envelope * std::sin(2 * M_PI * Notes[static_cast<int>(T) % 4] * T);
    Samples[static_cast<std::size_t>(I) * 2] = Samples[static_cast<std::size_t>(I) * 2 + 1] = static_cast<float>(V);
  }
  return Samples;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.mp4\n", argv[0]);
    return 2;
  }
  // The encoder is linked in; no module to look for.
  platform::UseVideoImplementation(platform::video::LibavImplementation());
  try {
    platform::MovieWriterOptions Options;
    Options.Width = Width;
    Options.Height = Height;
    Options.Fps = Fps;
    Options.Preset = "medium";
    Options.Crf = 26;
    Options.Threads = 1;
    Options.AudioBitRate = 64000;
    platform::MovieWriter Writer(argv[1], Options);
    cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, Width, Height);
    cairo_t* Cr = cairo_create(Surface);
    const std::vector<float> Sound = Tune(Options.AudioRate);
    const std::int64_t PerFrame = Options.AudioRate / Fps;
    for (int N = 0; N < Fps * Seconds; ++N) {
      DrawFrame(Cr, N);
      cairo_surface_flush(Surface);
      Writer.WritePicture(reinterpret_cast<const TColor32*>(cairo_image_surface_get_data(Surface)),
                          cairo_image_surface_get_stride(Surface) / 4);
      Writer.WriteSound(Sound.data() + N * PerFrame * 2, PerFrame);
    }
    cairo_destroy(Cr);
    cairo_surface_destroy(Surface);
    Writer.Finish();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make-demo-video: %s\n", e.what());
    return 1;
  }
  return 0;
}
