/*
 * Builds test pictures in memory with libjpeg, libpng, libtiff and giflib, and decodes a JPEG with
 * libjpeg as the reference result. The JPEG writers collect output through libjpeg's memory
 * destination; the PNG and GIF writers append every chunk to a ByteVector through write callbacks;
 * the TIFF writer goes through a temporary file that ReadFile loads back. Every writer reads its
 * rows top-down from a packed caller buffer, which must hold at least Height rows of the stated
 * width.
 */
#include "tests/Pictures/Encoders.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

namespace picturetest {

// Samples are packed rows of Width * Components bytes; row Y starts at Y * Width * Components, so
// a 10-wide RGB row 2 starts at byte 60.
ByteVector WriteJpeg(int Width, int Height, int Components, const ByteVector& Samples, bool AdobeMarker,
                     bool Progressive) {
  jpeg_compress_struct Info;
  jpeg_error_mgr Err;
  Info.err = jpeg_std_error(&Err);
  jpeg_create_compress(&Info);
  unsigned char* Out = nullptr;
  unsigned long Size = 0;
  jpeg_mem_dest(&Info, &Out, &Size);
  Info.image_width = static_cast<JDIMENSION>(Width);
  Info.image_height = static_cast<JDIMENSION>(Height);
  Info.input_components = Components;
  Info.in_color_space = Components == 1 ? JCS_GRAYSCALE : Components == 3 ? JCS_RGB : JCS_CMYK;
  // jpeg_set_defaults derives its choices from in_color_space, so the colour space must be set
  // before this call and quality after it.
  jpeg_set_defaults(&Info);
  jpeg_set_quality(&Info, 95, TRUE);
  if (Components == 4) {
    // jpeg_set_colorspace also resets write_Adobe_marker for CMYK, so the caller's choice can only
    // be applied after it.
    jpeg_set_colorspace(&Info, JCS_CMYK);
    Info.write_Adobe_marker = AdobeMarker ? TRUE : FALSE;
  }
  if (Progressive) jpeg_simple_progression(&Info);
  jpeg_start_compress(&Info, TRUE);
  while (Info.next_scanline < Info.image_height) {
    JSAMPROW Row = const_cast<JSAMPROW>(Samples.data() + std::size_t{Info.next_scanline} * Width * Components);
    jpeg_write_scanlines(&Info, &Row, 1);
  }
  jpeg_finish_compress(&Info);
  jpeg_destroy_compress(&Info);
  // libjpeg allocated Out with malloc while compressing, so it is copied out and then released
  // with free.
  ByteVector Result(Out, Out + Size);
  std::free(Out);
  return Result;
}

// BGRA output puts the bytes B, G, R, A in each pixel, which a little-endian host reads as a
// 0xAARRGGBB uint32. Width and Height receive the scaled size, e.g. 4/8 of a 40 x 30 picture gives
// 20 x 15.
std::vector<std::uint32_t> DecodeJpegInOnePass(const ByteVector& Jpeg, int ScaleEighths, int& Width, int& Height) {
  jpeg_decompress_struct Info;
  jpeg_error_mgr Err;
  Info.err = jpeg_std_error(&Err);
  jpeg_create_decompress(&Info);
  jpeg_mem_src(&Info, Jpeg.data(), static_cast<unsigned long>(Jpeg.size()));
  jpeg_read_header(&Info, TRUE);
  // The output colour space and scale are only honoured when set between reading the header and
  // starting decompression.
  Info.out_color_space = JCS_EXT_BGRA;
  Info.scale_num = static_cast<unsigned>(ScaleEighths);
  Info.scale_denom = 8;
  jpeg_start_decompress(&Info);
  Width = static_cast<int>(Info.output_width);
  Height = static_cast<int>(Info.output_height);
  std::vector<std::uint32_t> Pixels(std::size_t(Width) * Height);
  while (Info.output_scanline < Info.output_height) {
    // Each uint32 pixel is four output bytes, so a row of Width pixels fills exactly one BGRA
    // scanline.
    JSAMPROW Row = reinterpret_cast<JSAMPROW>(Pixels.data() + std::size_t{Info.output_scanline} * Width);
    jpeg_read_scanlines(&Info, &Row, 1);
  }
  jpeg_finish_decompress(&Info);
  jpeg_destroy_decompress(&Info);
  return Pixels;
}

// Red rises with X, green with Y, and blue wraps every 256 steps of X + Y; e.g. at Width 16, X 15
// gives red 15 * 255 / 16 = 239.
ByteVector WriteGradientJpeg(int Width, int Height, int Quality) {
  ByteVector Samples(std::size_t(Width) * Height * 3);
  for (int Y = 0; Y < Height; ++Y)
    for (int X = 0; X < Width; ++X) {
      std::uint8_t* P = &Samples[(std::size_t(Y) * Width + X) * 3];
      P[0] = static_cast<std::uint8_t>(X * 255 / Width);
      P[1] = static_cast<std::uint8_t>(Y * 255 / Height);
      P[2] = static_cast<std::uint8_t>((X + Y) & 0xFF);
    }
  jpeg_compress_struct Info;
  jpeg_error_mgr Err;
  Info.err = jpeg_std_error(&Err);
  jpeg_create_compress(&Info);
  unsigned char* Out = nullptr;
  unsigned long Size = 0;
  jpeg_mem_dest(&Info, &Out, &Size);
  Info.image_width = static_cast<JDIMENSION>(Width);
  Info.image_height = static_cast<JDIMENSION>(Height);
  Info.input_components = 3;
  Info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&Info);
  jpeg_set_quality(&Info, Quality, TRUE);
  jpeg_start_compress(&Info, TRUE);
  while (Info.next_scanline < Info.image_height) {
    JSAMPROW Row = Samples.data() + std::size_t{Info.next_scanline} * Width * 3;
    jpeg_write_scanlines(&Info, &Row, 1);
  }
  jpeg_finish_compress(&Info);
  jpeg_destroy_compress(&Info);
  ByteVector Result(Out, Out + Size);
  std::free(Out);
  return Result;
}

namespace {
// Appends each chunk libpng emits to the ByteVector registered as the I/O pointer in WritePng.
void PngWrite(png_structp Png, png_bytep Data, png_size_t Length) {
  auto* Out = static_cast<ByteVector*>(png_get_io_ptr(Png));
  Out->insert(Out->end(), Data, Data + Length);
}
// Output is already in memory, so flushing has nothing to do.
void PngFlush(png_structp) {}
}  // namespace

ByteVector WritePng(const PngSpec& Spec) {
  ByteVector Out;
  png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop Info = png_create_info_struct(Png);
  // libpng reports errors by jumping back here, which turns them into an exception.
  if (setjmp(png_jmpbuf(Png))) throw std::runtime_error("png write failed");
  png_set_write_fn(Png, &Out, PngWrite, PngFlush);
  png_set_IHDR(Png, Info, static_cast<png_uint_32>(Spec.Width), static_cast<png_uint_32>(Spec.Height), Spec.Depth,
               Spec.ColorType, Spec.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> Palette;
  // Palette bytes are taken as RGB triples; a trailing incomplete triple is dropped, e.g. 7 bytes
  // give 2 entries.
  for (std::size_t I = 0; I + 2 < Spec.PaletteRgb.size(); I += 3)
    Palette.push_back(png_color{Spec.PaletteRgb[I], Spec.PaletteRgb[I + 1], Spec.PaletteRgb[I + 2]});
  if (!Palette.empty()) png_set_PLTE(Png, Info, Palette.data(), static_cast<int>(Palette.size()));
  png_color_16 Colour{};
  if (!Spec.Transparency.empty()) {
    // Palette pictures get one alpha per entry; other colour types get a single key colour, where
    // grey and red both take the first value and missing green or blue become 0.
    if (Spec.ColorType == PNG_COLOR_TYPE_PALETTE) {
      png_set_tRNS(Png, Info, Spec.Transparency.data(), static_cast<int>(Spec.Transparency.size()), nullptr);
    } else {
      Colour.gray = Spec.Transparency[0];
      Colour.red = Spec.Transparency[0];
      Colour.green = Spec.Transparency.size() > 1 ? Spec.Transparency[1] : 0;
      Colour.blue = Spec.Transparency.size() > 2 ? Spec.Transparency[2] : 0;
      png_set_tRNS(Png, Info, nullptr, 0, &Colour);
    }
  }
  if (Spec.Filters != 0) png_set_filter(Png, PNG_FILTER_TYPE_BASE, Spec.Filters);
  png_write_info(Png, Info);
  // Returns 7 for Adam7 and 1 otherwise; each pass is given every full row and libpng picks out
  // the pixels that pass needs.
  const int Passes = png_set_interlace_handling(Png);
  for (int Pass = 0; Pass < Passes; ++Pass)
    for (const ByteVector& Row : Spec.Rows) png_write_row(Png, Row.data());
  png_write_end(Png, Info);
  png_destroy_write_struct(&Png, &Info);
  return Out;
}

ByteVector WriteTiffRgba(int Width, int Height, const ByteVector& Rgba, bool Associated) {
  // mkstemp replaces the trailing X characters in place, so Name holds the real path afterwards
  // for ReadFile and remove.
  char Name[] = "/tmp/lmo_pictures_tiff_XXXXXX";
  const int Fd = mkstemp(Name);
  if (Fd < 0) throw std::runtime_error("mkstemp");
  TIFF* Tiff = TIFFFdOpen(Fd, Name, "w");
  TIFFSetField(Tiff, TIFFTAG_IMAGEWIDTH, Width);
  TIFFSetField(Tiff, TIFFTAG_IMAGELENGTH, Height);
  TIFFSetField(Tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
  TIFFSetField(Tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(Tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(Tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(Tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  // The extra-samples tag marks the fourth channel as alpha, premultiplied or not.
  std::uint16_t Extra = Associated ? EXTRASAMPLE_ASSOCALPHA : EXTRASAMPLE_UNASSALPHA;
  TIFFSetField(Tiff, TIFFTAG_EXTRASAMPLES, 1, &Extra);
  for (int Y = 0; Y < Height; ++Y)
    TIFFWriteScanline(Tiff, const_cast<std::uint8_t*>(Rgba.data() + std::size_t(Y) * Width * 4), Y, 0);
  // The file must be closed before reading it back, so that all LZW strips are written out.
  TIFFClose(Tiff);
  ByteVector Data = ReadFile(Name);
  std::remove(Name);
  return Data;
}

namespace {
// Appends each chunk giflib emits to the ByteVector passed as user data to EGifOpen and reports it
// all as written.
int GifWrite(GifFileType* Gif, const GifByteType* Data, int Length) {
  auto* Out = static_cast<ByteVector*>(Gif->UserData);
  Out->insert(Out->end(), Data, Data + Length);
  return Length;
}
}  // namespace

ByteVector WriteGif(const GifSpec& Spec) {
  ByteVector Out;
  int Error = 0;
  GifFileType* Gif = EGifOpen(&Out, GifWrite, &Error);
  std::vector<GifColorType> Colours;
  for (std::uint32_t C : Spec.Palette)
    Colours.push_back(
        GifColorType{static_cast<GifByteType>(C >> 16), static_cast<GifByteType>(C >> 8), static_cast<GifByteType>(C)});
  // The colour map size is the smallest power of two from 2 up that holds the palette; 5 colours
  // give 8, and the added entries are zero-filled black.
  int Size = 2;
  while (Size < static_cast<int>(Colours.size())) Size *= 2;
  Colours.resize(static_cast<std::size_t>(Size));
  ColorMapObject* Map = GifMakeMapObject(Size, Colours.data());
  // Selects GIF89, which the graphics control extension carrying transparency needs.
  EGifSetGifVersion(Gif, true);
  EGifPutScreenDesc(Gif, Spec.ScreenWidth, Spec.ScreenHeight, 8, 0, Map);
  if (Spec.Transparent >= 0) {
    GraphicsControlBlock Control{};
    Control.TransparentColor = Spec.Transparent;
    GifByteType Block[4];
    const std::size_t Length = EGifGCBToExtension(&Control, Block);
    EGifPutExtension(Gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(Length), Block);
  }
  // Passing no local colour map makes the image use the global map set in the screen descriptor.
  EGifPutImageDesc(Gif, Spec.Left, Spec.Top, Spec.Width, Spec.Height, Spec.Interlaced, nullptr);
  auto Put = [&](int Y) {
    EGifPutLine(Gif, const_cast<GifPixelType*>(Spec.Indices.data() + std::size_t(Y) * Spec.Width), Spec.Width);
  };
  if (Spec.Interlaced) {
    // EGifPutLine stores rows in call order, so interlaced pictures are fed in the four GIF pass
    // orders; for 10 rows that is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
    static constexpr int Start[] = {0, 4, 2, 1}, Step[] = {8, 8, 4, 2};
    for (int Pass = 0; Pass < 4; ++Pass)
      for (int Y = Start[Pass]; Y < Spec.Height; Y += Step[Pass]) Put(Y);
  } else {
    for (int Y = 0; Y < Spec.Height; ++Y) Put(Y);
  }
  EGifCloseFile(Gif, &Error);
  // The colour map is released only after the file is closed.
  GifFreeMapObject(Map);
  return Out;
}

// Reads the whole file as bytes and throws when it cannot be opened.
ByteVector ReadFile(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  if (!In) throw std::runtime_error("cannot read " + Path);
  return ByteVector(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& Path, const ByteVector& Data) {
  std::ofstream Out(Path, std::ios::binary);
  Out.write(reinterpret_cast<const char*>(Data.data()), static_cast<std::streamsize>(Data.size()));
}

}  // namespace picturetest
