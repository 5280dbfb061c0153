// The authoring-side file and clipboard operations of every slide object:
// the export copy of its media, freeing an options frame, and the object
// copy record on the clipboard.
#include <filesystem>
#include <system_error>

#include "CKS/CKSStreamWinTypes.h"
#include "CKS/Streams.h"
#include "Platform/App/Clipboard.h"
#include "Platform/App/Control.h"
#include "Platform/Core/Cp1252.h"
#include "PluginEngine/PluginLists.h"
#include "SlideObjects/DavazozavPlugin.h"
#include "Tools/FileCopy.h"
#include "Tools/FileNames.h"
#include "Tools/MediaFiles.h"

namespace {

// Creates Folder (and its parents) when it does not exist yet; a failure
// shows when the copy into it fails.
void MakeFolder(const std::string& Folder) {
  std::error_code Ignored;
  if (!Folder.empty()) std::filesystem::create_directories(Folder, Ignored);
}

}  // namespace

std::vector<std::string> TDavazozavPlugin::CollectFiles(const std::string& TargetFolder,
                                                        const std::string& MediaSubfolder,
                                                        const std::string& ProgramSubfolder, void* Reserved,
                                                        const TCopyProgress& Progress) {
  (void)Reserved;
  std::vector<std::string> Failed;
  const std::string MediaFolder = IncludeTrailingDelimiter(TargetFolder) + IncludeTrailingDelimiter(MediaSubfolder);
  for (const std::string& Name : UsedFilenames()) {
    // Stored names are Windows paths of the machine the show was made on;
    // the file is wherever the player would find it now.
    const std::string Source = ResolveMediaFile(Name);
    if (Source.empty()) {
      Failed.push_back(Name);
      continue;
    }
    std::string Target = MediaFolder + platform::Cp1252ToUtf8(StoredFileNamePart(Name));
    // A name counts as taken also when it differs only in case, so that the
    // exported folder stays whole on a disk that ignores case.
    std::string Taken = FileNameTakenIgnoringCase(Target);
    if (!Taken.empty()) {
      if (SameFile(Source, Taken, false)) {
        if (Taken != Target) FileCopiedAs(Name, platform::Utf8ToCp1252(StoredFileNamePart(Taken)));
        continue;
      }
      bool Identical = false;
      do {
        Target = NextNumberedFileName(Target, 0);
        Taken = FileNameTakenIgnoringCase(Target);
        if (!Taken.empty() && SameFile(Source, Taken, true)) {
          Identical = true;
          Target = Taken;
          break;
        }
      } while (!Taken.empty());
      FileCopiedAs(Name, platform::Utf8ToCp1252(StoredFileNamePart(Target)));
      if (Identical) continue;
    }
    MakeFolder(MediaFolder);
    if (!CopyFileWithProgress(Source, Target, Progress)) Failed.push_back(Name);
  }

  const std::string ProgramFolderTarget =
      IncludeTrailingDelimiter(TargetFolder) + IncludeTrailingDelimiter(ProgramSubfolder);
  for (const std::string& Name : UsedProgramFilenames()) {
    const std::string Target = ProgramFolderTarget + Name;
    if (FileExistsNotFolder(Target)) continue;
    MakeFolder(ProgramFolderTarget);
    if (!CopyFileWithProgress(GetProgramDataFolder() + Name, Target, Progress)) Failed.push_back(Name);
  }
  return Failed;
}

void TDavazozavPlugin::FreeOptions(platform::Control* Parent) {
  if (Parent) Parent->FreeOwned();
}

std::vector<std::uint8_t> ObjectCopyRecord(TDavazozavPlugin& Obj) {
  TMemoryStream Memory;
  {
    TCKSStreamWinTypes Writer(&Memory, cksModeCreate);
    Writer.SetFileType(ObjectCopyFileType);
    Writer.SetUserValue(ObjectCopyUserValue);
    // One chunk, its header back-patched once the payload is written.
    const std::int64_t Start = Writer.WriteEmptyChunkHeader();
    Writer.WriteString(std::string(Obj.ClassName()));
    Obj.SaveToStream(Writer);
    const std::int64_t End = Writer.GetPosition();
    const std::int64_t Size = Writer.SizeSince(Start);
    Writer.SetPosition(Start);
    Writer.WriteChunkHeader(ObjectCopyChunkType, Size);
    Writer.IncChunkCount();
    Writer.SetPosition(End);
    Writer.Close();
  }
  return Memory.Bytes();
}

std::unique_ptr<TDavazozavPlugin> ObjectFromCopyRecord(const std::vector<std::uint8_t>& Record) {
  TMemoryStream Memory(Record);
  TCKSStreamWinTypes Reader(&Memory, cksModeRead);
  if (Reader.GetFileType() != ObjectCopyFileType || Reader.Header().ChunkCount < 1)
    throw EObjectCopyRecordError("not an object copy record (file type " + std::to_string(Reader.GetFileType()) + ", " +
                                 std::to_string(Reader.Header().ChunkCount) + " chunk(s))");
  TCKSChunkHeader Header{};
  Reader.ReadChunkHeader(Header);
  if (Header.ChunkType != ObjectCopyChunkType)
    throw EObjectCopyRecordError("not an object copy record (chunk type " + std::to_string(Header.ChunkType) + ")");
  const std::string ClassName = Reader.ReadString();
  const TPluginClassRef Class = FindPluginOrNone(ClassName);
  if (!Class)
    throw EObjectCopyRecordError("no slide object class \"" + platform::Cp1252ToUtf8(ClassName) + "\" is registered");
  std::unique_ptr<TDavazozavPlugin> Obj = CreateSlideObject(Class);
  Obj->LoadFromStream(Reader);
  return Obj;
}

void TDavazozavPlugin::CopyToClipboard() {
  platform::SetClipboardData({ObjectCopyMimeType, ObjectCopyFormatName}, ObjectCopyRecord(*this));
}
