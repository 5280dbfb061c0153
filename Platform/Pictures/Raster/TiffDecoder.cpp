// TIFF through libtiff, read from memory: the first page, in every layout the
// library's RGBA reader handles.
#include "Platform/Pictures/DecoderSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include <tiffio.h>

namespace platform {

namespace {

// State handed to libtiff as the client handle. Data stays owned by the caller's Bytes, and Pos
// may lie beyond Size after a seek.
struct MemoryFile {
  const std::uint8_t* Data;
  toff_t Size;
  toff_t Pos;
};

// Copies at most what is left after Pos; at or past the end it returns 0, which libtiff sees as
// end of data.
tmsize_t OnRead(thandle_t Handle, void* Target, tmsize_t Length) {
  auto* F = static_cast<MemoryFile*>(Handle);
  if (Length <= 0 || F->Pos >= F->Size) return 0;
  const toff_t Count = std::min<toff_t>(static_cast<toff_t>(Length), F->Size - F->Pos);
  std::memcpy(Target, F->Data + F->Pos, Count);
  F->Pos += Count;
  return static_cast<tmsize_t>(Count);
}

// The file is opened for reading only, so nothing is ever written.
tmsize_t OnWrite(thandle_t, void*, tmsize_t) { return 0; }

// SEEK_SET keeps Base at 0; the other two start from the current position or the end.
toff_t OnSeek(thandle_t Handle, toff_t Offset, int Whence) {
  auto* F = static_cast<MemoryFile*>(Handle);
  toff_t Base = 0;
  if (Whence == SEEK_CUR) Base = F->Pos;
  else if (Whence == SEEK_END) Base = F->Size;
  // Offsets are unsigned; a "negative" relative seek wraps, which is what libtiff means.
  F->Pos = Base + Offset;
  // The new position is returned even when it lies past the end; reads from there give 0.
  return F->Pos;
}

// Nothing to release: the memory belongs to the caller.
int OnClose(thandle_t) { return 0; }
toff_t OnSize(thandle_t Handle) { return static_cast<MemoryFile*>(Handle)->Size; }
// Returning 0 refuses mapping, so libtiff reads through OnRead.
int OnMap(thandle_t, void**, toff_t*) { return 0; }
void OnUnmap(thandle_t, void*, toff_t) {}

// Messages stay out of stderr; the first error is kept for the exception.
int OnError(TIFF*, void* User, const char*, const char* Format, va_list Args) {
  // User is the Message string DecodeTiff registered for this open, so concurrent decodes keep
  // their messages apart.
  auto* Message = static_cast<std::string*>(User);
  if (Message->empty()) {
    char Text[256];
    // Longer messages are cut to 255 characters.
    std::vsnprintf(Text, sizeof Text, Format, Args);
    *Message = Text;
  }
  return 1;
}

// Warnings are dropped.
int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Clears libtiff's process-wide handlers so messages arrive only through the per-open handlers.
// call_once does this a single time, even when several decodes start at once.
void SilenceGlobalHandlers() {
  static std::once_flag Once;
  std::call_once(Once, [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  });
}

struct OptionsFree {
  void operator()(TIFFOpenOptions* O) const { TIFFOpenOptionsFree(O); }
};
struct TiffClose {
  void operator()(TIFF* T) const { TIFFClose(T); }
};

// Grey pictures with 32-bit integer or 32/64-bit floating-point samples, which
// the RGBA reader refuses. Floats are shown over 0..1; integers are stretched
// from their smallest to their largest value, since such files carry
// measurements rather than display levels.
std::unique_ptr<Picture> DecodeWideGrey(TIFF* Tiff, std::uint32_t Width, std::uint32_t Height, std::string& Message) {
  // Photometric is read without a default, so a file lacking the tag keeps MinIsBlack.
  std::uint16_t Samples = 1, Bits = 0, Format = SAMPLEFORMAT_UINT, Photometric = PHOTOMETRIC_MINISBLACK;
  TIFFGetFieldDefaulted(Tiff, TIFFTAG_SAMPLESPERPIXEL, &Samples);
  TIFFGetFieldDefaulted(Tiff, TIFFTAG_BITSPERSAMPLE, &Bits);
  TIFFGetFieldDefaulted(Tiff, TIFFTAG_SAMPLEFORMAT, &Format);
  TIFFGetField(Tiff, TIFFTAG_PHOTOMETRIC, &Photometric);
  const bool Float = Format == SAMPLEFORMAT_IEEEFP && (Bits == 32 || Bits == 64);
  const bool Integer = (Format == SAMPLEFORMAT_UINT || Format == SAMPLEFORMAT_INT) && Bits == 32;
  // Anything else returns nullptr, and DecodeTiff then throws with the RGBA reader's reason.
  if (Samples != 1 || TIFFIsTiled(Tiff) || !(Float || Integer) ||
      (Photometric != PHOTOMETRIC_MINISBLACK && Photometric != PHOTOMETRIC_MINISWHITE))
    return nullptr;
  const tmsize_t LineSize = TIFFScanlineSize(Tiff);
  // A scanline must hold Width samples: 1000 pixels at 32 bits need 4000 bytes.
  if (LineSize < static_cast<tmsize_t>(std::size_t{Width} * Bits / 8)) return nullptr;

  // Samples and pixels together must fit the memory budget.
  if (std::uint64_t{Width} * Height * 8 > PictureMemoryBudget()) throw PictureError("Bild zu groß");
  std::vector<float> Values(std::size_t{Width} * Height);
  std::vector<std::uint8_t> Line(static_cast<std::size_t>(LineSize));
  for (std::uint32_t Y = 0; Y < Height; ++Y) {
    if (TIFFReadScanline(Tiff, Line.data(), Y, 0) < 0)
      throw PictureError("TIFF: " + (Message.empty() ? std::string("Bilddaten nicht lesbar") : Message));
    for (std::uint32_t X = 0; X < Width; ++X) {
      double V = 0;
      // Byte offset of sample X, e.g. X = 3 at 64 bits is 24. memcpy reads it without any
      // alignment need.
      const std::uint8_t* P = Line.data() + std::size_t{X} * Bits / 8;
      if (Bits == 64) {
        double D;
        std::memcpy(&D, P, sizeof D);
        V = D;
      } else if (Float) {
        float F;
        std::memcpy(&F, P, sizeof F);
        V = F;
      } else if (Format == SAMPLEFORMAT_INT) {
        std::int32_t I;
        std::memcpy(&I, P, sizeof I);
        V = I;
      } else {
        std::uint32_t U;
        std::memcpy(&U, P, sizeof U);
        V = U;
      }
      // NaN and infinities become 0.
      Values[std::size_t{Y} * Width + X] = std::isfinite(V) ? static_cast<float>(V) : 0.0f;
    }
  }
  // Floats keep the fixed range 0..1; values outside it clamp to black or white.
  double Low = 0, High = 1;
  if (Integer) {
    const auto [Min, Max] = std::minmax_element(Values.begin(), Values.end());
    Low = *Min;
    // With every value equal, High becomes Min + 1, so all pixels map to level 0. Otherwise, for
    // values 100..300, a 200 gives 0.5, and lround(127.5) makes it 128.
    High = *Max > *Min ? *Max : *Min + 1;
  }
  RasterImage Image = MakeRaster(Width, Height);
  for (std::size_t I = 0; I < Values.size(); ++I) {
    double Level = std::clamp((double{Values[I]} - Low) / (High - Low), 0.0, 1.0);
    // MinIsWhite stores 0 as white, so the level is turned round.
    if (Photometric == PHOTOMETRIC_MINISWHITE) Level = 1.0 - Level;
    const auto G = static_cast<std::uint32_t>(std::lround(Level * 255.0));
    Image.Pixels[I] = 0xFF000000u | G * 0x010101u;
  }
  return MakeRasterPicture(std::move(Image));
}

}  // namespace

std::unique_ptr<Picture> DecodeTiff(Bytes Data, const DecodeHints&) {
  SilenceGlobalHandlers();
  if (Data.size() < 8) throw PictureError("Keine TIFF-Datei");
  std::string Message;
  std::unique_ptr<TIFFOpenOptions, OptionsFree> Options(TIFFOpenOptionsAlloc());
  if (!Options) throw PictureError("libtiff nicht verfügbar");
  // Limits any single libtiff allocation to a quarter of the picture budget.
  TIFFOpenOptionsSetMaxSingleMemAlloc(Options.get(), static_cast<tmsize_t>(PictureMemoryBudget() / 4));
  TIFFOpenOptionsSetErrorHandlerExtR(Options.get(), OnError, &Message);
  TIFFOpenOptionsSetWarningHandlerExtR(Options.get(), OnWarning, nullptr);

  MemoryFile File{Data.data(), Data.size(), 0};
  // "m": never memory-map; the data is in memory already.
  std::unique_ptr<TIFF, TiffClose> Tiff(TIFFClientOpenExt("picture", "rm", &File, OnRead, OnWrite, OnSeek, OnClose,
                                                          OnSize, OnMap, OnUnmap, Options.get()));
  // Opening fails on a bad header; libtiff's first error, if any, goes into the exception.
  if (!Tiff) throw PictureError("TIFF: " + (Message.empty() ? std::string("nicht lesbar") : Message));

  std::uint32_t Width = 0, Height = 0;
  // A missing tag leaves the value at 0.
  TIFFGetField(Tiff.get(), TIFFTAG_IMAGEWIDTH, &Width);
  TIFFGetField(Tiff.get(), TIFFTAG_IMAGELENGTH, &Height);
  CheckRasterSize(Width, Height);
  char Reason[1024] = {};
  // When the RGBA reader refuses, the wide-grey path gets a try; Reason holds libtiff's
  // explanation for the exception.
  if (!TIFFRGBAImageOK(Tiff.get(), Reason)) {
    if (auto Wide = DecodeWideGrey(Tiff.get(), Width, Height, Message)) return Wide;
    throw PictureError(std::string("TIFF: ") + Reason);
  }

  RasterImage Image = MakeRaster(Width, Height);
  // Top-left orientation puts row 0 at the top; the final 1 stops at the first error.
  if (!TIFFReadRGBAImageOriented(Tiff.get(), Width, Height, Image.Pixels.data(), ORIENTATION_TOPLEFT, 1))
    throw PictureError("TIFF: " + (Message.empty() ? std::string("Bilddaten nicht lesbar") : Message));

  // libtiff delivers R, G, B, A bytes with premultiplied alpha; we keep
  // 0xAARRGGBB with straight alpha.
  for (std::uint32_t& P : Image.Pixels) {
    // Unpacks libtiff's packing, which holds red in the lowest byte.
    const std::uint32_t R = TIFFGetR(P), G = TIFFGetG(P), B = TIFFGetB(P), A = TIFFGetA(P);
    std::uint32_t Rs = R, Gs = G, Bs = B;
    // Fully opaque and fully clear pixels skip the division, which also avoids dividing by zero.
    if (A != 255 && A != 0) {
      // Undoes premultiplication with rounding: R = 64 at A = 128 gives (16320 + 64) / 128 = 128.
      // min catches results above 255.
      Rs = std::min<std::uint32_t>(255, (R * 255 + A / 2) / A);
      Gs = std::min<std::uint32_t>(255, (G * 255 + A / 2) / A);
      Bs = std::min<std::uint32_t>(255, (B * 255 + A / 2) / A);
    }
    P = (A << 24) | (Rs << 16) | (Gs << 8) | Bs;
  }
  UpdateHasAlpha(Image);
  return MakeRasterPicture(std::move(Image));
}

}  // namespace platform
