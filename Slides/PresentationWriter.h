#pragma once
// Writes a presentation the natural way: the container header (file type and
// user value of the presentation), then one slide chunk per slide holding its
// object count and one record per object (class name, size, payload).
#include <string>

#include "Platform/Core/AtomicFile.h"

class TSlides;
class TStream;

void SavePresentationToStream(const TSlides& Slides, TStream& Stream);
// Writes the file atomically (see platform::AtomicFileWriter): a failure
// leaves an existing file as it was. With ExistingTarget::Keep an existing
// file is never replaced (platform::AtomicFileError, FileExists()).
void SavePresentationToFile(const TSlides& Slides, const std::string& FileName,
                            platform::ExistingTarget Existing = platform::ExistingTarget::Replace);
