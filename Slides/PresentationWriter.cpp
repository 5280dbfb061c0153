/*
 * Serializes a presentation into a container stream, and saves it to a file by building the whole
 * stream in memory first and then writing those bytes atomically. The stream gets the
 * presentation's file type and user value, then one chunk per slide with its object count and, per
 * object, the class name followed by a sized subchunk holding that object's own SaveToStream
 * output.
 */
#include "Slides/PresentationWriter.h"

#include "CKS/CKSStreamWinTypes.h"
#include "CKS/Streams.h"
#include "Platform/Core/AtomicFile.h"
#include "Slides/Slides.h"

void SavePresentationToStream(const TSlides& Slides, TStream& Stream) {
  TCKSStreamWinTypes Writer(&Stream, cksModeCreate);
  Writer.SetFileType(Slides.FileType);
  Writer.SetUserValue(Slides.UserValue);
  for (const auto& Slide : Slides.Slides) {
    Writer.BeginWriteChunk(SlideChunkType);
    Writer.WriteInteger(Slide->Objects.Count());
    for (std::int32_t I = 0; I < Slide->Objects.Count(); ++I) {
      TDavazozavPlugin* Obj = Slide->Objects.Objects(I);
      Writer.WriteString(std::string(Obj->ClassName()));
      // The record size counts from its own first byte to the record's end.
      Writer.BeginWriteSubChunk();
      Obj->SaveToStream(Writer);
      Writer.EndWriteSubChunk();
    }
    Writer.EndWriteChunk();
  }
  Writer.Close();
}

// Serializing fully before the write starts means an exception while saving an object never
// reaches the file.
void SavePresentationToFile(const TSlides& Slides, const std::string& FileName, platform::ExistingTarget Existing) {
  TMemoryStream Memory;
  SavePresentationToStream(Slides, Memory);
  const auto& Bytes = Memory.Bytes();
  platform::WriteFileAtomically(FileName, std::string_view(reinterpret_cast<const char*>(Bytes.data()), Bytes.size()),
                                Existing);
}
