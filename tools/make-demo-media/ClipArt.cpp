/*
 * Builds a Windows metafile (WMF) drawing of a potted flower with a butterfly and writes it to a
 * file. MetafileWriter turns each drawing call into a little-endian 16-bit-word record and tracks
 * the largest record size. Finish then puts a placeable header and a standard header in front of
 * the records. WriteFlowerPotMetafile sets the mapping mode and a 1000 by 1000 logical window,
 * then draws each shape group by creating a pen, then a brush, then calling WithPenAndBrush. That
 * fixed create order keeps the two objects in table slots 0 and 1.
 */
#include "tools/make-demo-media/ClipArt.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <utility>
#include <vector>

namespace datagen {
namespace {

// Record functions of the Windows metafile format.
enum : std::uint16_t {
  kEof = 0x0000,
  kSetBkMode = 0x0102,
  kSetMapMode = 0x0103,
  kSetPolyFillMode = 0x0106,
  kSelectObject = 0x012D,
  kDeleteObject = 0x01F0,
  kSetWindowOrg = 0x020B,
  kSetWindowExt = 0x020C,
  kCreatePenIndirect = 0x02FA,
  kCreateBrushIndirect = 0x02FC,
  kPolygon = 0x0324,
  kPolyline = 0x0325,
  kEllipse = 0x0418,
  kRectangle = 0x041B,
  kPolyPolygon = 0x0538,
  kRoundRect = 0x061C,
};

using Points = std::vector<std::pair<int, int>>;

// Colour reference 0x00BBGGRR.
std::uint32_t Rgb(int r, int g, int b) {
  // Red goes in the low byte and blue in bits 16 to 23. For example, Rgb(40, 30, 30) gives
  // 0x001E1E28.
  return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b) << 16;
}

// Collects the records of a metafile whose drawing uses at most two objects
// at a time (one pen and one brush), created, selected and deleted around
// each shape, so object indices 0 and 1 are reused throughout.
class MetafileWriter {
public:
  // The size field counts the record's words, including its own two size words and the function
  // word. A Pen record with five parameters is therefore 8 words long. The size is split low word
  // first, and the largest size seen is kept for the header that Finish writes.
  void Record(std::uint16_t function, const std::vector<std::uint16_t>& params) {
    const std::uint32_t size = 3 + static_cast<std::uint32_t>(params.size());
    maxRecord_ = std::max(maxRecord_, size);
    Word(size & 0xFFFF);
    Word(size >> 16);
    Word(function);
    for (std::uint16_t p : params) Word(p);
  }
  // Going through int16_t first makes negative coordinates become their two's-complement word, so
  // -1 is stored as 0xFFFF.
  static std::uint16_t S(int v) { return static_cast<std::uint16_t>(static_cast<std::int16_t>(v)); }

  // Pen: style 0 solid (5 = none), width in logical units.
  void Pen(int style, int width, std::uint32_t colour) {
    // Parameters are style, then the width as a point whose second word is 0, then the colour
    // split into low and high words.
    Record(kCreatePenIndirect, {S(style), S(width), 0, Lo(colour), Hi(colour)});
  }
  // Brush: style 0 solid, 1 hollow, 2 hatched (hatch 0..5).
  void Brush(int style, std::uint32_t colour, int hatch = 0) {
    // Parameters are style, colour (low word, high word), then the hatch index, which only matters
    // for style 2.
    Record(kCreateBrushIndirect, {S(style), Lo(colour), Hi(colour), S(hatch)});
  }
  // Selects the two objects just created (pen 0, brush 1), runs the shape
  // and frees them again.
  template <typename Shape>
  void WithPenAndBrush(Shape shape) {
    // Precondition: exactly one pen and then one brush were created since the last pair was
    // deleted, so they sit in slots 0 and 1. Deleting both afterwards empties the table again, so
    // the next Pen and Brush refill the same two slots.
    Record(kSelectObject, {0});
    Record(kSelectObject, {1});
    shape();
    Record(kDeleteObject, {0});
    Record(kDeleteObject, {1});
  }
  // Both records hold the point count followed by the x,y pairs, so a polygon with n points has 1
  // + 2n parameters.
  void Polygon(const Points& points) { Record(kPolygon, Flatten(points, true)); }
  void Polyline(const Points& points) { Record(kPolyline, Flatten(points, true)); }
  void PolyPolygon(const std::vector<Points>& polygons) {
    // The layout is the polygon count, then one point count per polygon, then every polygon's
    // points with no counts in between. For the two four-point polygons in the soil, that is 1 + 2
    // + 16 = 19 parameters, a 22-word record.
    std::vector<std::uint16_t> params{S(static_cast<int>(polygons.size()))};
    for (const Points& p : polygons) params.push_back(S(static_cast<int>(p.size())));
    for (const Points& p : polygons) {
      const auto flat = Flatten(p, false);
      params.insert(params.end(), flat.begin(), flat.end());
    }
    Record(kPolyPolygon, params);
  }
  // The rectangle records store their corners bottom-right first.
  void Ellipse(int left, int top, int right, int bottom) { Record(kEllipse, {S(bottom), S(right), S(top), S(left)}); }
  void Rectangle(int left, int top, int right, int bottom) {
    Record(kRectangle, {S(bottom), S(right), S(top), S(left)});
  }
  void RoundRect(int left, int top, int right, int bottom, int cornerW, int cornerH) {
    Record(kRoundRect, {S(cornerH), S(cornerW), S(bottom), S(right), S(top), S(left)});
  }

  // Placeable header, standard header, records and the closing record.
  std::vector<std::uint8_t> Finish(int width, int height, int unitsPerInch) {
    // The closing record is appended before the sizes are read, so it is counted in words_ and in
    // the file size.
    Record(kEof, {});
    std::vector<std::uint16_t> out;
    const std::uint16_t placeable[10] = {
        0xCDD7, 0x9AC6, 0, 0, 0, S(width), S(height), static_cast<std::uint16_t>(unitsPerInch), 0, 0};
    // The checksum is the XOR of all ten preceding words and is stored as the eleventh word. The
    // bounding box right and bottom are the frame size, and with 1000 units at 400 per inch it
    // spans 2.5 inches.
    std::uint16_t checksum = 0;
    for (std::uint16_t w : placeable) checksum ^= w;
    out.insert(out.end(), placeable, placeable + 10);
    out.push_back(checksum);
    // The file size in words covers the 9-word standard header plus all records, but not the
    // placeable header.
    const std::uint32_t totalWords = 9 + static_cast<std::uint32_t>(words_.size());
    // The second word is the header length of 9 words. The sixth word is the object count, 2,
    // matching the one pen and one brush in use at a time.
    const std::uint16_t header[9] = {1, 9, 0x0300, Lo(totalWords), Hi(totalWords), 2, Lo(maxRecord_), Hi(maxRecord_),
                                     0};
    out.insert(out.end(), header, header + 9);
    out.insert(out.end(), words_.begin(), words_.end());
    std::vector<std::uint8_t> bytes;
    // Each word is written low byte first.
    for (std::uint16_t w : out) {
      bytes.push_back(static_cast<std::uint8_t>(w));
      bytes.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    return bytes;
  }

private:
  static std::uint16_t Lo(std::uint32_t v) { return static_cast<std::uint16_t>(v & 0xFFFF); }
  static std::uint16_t Hi(std::uint32_t v) { return static_cast<std::uint16_t>(v >> 16); }
  void Word(std::uint32_t w) { words_.push_back(static_cast<std::uint16_t>(w)); }
  static std::vector<std::uint16_t> Flatten(const Points& points, bool withCount) {
    std::vector<std::uint16_t> params;
    if (withCount) params.push_back(S(static_cast<int>(points.size())));
    for (const auto& [x, y] : points) {
      params.push_back(S(x));
      params.push_back(S(y));
    }
    return params;
  }
  std::vector<std::uint16_t> words_;
  // The starting value of 3 is the size of the closing record, which Finish always adds. In this
  // drawing the largest record is a leaf polygon: 26 points give 53 parameters and 56 words.
  std::uint32_t maxRecord_ = 3;
};

// A leaf as a pointed oval between two points, bulging to one side.
Points Leaf(double x0, double y0, double x1, double y1, double bulge) {
  Points points;
  // (nx, ny) is the unit normal to the tip-to-tip line. A positive bulge pushes the first side to
  // its left in the point order.
  const double dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
  const double nx = -dy / len, ny = dx / len;
  for (int side = 0; side < 2; ++side) {
    for (int i = 0; i <= 12; ++i) {
      // Side 0 runs from (x0, y0) to (x1, y1), and side 1 runs back. Each side has 13 points, with
      // u stepping by 1/12.
      const double u = side == 0 ? i / 12.0 : 1 - i / 12.0;
      // Because sin(u·π) is zero at both ends, each side starts and ends exactly on the tips. The
      // return side bulges the other way at 0.55 of the strength, which gives the asymmetric oval.
      const double w = std::sin(u * std::numbers::pi) * bulge * (side == 0 ? 1 : -0.55);
      points.emplace_back(static_cast<int>(std::lround(x0 + dx * u + nx * w)),
                          static_cast<int>(std::lround(y0 + dy * u + ny * w)));
    }
  }
  return points;
}

}  // namespace

// The drawing order decides what covers what: stem and leaves first, then the pot, then the
// blossom, then the butterfly. Each group must create its pen before its brush so the fixed
// selects in WithPenAndBrush pick the right objects.
void WriteFlowerPotMetafile(const std::string& path) {
  MetafileWriter wmf;
  wmf.Record(kSetMapMode, {8});  // anisotropic: window extent maps onto the frame
  wmf.Record(kSetWindowOrg, {0, 0});
  wmf.Record(kSetWindowExt, {1000, 1000});  // y first, then x
  wmf.Record(kSetBkMode, {1});              // transparent behind hatches
  wmf.Record(kSetPolyFillMode, {1});        // alternate

  const std::uint32_t outline = Rgb(40, 30, 30);
  // Stem and leaves.
  wmf.Pen(0, 16, Rgb(58, 128, 52));
  // A polyline is never filled, but a brush still has to exist so that slot 1 is filled and can be
  // selected and deleted.
  wmf.Brush(1, 0);
  // The stem's foot at y 645 lies under the rim and soil, which are drawn later and hide it.
  wmf.WithPenAndBrush([&] { wmf.Polyline({{400, 645}, {395, 580}, {405, 500}, {398, 420}, {400, 330}}); });
  wmf.Pen(0, 6, Rgb(36, 90, 36));
  wmf.Brush(0, Rgb(92, 170, 72));
  wmf.WithPenAndBrush([&] {
    // The bulges have opposite signs, so the two leaves curve to opposite sides of their stems.
    wmf.Polygon(Leaf(398, 560, 235, 470, 55));
    wmf.Polygon(Leaf(402, 500, 570, 430, -50));
  });
  // Pot: rim, body with a hatched band, soil with a pebble cut out.
  wmf.Pen(0, 10, outline);
  wmf.Brush(0, Rgb(196, 98, 52));
  // The body starts at y 700, inside the rim's 650 to 715 band, so drawing the rim later hides the
  // body's top edge.
  wmf.WithPenAndBrush([&] { wmf.Polygon({{270, 700}, {530, 700}, {495, 960}, {305, 960}}); });
  // Pen style 5 draws no outline, so the hatched band and the soil have no border.
  wmf.Pen(5, 0, 0);
  wmf.Brush(2, Rgb(150, 62, 30), 5);  // diagonal cross hatch
  wmf.WithPenAndBrush([&] { wmf.Polygon({{276, 760}, {523, 760}, {517, 805}, {282, 805}}); });
  wmf.Pen(0, 10, outline);
  wmf.Brush(0, Rgb(214, 118, 66));
  wmf.WithPenAndBrush([&] { wmf.RoundRect(245, 650, 555, 715, 30, 30); });
  wmf.Pen(5, 0, 0);
  wmf.Brush(0, Rgb(92, 60, 40));
  // With the alternate fill mode set at the start, the small pebble polygon inside the soil
  // polygon is left unfilled, so the rim colour shows through.
  wmf.WithPenAndBrush([&] {
    wmf.PolyPolygon(
        {{{265, 655}, {535, 655}, {525, 640}, {275, 640}}, {{360, 650}, {380, 643}, {400, 650}, {380, 654}}});
  });
  // Blossom: eight petals around a yellow centre with seeds.
  wmf.Pen(0, 6, Rgb(170, 50, 100));
  wmf.Brush(0, Rgb(240, 110, 160));
  wmf.WithPenAndBrush([&] {
    // The petal centres lie on a circle of radius 95 around (400, 250), 45 degrees apart. For i =
    // 0 the centre is (495, 250), and its circle spans x 433 to 557.
    for (int i = 0; i < 8; ++i) {
      const double a = i * std::numbers::pi / 4;
      const int cx = 400 + static_cast<int>(std::lround(std::cos(a) * 95));
      const int cy = 250 + static_cast<int>(std::lround(std::sin(a) * 95));
      wmf.Ellipse(cx - 62, cy - 62, cx + 62, cy + 62);
    }
  });
  wmf.Pen(0, 6, Rgb(190, 130, 20));
  wmf.Brush(0, Rgb(250, 205, 50));
  // The centre disc has radius 70 and is drawn after the petals, so it covers their inner overlap.
  wmf.WithPenAndBrush([&] { wmf.Ellipse(330, 180, 470, 320); });
  wmf.Pen(5, 0, 0);
  wmf.Brush(0, Rgb(150, 90, 20));
  wmf.WithPenAndBrush([&] {
    const int seeds[][2] = {{380, 230}, {420, 232}, {400, 262}, {370, 268}, {430, 270}};
    for (const auto& s : seeds) wmf.Ellipse(s[0] - 9, s[1] - 9, s[0] + 9, s[1] + 9);
  });
  // A butterfly resting beside the pot.
  wmf.Pen(0, 5, outline);
  wmf.Brush(0, Rgb(90, 150, 230));
  wmf.WithPenAndBrush([&] {
    // The right wing mirrors the left one about x = 725.
    wmf.Polygon({{720, 560}, {650, 490}, {640, 560}, {720, 575}, {660, 630}, {700, 650}});
    wmf.Polygon({{730, 560}, {800, 490}, {810, 560}, {730, 575}, {790, 630}, {750, 650}});
  });
  wmf.Pen(0, 6, outline);
  wmf.Brush(0, outline);
  // The body rectangle is drawn last so it sits over the inner edges of both wings.
  wmf.WithPenAndBrush([&] { wmf.Rectangle(718, 540, 732, 640); });

  // The 1000 by 1000 frame matches the window extent set at the start.
  const std::vector<std::uint8_t> bytes = wmf.Finish(1000, 1000, 400);
  struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  // The closer releases the file on every path, including the throw. Checking fflush reports write
  // errors that were still held in the stdio buffer.
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() || std::fflush(file.get()) != 0)
    throw std::runtime_error("cannot write " + path);
}

}  // namespace datagen
