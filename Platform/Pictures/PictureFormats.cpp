// The picture-format table: every extension a presentation may name, mapped
// to its decoder. The extension alone decides; content is never sniffed.
#include "Platform/Pictures/DecoderSupport.h"
#include "Platform/Pictures/Picture.h"

#include "Platform/Pictures/RareDecoders.h"

namespace platform {

namespace {

// GraphicsMagick coders, each told its format by name so that the library
// never guesses from the content.
template <const char* Magick, bool Premultiplied = false>
std::unique_ptr<Picture> ThroughMagick(Bytes Data, const DecodeHints&) {
  return DecodeWithMagick(Magick, Data, Premultiplied);
}

constexpr char Pcx[] = "PCX";
constexpr char Sgi[] = "SGI";
constexpr char Ppm[] = "PPM";
constexpr char Pgm[] = "PGM";
constexpr char Pbm[] = "PBM";
constexpr char Pcd[] = "PCD";
constexpr char Cut[] = "CUT";
constexpr char Rla[] = "RLA";

// Every extension a presentation may name and its decoder.
constexpr PictureFormat Table[] = {
    // Windows bitmaps and icons, by our own reader (Raster/BmpDecoder.cpp).
    // rle, dib and msk files are ordinary BMP files with the file header.
    {"bmp", &DecodeBmp},
    {"rle", &DecodeBmp},
    {"dib", &DecodeBmp},
    {"msk", &DecodeBmp},
    {"ico", &DecodeIco},

    {"jpg", &DecodeJpeg},
    {"jpeg", &DecodeJpeg},
    {"jpe", &DecodeJpeg},
    {"jfif", &DecodeJpeg},
    {"tif", &DecodeTiff},
    {"tiff", &DecodeTiff},
    {"png", &DecodePng},
    {"gif", &DecodeGif},

    // Targa under its historical extensions (Vista, ICB, Windows), all one
    // layout; our own reader, since GraphicsMagick does not read grey pictures
    // with alpha.
    {"tga", &DecodeTarga},
    {"vst", &DecodeTarga},
    {"vda", &DecodeTarga},
    {"win", &DecodeTarga},
    {"icb", &DecodeTarga},
    // pcc and Word's scr screen captures are PCX files.
    {"pcx", &ThroughMagick<Pcx>},
    {"pcc", &ThroughMagick<Pcx>},
    {"scr", &ThroughMagick<Pcx>},
    // Alias/Wavefront; rpf (rich pixel format) extends the rla header and
    // layout. Colour is stored premultiplied by the matte.
    {"rla", &ThroughMagick<Rla, true>},
    {"rpf", &ThroughMagick<Rla, true>},
    // SGI images; rgb, rgba and bw are the SGI file under its channel names
    // (GraphicsMagick's "RGB"/"RGBA" coders would read raw samples instead).
    {"sgi", &ThroughMagick<Sgi>},
    {"rgb", &ThroughMagick<Sgi>},
    {"rgba", &ThroughMagick<Sgi>},
    {"bw", &ThroughMagick<Sgi>},
    // Photoshop and PhotoDeluxe: the merged image, by our own reader.
    {"psd", &DecodePsd},
    {"pdd", &DecodePsd},
    {"ppm", &ThroughMagick<Ppm>},
    {"pgm", &ThroughMagick<Pgm>},
    {"pbm", &ThroughMagick<Pbm>},
    {"pcd", &ThroughMagick<Pcd>},
    {"cut", &ThroughMagick<Cut>},

    // Metafiles (Metafile/), and EPS previews, Autodesk, Paint Shop Pro and
    // Arts & Letters (Legacy/), by readers of our own.
    {"wmf", &DecodeWmf},
    {"emf", &DecodeEmf},
    {"eps", &DecodeEps},
    {"cel", &DecodeAutodesk},
    {"pic", &DecodeAutodesk},
    {"psp", &DecodePaintShopPro},
    {"pfr", &DecodePaintShopPro},
    {"tub", &DecodePaintShopPro},
    {"ged", &DecodeArtsLetters},
};

std::string LowerAscii(std::string_view Text) {
  std::string Lower(Text);
  for (char& C : Lower) {
    if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
  }
  return Lower;
}

}  // namespace

PictureFormats::PictureFormats(std::span<const PictureFormat> Formats) : Table_(Formats) {
  for (const PictureFormat& Format : Table_) ByExtension_.emplace(Format.Extension, Format.Decoder);
}

DecoderFunction PictureFormats::Find(std::string_view Extension) const {
  const auto Found = ByExtension_.find(LowerAscii(Extension));
  return Found == ByExtension_.end() ? nullptr : Found->second;
}

std::vector<std::string> PictureFormats::Extensions() const {
  std::vector<std::string> Result;
  Result.reserve(Table_.size());
  for (const PictureFormat& Format : Table_) Result.emplace_back(Format.Extension);
  return Result;
}

const PictureFormats& ThePictureFormats() {
  static const PictureFormats Formats(Table);
  return Formats;
}

}  // namespace platform
