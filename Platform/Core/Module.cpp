/*
 * Loads module files with dlopen and hands out their entry points. ModuleFolders lists the search
 * folders, and Load opens the first regular file found in them, in order. ModuleEntry keeps, for
 * each file name and under one mutex, either the loaded module or the failure text. Each file is
 * therefore loaded or reported at most once per process.
 */
#include "Platform/Core/Module.h"

#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace platform {

LoadedModule::LoadedModule(const std::string& Path) : Path_(Path) {
  // RTLD_NOW resolves every symbol now, so a missing dependency fails here rather than at a later
  // call. RTLD_LOCAL keeps the module's symbols out of the global symbol lookup.
  Handle_ = dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!Handle_) {
    const char* Why = dlerror();
    throw ModuleError(Why ? Why : Path + ": cannot be loaded");
  }
}

LoadedModule::~LoadedModule() {
  if (Handle_) dlclose(Handle_);
}

LoadedModule::LoadedModule(LoadedModule&& Other) noexcept
    : Handle_(std::exchange(Other.Handle_, nullptr)), Path_(std::move(Other.Path_)) {}

LoadedModule& LoadedModule::operator=(LoadedModule&& Other) noexcept {
  if (this != &Other) {
    if (Handle_) dlclose(Handle_);
    Handle_ = std::exchange(Other.Handle_, nullptr);
    Path_ = std::move(Other.Path_);
  }
  return *this;
}

void* LoadedModule::Symbol(const char* Name) const {
  // Clears any stale error before the lookup.
  dlerror();
  void* Address = dlsym(Handle_, Name);
  if (!Address) throw ModuleError(Path_ + ": has no entry point " + Name);
  return Address;
}

std::vector<std::string> ModuleFolders() {
  std::vector<std::string> Folders;
  if (const char* Dir = std::getenv("LMO_MODULE_DIR"); Dir && *Dir) Folders.emplace_back(Dir);
  std::error_code Error;
  // When the program's path cannot be read, only LMO_MODULE_DIR is searched, and with that unset
  // the error says "no folder".
  const std::filesystem::path Exe = std::filesystem::read_symlink("/proc/self/exe", Error);
  if (!Error && Exe.has_parent_path()) {
    const std::filesystem::path Own = Exe.parent_path();
    Folders.push_back(Own.string());
    Folders.push_back((Own.parent_path() / "lib" / "lumora").string());
    Folders.push_back((Own.parent_path() / "bin").string());
  }
  // Installed in bin/, the program's folder and ../bin are one: each once.
  std::vector<std::string> Unique;
  for (std::string& Folder : Folders)
    if (std::find(Unique.begin(), Unique.end(), Folder) == Unique.end()) Unique.push_back(std::move(Folder));
  return Unique;
}

namespace {

struct ModuleSlot {
  std::optional<LoadedModule> Module;
  std::string Failure;  // why it could not be loaded; kept for every later use
};

LoadedModule Load(const std::string& FileName) {
  const std::vector<std::string> Folders = ModuleFolders();
  std::string Searched;
  for (const std::string& Folder : Folders) {
    const std::filesystem::path Candidate = std::filesystem::path(Folder) / FileName;
    std::error_code Error;
    // The first regular file found ends the search even if it fails to load: its error is wrapped
    // and later folders are not tried.
    if (std::filesystem::is_regular_file(Candidate, Error)) {
      try {
        return LoadedModule(Candidate.string());
      } catch (const ModuleError& Broken) {
        throw ModuleError("module " + FileName + " cannot be loaded: " + Broken.what());
      }
    }
    if (!Searched.empty()) Searched += ", ";
    Searched += Folder;
  }
  throw ModuleError("module " + FileName + " not found (looked in " + (Searched.empty() ? "no folder" : Searched) +
                    ")");
}

}  // namespace

void* ModuleEntry(const std::string& FileName, const char* EntryName) {
  static std::mutex Mutex;
  static std::map<std::string, ModuleSlot> Slots;
  std::lock_guard Lock(Mutex);
  ModuleSlot& Slot = Slots[FileName];
  // An empty slot with no failure is loaded once. A slot with a recorded failure rethrows that
  // failure without searching again.
  if (!Slot.Module && Slot.Failure.empty()) {
    try {
      Slot.Module.emplace(Load(FileName));
    } catch (const ModuleError& Error) {
      Slot.Failure = Error.what();
      // Said once on the terminal: what depends on the module (videos, some
      // picture formats) is then left out wherever it is used.
      std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, Slot.Failure.c_str());
    }
  }
  if (!Slot.Module) throw ModuleError(Slot.Failure);
  try {
    // A missing entry point is not recorded: the module stays loaded, and each call looks the
    // symbol up anew.
    return Slot.Module->Symbol(EntryName);
  } catch (const ModuleError& Error) {
    throw ModuleError("module " + FileName + " cannot be used: " + Error.what());
  }
}

}  // namespace platform
