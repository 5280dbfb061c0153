// GIF through giflib, read from memory: the first frame on its logical
// screen, transparent pixels (and the screen outside the frame) with alpha 0.
#include "Platform/Pictures/DecoderSupport.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <gif_lib.h>

namespace platform {

namespace {

// Read cursor over the input bytes. OnRead clamps each copy to what is left, so Pos never passes
// Size.
struct Reader {
  const std::uint8_t* Data;
  std::size_t Size;
  std::size_t Pos;
};

// giflib's input callback. It copies at most the bytes left, so a truncated file gives giflib a
// short count (0 at the end) rather than a read past the buffer.
int OnRead(GifFileType* Gif, GifByteType* Target, int Length) {
  auto* In = static_cast<Reader*>(Gif->UserData);
  if (Length <= 0) return 0;
  const std::size_t Count = std::min(static_cast<std::size_t>(Length), In->Size - In->Pos);
  std::memcpy(Target, In->Data + In->Pos, Count);
  In->Pos += Count;
  return static_cast<int>(Count);
}

struct GifClose {
  void operator()(GifFileType* Gif) const {
    int Error = 0;
    DGifCloseFile(Gif, &Error);
  }
};

// Turns a giflib error code into a PictureError. If GifErrorString has no text for the code, a
// generic message is used.
[[noreturn]] void Fail(int Code) {
  const char* Text = GifErrorString(Code);
  throw PictureError(std::string("GIF: ") + (Text ? Text : "nicht lesbar"));
}

}  // namespace

std::unique_ptr<Picture> DecodeGif(Bytes Data, const DecodeHints&) {
  // A GIF needs at least its 6-byte signature plus the 7-byte logical screen descriptor, which
  // makes 13 bytes.
  if (Data.size() < 13) throw PictureError("Keine GIF-Datei");
  Reader In{Data.data(), Data.size(), 0};
  int Error = 0;
  std::unique_ptr<GifFileType, GifClose> Gif(DGifOpen(&In, OnRead, &Error));
  if (!Gif) Fail(Error);

  int Transparent = NO_TRANSPARENT_COLOR;
  // Records are read until the first image descriptor. Each graphics control extension seen before
  // it overwrites Transparent, so the last one before the frame applies. Reaching the trailer
  // first means the file has no picture.
  for (;;) {
    GifRecordType Record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(Gif.get(), &Record) == GIF_ERROR) Fail(Gif->Error);
    if (Record == TERMINATE_RECORD_TYPE) throw PictureError("GIF ohne Bild");
    if (Record == EXTENSION_RECORD_TYPE) {
      int Code = 0;
      GifByteType* Block = nullptr;
      if (DGifGetExtension(Gif.get(), &Code, &Block) == GIF_ERROR) Fail(Gif->Error);
      // Block[0] is the sub-block length, and a graphics control block carries 4 bytes.
      if (Code == GRAPHICS_EXT_FUNC_CODE && Block != nullptr && Block[0] >= 4) {
        GraphicsControlBlock Control;
        DGifExtensionToGCB(Block[0], Block + 1, &Control);
        Transparent = Control.TransparentColor;
      }
      // The extension's remaining sub-blocks must be drained before the next record type can be
      // read.
      while (Block != nullptr) {
        if (DGifGetExtensionNext(Gif.get(), &Block) == GIF_ERROR) Fail(Gif->Error);
      }
      continue;
    }
    if (Record != IMAGE_DESC_RECORD_TYPE) continue;

    if (DGifGetImageDesc(Gif.get()) == GIF_ERROR) Fail(Gif->Error);
    const GifImageDesc& Frame = Gif->Image;
    const std::int64_t Left = std::max(0, Frame.Left), Top = std::max(0, Frame.Top);
    if (Frame.Width <= 0 || Frame.Height <= 0) throw PictureError("GIF: leeres Bild");
    // The logical screen, grown to hold the frame when it lies outside.
    const std::int64_t Width = std::max<std::int64_t>(Gif->SWidth, Left + Frame.Width);
    const std::int64_t Height = std::max<std::int64_t>(Gif->SHeight, Top + Frame.Height);
    CheckRasterSize(Frame.Width, Frame.Height);
    RasterImage Image = MakeRaster(Width, Height);

    const ColorMapObject* Map = Frame.ColorMap ? Frame.ColorMap : Gif->SColorMap;
    std::uint32_t Palette[256];
    for (int I = 0; I < 256; ++I) {
      // Without a colour table the indices are shown as grey levels.
      std::uint32_t Colour = 0xFF000000u | (static_cast<std::uint32_t>(I) * 0x010101u);
      if (Map != nullptr) {
        Colour = 0xFF000000u;  // indices beyond the table are black
        if (I < Map->ColorCount) {
          const GifColorType& C = Map->Colors[I];
          Colour |= (std::uint32_t{C.Red} << 16) | (std::uint32_t{C.Green} << 8) | C.Blue;
        }
      }
      Palette[I] = Colour;
    }
    // NO_TRANSPARENT_COLOR is negative and is skipped. A valid index becomes 0, which is fully
    // transparent.
    if (Transparent >= 0 && Transparent < 256) Palette[Transparent] = 0;

    std::vector<GifPixelType> Line(static_cast<std::size_t>(Frame.Width));
    auto PutRow = [&](std::int64_t Y) {
      // Frame rows land at their place on the screen. For example, with Top 2, Y 3, Width 110 and
      // Left 90, the row starts at pixel 5 * 110 + 90 = 640.
      std::uint32_t* Row = Image.Pixels.data() + (Top + Y) * Width + Left;
      for (int X = 0; X < Frame.Width; ++X) Row[X] = Palette[Line[static_cast<std::size_t>(X)]];
    };
    bool Damaged = false;
    // Once a read fails, later calls neither read nor write, so those rows keep what MakeRaster
    // gave them. Only a failure on the frame's first row (Y 0 in both layouts) throws.
    auto ReadRow = [&](std::int64_t Y) {
      if (!Damaged && DGifGetLine(Gif.get(), Line.data(), Frame.Width) == GIF_ERROR) {
        // A truncated or damaged frame keeps the rows read so far.
        if (Y == 0) Fail(Gif->Error);
        Damaged = true;
      }
      if (!Damaged) PutRow(Y);
    };
    if (Frame.Interlace) {
      // Each DGifGetLine returns the next stored row, and the passes map it to its display row: 0,
      // 8, 16...; then 4, 12...; then 2, 6, 10...; then 1, 3, 5....
      static constexpr int Start[] = {0, 4, 2, 1}, Step[] = {8, 8, 4, 2};
      for (int Pass = 0; Pass < 4; ++Pass)
        for (std::int64_t Y = Start[Pass]; Y < Frame.Height; Y += Step[Pass]) ReadRow(Y);
    } else {
      for (std::int64_t Y = 0; Y < Frame.Height; ++Y) ReadRow(Y);
    }
    UpdateHasAlpha(Image);
    return MakeRasterPicture(std::move(Image));
  }
}

}  // namespace platform
