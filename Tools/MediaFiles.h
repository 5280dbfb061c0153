#pragma once
// The program's folders and the resolution of media file names stored in a
// presentation.
//
// Encodings: ProgramFolder, PresentationFolder and every name handed to or
// returned from the file system here are UTF-8 paths of this machine. Stored
// media names are Windows-1252 text as read from the file; ResolveMediaFile
// converts them.
#include <cstdint>
#include <string>
#include <string_view>

// The folder of the running executable, with a trailing '/'. Set when the
// program starts; lmotool and tests may point it elsewhere (SetProgramFolder).
extern std::string ProgramFolder;
// The folder of the loaded presentation with a trailing delimiter, or empty
// while none is loaded.
extern std::string PresentationFolder;

// The folder of /proc/self/exe with a trailing '/' (empty if unreadable).
std::string ExecutableFolder();
// ProgramFolder := IncludeTrailingDelimiter(Folder).
void SetProgramFolder(std::string_view Folder);

// ProgramFolder + "Data/", else ProgramFolder + "../share/lumora/Data/" (an
// installation), whichever exists (said once on stderr when neither does):
// the mask pictures, the typewriter sound, the button pictures. When
// the environment variable LMO_DATA_DIR is set and not empty, that folder
// (with a trailing '/') instead, so tests and tools run from a build tree
// find the data. Nothing is created.
std::string GetProgramDataFolder();

// PresentationFolder := IncludeTrailingDelimiter(folder part of FileName).
// FileName is the presentation's path as the file system knows it. A bare
// file name (no folder part) means the current folder and gives "./", so that
// `lmoplayer show.lmo` finds the media beside the show; the empty name gives
// the empty folder.
void SetPresentationFolder(std::string_view FileName);

// True when the entries matching Name include a file that is not a folder,
// judged as the platform's file search does: the first match (matches in
// byte order of their names) is not a folder, or it is and a second match
// exists that is not. The file name part may hold the wildcards '*' (any
// run of characters) and '?' (one character); the folder part is literal.
// False when nothing matches, for the empty name, and for names with a NUL.
bool FileExistsNotFolder(std::string_view Name);

// How a stored media name was found on this machine.
enum class MediaOrigin : std::uint8_t {
  Missing,
  AsStored,                 // the stored name itself
  BelowPresentationFolder,  // a relative stored name, below PresentationFolder
  TrailingPart,             // the stored path's last folders and file name, below PresentationFolder
};

struct MediaLocation {
  std::string Path;  // UTF-8; "" when missing
  MediaOrigin Origin = MediaOrigin::Missing;
  std::string RelativeName;  // below PresentationFolder as found on disk ('/' separated)
  bool CaseDiffers = false;  // a folder or file name was matched ignoring case
};

// Finds the file on this machine for a stored media name (never an error).
// Stored names are Windows paths; '\' and '/' both separate folders. The
// first of these that names a file (not a folder) wins:
//  1. the stored name itself, converted to UTF-8 (absolute, or relative to
//     the current folder); names with a drive letter or of a network share
//     are skipped here, as they name nothing on this machine;
//  then, when PresentationFolder is set,
//  2. a relative stored name below PresentationFolder
//     ("Bilder\foto.jpg" -> Bilder/foto.jpg);
//  3. the stored path's trailing folders and file name below
//     PresentationFolder, longest first ("D:\Vortrag\Bilder\Foto.JPG" ->
//     Vortrag/Bilder/Foto.JPG, Bilder/Foto.JPG, Foto.JPG).
// In 2 and 3 a folder or file name that does not exist exactly is matched by
// the one entry of its folder equal to it ignoring case (Windows-1252 case
// folding); with two or more such entries nothing is guessed. "." is
// skipped, and only the names after a ".." are used, so nothing outside
// PresentationFolder's tree is searched except the stored name itself.
// Wildcard characters are ordinary characters; a name with a NUL is missing.
MediaLocation LocateMediaFile(std::string_view StoredName);

// LocateMediaFile(StoredName).Path: the file, or "" when the medium is missing.
std::string ResolveMediaFile(std::string_view StoredName);

// The file that takes up Name on a file system that ignores case (a Windows
// disk, a USB stick): Name itself when it is a file, else the first file
// (by name) in Name's folder whose name equals Name's ignoring case
// (Windows-1252 case folding); "" when there is none.
std::string FileNameTakenIgnoringCase(const std::string& Name);

// A few words on how Location was found ("below the show's folder as
// Bilder/Foto.JPG, case differs"), for reports.
std::string DescribeMediaLocation(const MediaLocation& Location);
