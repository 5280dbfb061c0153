/*
 * Finds where files live on this machine: the program's folder, its data folder, the loaded
 * presentation's folder, and the file behind a media name stored in a presentation. Stored names
 * are Windows-1252 Windows paths. LocateMediaFile tries them as stored, then walks them below
 * PresentationFolder with FolderSearch, which falls back to a unique case-insensitive entry per
 * path name. FileExistsNotFolder emulates a wildcard file search with WildcardMatch over the
 * entries of one folder. The two globals are shared state: SetPresentationFolder must run before
 * LocateMediaFile can search below the show's folder.
 */
#include "Tools/MediaFiles.h"

#include <cerrno>
#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

#include "Platform/Core/Cp1252.h"
#include "Tools/FileNames.h"

// Initialised during static initialisation by reading the executable's link, before main runs.
std::string ProgramFolder = ExecutableFolder();
std::string PresentationFolder;

namespace {

bool HasNul(std::string_view Name) { return Name.find('\0') != std::string_view::npos; }

enum class EntryKind { Missing, Folder, File };

EntryKind KindOf(const std::string& Name) {
  struct stat Info {};
  // stat follows symbolic links, and anything that is not a folder (a device or pipe too) counts
  // as a file.
  if (Name.empty() || HasNul(Name) || ::stat(Name.c_str(), &Info) != 0) return EntryKind::Missing;
  return S_ISDIR(Info.st_mode) ? EntryKind::Folder : EntryKind::File;
}

bool ExistsAsFile(const std::string& Name) { return KindOf(Name) == EntryKind::File; }

// Length of the UTF-8 character starting at Text[I] (1 for a stray byte).
std::size_t CharLength(std::string_view Text, std::size_t I) {
  const auto Lead = static_cast<unsigned char>(Text[I]);
  // Continuation bytes (below 0xC0) count as one byte. The min keeps a sequence cut off at the end
  // of Text from running past it.
  std::size_t N = Lead < 0xC0 ? 1 : Lead < 0xE0 ? 2 : Lead < 0xF0 ? 3 : 4;
  return std::min(N, Text.size() - I);
}

// '*' matches any run of characters, '?' exactly one; all else literally.
bool WildcardMatch(std::string_view Pattern, std::string_view Text) {
  // Greedy matching with backtracking to the last '*' only. For pattern "a*c" and text "abbc", the
  // two 'b's make the star take one more character each until 'c' matches.
  std::size_t P = 0, T = 0;
  std::size_t StarP = std::string_view::npos, StarT = 0;
  while (T < Text.size()) {
    if (P < Pattern.size() && Pattern[P] == '*') {
      StarP = P++;
      StarT = T;
    } else if (P < Pattern.size() && Pattern[P] == '?') {
      ++P;
      T += CharLength(Text, T);
    } else if (P < Pattern.size() && Pattern[P] == Text[T]) {
      ++P;
      ++T;
    } else if (StarP != std::string_view::npos) {
      P = StarP + 1;
      // The star grows by a whole UTF-8 character, so wildcards consume characters while literal
      // pattern characters compare byte by byte.
      StarT += CharLength(Text, StarT);
      T = StarT;
    } else {
      return false;
    }
  }
  while (P < Pattern.size() && Pattern[P] == '*') ++P;
  return P == Pattern.size();
}

// Names of the entries of Folder ("" = the current folder), without "." and "..".
std::vector<std::string> EntryNames(const std::string& Folder) {
  std::vector<std::string> Names;
  std::error_code Error;
  // Any error while opening or stepping ends the list silently; a missing folder gives no names.
  std::filesystem::directory_iterator It(Folder.empty() ? "." : Folder, Error), End;
  for (; !Error && It != End; It.increment(Error)) Names.push_back(It->path().filename().string());
  return Names;
}

}  // namespace

std::string ExecutableFolder() {
  std::error_code Error;
  // This depends on the Linux /proc file system; without it the folder is empty.
  const std::filesystem::path Exe = std::filesystem::read_symlink("/proc/self/exe", Error);
  if (Error) return {};
  return IncludeTrailingDelimiter(Exe.parent_path().string());
}

void SetProgramFolder(std::string_view Folder) { ProgramFolder = IncludeTrailingDelimiter(Folder); }

std::string GetProgramDataFolder() {
  const char* Override = std::getenv("LMO_DATA_DIR");
  if (Override && *Override) return IncludeTrailingDelimiter(Override);
  // Beside the program in a build tree; where an installation puts it
  // (PREFIX/bin/../share/lumora/Data) otherwise.
  const std::string Beside = ProgramFolder + "Data/";
  const std::string Installed =
      (std::filesystem::path(ProgramFolder) / "../share/lumora/Data/").lexically_normal().string();
  std::error_code Error;
  if (std::filesystem::is_directory(Beside, Error)) return Beside;
  if (std::filesystem::is_directory(Installed, Error)) return Installed;
  // The warning is printed at most once per process and not at all when ProgramFolder is empty.
  // The folder beside the program is returned even when missing, so callers still get a path.
  static bool Reported = false;
  if (!Reported && !ProgramFolder.empty()) {
    Reported = true;
    std::fprintf(stderr, "%s: no data folder (%s or %s): transitions lose their masks, the bar its buttons\n",
                 program_invocation_short_name, Beside.c_str(), Installed.c_str());
  }
  return Beside;
}

void SetPresentationFolder(std::string_view FileName) {
  if (FileName.empty()) {
    PresentationFolder.clear();
    return;
  }
  const std::string Folder = StoredFolderPart(FileName);
  PresentationFolder = Folder.empty() ? std::string("./") : IncludeTrailingDelimiter(Folder);
}

bool FileExistsNotFolder(std::string_view Name) {
  if (Name.empty() || HasNul(Name)) return false;
  const std::size_t Slash = Name.find_last_of('/');
  const std::string_view Pattern = Slash == std::string_view::npos ? Name : Name.substr(Slash + 1);
  // Without a wildcard in the file name part, the name is checked directly and no folder is
  // listed.
  if (Pattern.find_first_of("*?") == std::string_view::npos) return ExistsAsFile(std::string(Name));

  const std::string Folder(Slash == std::string_view::npos ? std::string_view() : Name.substr(0, Slash + 1));
  std::vector<std::string> Matches;
  for (std::string& Entry : EntryNames(Folder))
    if (WildcardMatch(Pattern, Entry)) Matches.push_back(std::move(Entry));
  // Only the first two matches in byte order are examined, as in the header's rule.
  std::sort(Matches.begin(), Matches.end());
  if (Matches.empty()) return false;
  const EntryKind First = KindOf(Folder + Matches[0]);
  if (First == EntryKind::File) return true;
  return Matches.size() > 1 && KindOf(Folder + Matches[1]) == EntryKind::File;
}

namespace {

bool IsDriveQualified(std::string_view Name) {
  return Name.size() >= 2 && Name[1] == ':' &&
         ((Name[0] >= 'A' && Name[0] <= 'Z') || (Name[0] >= 'a' && Name[0] <= 'z'));
}

// One folder or file name of a stored path, in both encodings.
struct Component {
  std::string Cp1252;
  std::string Utf8;
};

// The folder and file names of a stored path: split at '\' and '/', without
// empty names, "." and a leading drive ("C:").
std::vector<Component> SplitStoredName(std::string_view StoredName) {
  std::string_view Rest = StoredName;
  if (IsDriveQualified(Rest)) Rest.remove_prefix(2);
  std::vector<Component> Parts;
  while (!Rest.empty()) {
    const std::size_t Cut = Rest.find_first_of("\\/");
    const std::string_view Part = Rest.substr(0, Cut);
    // Each name is kept in both encodings: UTF-8 for the exact lookup on disk, Windows-1252 for
    // case folding. ".." stays in the list for LocateMediaFile.
    if (!Part.empty() && Part != ".") Parts.push_back({std::string(Part), platform::Cp1252ToUtf8(Part)});
    if (Cut == std::string_view::npos) break;
    Rest.remove_prefix(Cut + 1);
  }
  return Parts;
}

// Looks relative paths up below one folder, reading each folder's entries
// at most once.
class FolderSearch {
public:
  explicit FolderSearch(std::string Root) : Root_(std::move(Root)) {}

  // The path below the root that names an existing file for Parts: per
  // name the exact one, else the one entry of the right kind (folder on the
  // way, file at the end) equal to it ignoring case. Sets CaseDiffers when a
  // name was matched ignoring case; "" when there is no such file.
  std::string Find(const std::vector<Component>& Parts, std::size_t First, bool& CaseDiffers) {
    std::string Relative;
    CaseDiffers = false;
    for (std::size_t I = First; I < Parts.size(); ++I) {
      // Every name but the last must be a folder; the last must be a file.
      const EntryKind Wanted = I + 1 == Parts.size() ? EntryKind::File : EntryKind::Folder;
      const std::string Exact = Relative + Parts[I].Utf8;
      if (KindOf(Root_ + Exact) == Wanted) {
        Relative = Exact;
      } else {
        const std::string Match = UniqueCaseInsensitiveMatch(Relative, Parts[I].Cp1252, Wanted);
        if (Match.empty()) return {};
        Relative += Match;
        CaseDiffers = true;
      }
      // Folders are joined with '/' so that Relative can be appended to Root_ directly.
      if (Wanted == EntryKind::Folder) Relative += '/';
    }
    return Relative;
  }

private:
  std::string UniqueCaseInsensitiveMatch(const std::string& Folder, const std::string& Name1252, EntryKind Wanted) {
    const std::string Key = platform::FoldCaseCp1252(Name1252);
    auto Cached = Entries_.find(Folder);
    // The cache is keyed by the relative folder, so each folder is listed once per FolderSearch,
    // across all Find calls.
    if (Cached == Entries_.end()) Cached = Entries_.emplace(Folder, EntryNames(Root_ + Folder)).first;
    std::string Found;
    for (const std::string& Entry : Cached->second) {
      std::string Entry1252;
      // Entries whose names cannot be written in Windows-1252 never match ignoring case.
      if (!platform::TryUtf8ToCp1252(Entry, Entry1252) || platform::FoldCaseCp1252(Entry1252) != Key) continue;
      if (KindOf(Root_ + Folder + Entry) != Wanted) continue;
      // A second candidate of the right kind ends the search with "", even if the first would have
      // led to the file.
      if (!Found.empty()) return {};  // more than one: no guess
      Found = Entry;
    }
    return Found;
  }

  std::string Root_;
  std::map<std::string, std::vector<std::string>> Entries_;
};

}  // namespace

MediaLocation LocateMediaFile(std::string_view StoredName) {
  MediaLocation Result;
  try {
    if (StoredName.empty() || HasNul(StoredName)) return Result;
    // A drive letter or a network share names nothing on this machine; read
    // relative to the current folder it would find unrelated files.
    const bool WindowsAbsolute = IsDriveQualified(StoredName) || StoredName.substr(0, 2) == "\\\\";
    std::string AsStored = platform::Cp1252ToUtf8(StoredName);
    // Backslashes become '/' so that a relative Windows path such as "Bilder\a.jpg" is usable on
    // this machine.
    std::replace(AsStored.begin(), AsStored.end(), '\\', '/');
    if (!WindowsAbsolute && ExistsAsFile(AsStored)) {
      Result.Path = AsStored;
      Result.Origin = MediaOrigin::AsStored;
      return Result;
    }
    if (PresentationFolder.empty()) return Result;

    const std::vector<Component> Parts = SplitStoredName(StoredName);
    // Only the names after the last ".." are searched, so that the search
    // never leaves the presentation folder's tree.
    std::size_t First = 0;
    // For "..\Bilder\a.jpg" the parts are "..", "Bilder", "a.jpg", and First becomes 1.
    for (std::size_t I = 0; I < Parts.size(); ++I)
      if (Parts[I].Cp1252 == "..") First = I + 1;
    // A stored name ending in ".." or made only of "." and ".." leaves nothing to search.
    if (First >= Parts.size()) return Result;
    // Only a name that is neither rooted, nor on a drive or share, nor holding ".." can count as
    // found below the presentation folder as a whole.
    const bool Relative = !WindowsAbsolute && StoredName.front() != '\\' && StoredName.front() != '/' && First == 0;

    FolderSearch Search(PresentationFolder);
    // Each pass drops one more leading name. A rooted "\Bilder\a.jpg" found in full at Start 0 is
    // still reported as TrailingPart.
    for (std::size_t Start = First; Start < Parts.size(); ++Start) {
      bool CaseDiffers = false;
      const std::string Found = Search.Find(Parts, Start, CaseDiffers);
      if (Found.empty()) continue;
      Result.Path = PresentationFolder + Found;
      Result.RelativeName = Found;
      Result.Origin = Relative && Start == 0 ? MediaOrigin::BelowPresentationFolder : MediaOrigin::TrailingPart;
      Result.CaseDiffers = CaseDiffers;
      return Result;
    }
    return Result;
  } catch (...) {
    return MediaLocation{};
  }
}

std::string ResolveMediaFile(std::string_view StoredName) { return LocateMediaFile(StoredName).Path; }

std::string FileNameTakenIgnoringCase(const std::string& Name) {
  if (ExistsAsFile(Name)) return Name;
  const std::size_t Slash = Name.find_last_of('/');
  const std::string Folder = Slash == std::string::npos ? std::string() : Name.substr(0, Slash + 1);
  std::string Wanted;
  // A name that cannot be written in Windows-1252 cannot be compared ignoring case, so the answer
  // is "".
  if (!platform::TryUtf8ToCp1252(Name.substr(Folder.size()), Wanted)) return {};
  Wanted = platform::FoldCaseCp1252(Wanted);
  std::vector<std::string> Names = EntryNames(Folder);
  // Sorting makes "the first file" mean the first in byte order, whatever order the directory
  // listing had.
  std::sort(Names.begin(), Names.end());
  for (const std::string& Entry : Names) {
    std::string Entry1252;
    if (platform::TryUtf8ToCp1252(Entry, Entry1252) && platform::FoldCaseCp1252(Entry1252) == Wanted &&
        ExistsAsFile(Folder + Entry))
      return Folder + Entry;
  }
  return {};
}

std::string DescribeMediaLocation(const MediaLocation& Location) {
  std::string Text;
  switch (Location.Origin) {
    // A missing medium returns at once, so no case remark is ever added to it.
    case MediaOrigin::Missing: return "missing";
    case MediaOrigin::AsStored: Text = "at the stored name"; break;
    case MediaOrigin::BelowPresentationFolder: Text = "at the stored relative name below the show's folder"; break;
    case MediaOrigin::TrailingPart: Text = "below the show's folder as " + Location.RelativeName; break;
  }
  if (Location.CaseDiffers) Text += ", case differs";
  return Text;
}
