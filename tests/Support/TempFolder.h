#pragma once
// The tests' temporary folder: a fresh folder under the system's temporary
// folder, removed with its contents at the end of the test; and the two
// questions tests ask of files in it.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

class TempFolder {
public:
  TempFolder() {
    std::string Pattern = (std::filesystem::temp_directory_path() / "lmo-test-XXXXXX").string();
    if (!::mkdtemp(Pattern.data())) std::abort();
    Path_ = Pattern + "/";
  }
  ~TempFolder() {
    std::error_code Ignored;
    std::filesystem::remove_all(Path_, Ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder with a trailing '/'.
  const std::string& Path() const { return Path_; }
  // The full path of Name (relative) in the folder; nothing is created.
  std::string operator/(const std::string& Name) const { return Path_ + Name; }

  // Creates Name (relative, UTF-8) holding Contents; answers the full path.
  std::string File(const std::string& Name, const std::string& Contents = "x") const {
    std::ofstream(Path_ + Name, std::ios::binary) << Contents;
    return Path_ + Name;
  }
  std::string Folder(const std::string& Name) const {
    std::filesystem::create_directories(Path_ + Name);
    return Path_ + Name;
  }

private:
  std::string Path_;
};

namespace testsupport {

// The whole content of a file (empty when it cannot be read).
inline std::string ReadAll(const std::string& Name) {
  std::ifstream In(Name, std::ios::binary);
  std::ostringstream S;
  S << In.rdbuf();
  return S.str();
}

// The names in Folder, sorted, so a test sees any file left behind.
inline std::vector<std::string> Entries(const std::string& Folder) {
  std::vector<std::string> Names;
  for (const auto& E : std::filesystem::directory_iterator(Folder)) Names.push_back(E.path().filename().string());
  std::sort(Names.begin(), Names.end());
  return Names;
}

}  // namespace testsupport
