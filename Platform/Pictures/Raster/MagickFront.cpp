// DecodeWithMagick on the programs' side: the decoder is in the module.
#include "Platform/Core/Module.h"
#include "Platform/Pictures/DecoderSupport.h"
#include "Platform/Pictures/Raster/MagickModule.h"

namespace platform {

// Looks up the entry point in the module and calls it to obtain the decoder's function pointer,
// then forwards the call. A load failure and a null pointer both surface as PictureError.
std::unique_ptr<Picture> DecodeWithMagick(const char* Magick, Bytes Data, bool Premultiplied) {
  using EntryPoint = MagickDecoder (*)();
  MagickDecoder Decode = nullptr;
  try {
    Decode = reinterpret_cast<EntryPoint>(ModuleEntry(MagickModuleFile, MagickModuleEntry))();
  } catch (const ModuleError& Error) {
    throw PictureError(std::string("GraphicsMagick nicht verfügbar: ") + Error.what());
  }
  if (!Decode) throw PictureError("GraphicsMagick nicht verfügbar");
  return Decode(Magick, Data, Premultiplied);
}

}  // namespace platform
