#pragma once
// Modules of our own that the programs load on first use (dlopen): the heavy
// libraries behind them (FFmpeg's, GraphicsMagick) are then paid for only by
// a show that needs them, not by every start of the programs.
//
// A module file is looked for, first hit wins, in:
//   1. the folder named by LMO_MODULE_DIR (tests, a moved build),
//   2. the program's own folder (the build tree's bin/),
//   3. ../lib/lumora from the program's folder (the installed layout),
//   4. ../bin from the program's folder (tests and fuzzers beside bin/).
// A module is loaded once per process and stays loaded; a module that is
// missing or cannot be loaded is reported by a ModuleError, the same one on
// every later use (it is not looked for again), and once on stderr.
#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

class ModuleError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// One dlopen handle. Closing it does not unmap the module (it is opened with
// RTLD_NODELETE): threads and exit handlers of the libraries behind it may
// outlive the handle.
class LoadedModule {
public:
  explicit LoadedModule(const std::string& Path);  // throws ModuleError
  ~LoadedModule();
  LoadedModule(LoadedModule&& Other) noexcept;
  LoadedModule& operator=(LoadedModule&& Other) noexcept;
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  // The address of an exported symbol; throws ModuleError when it is absent.
  void* Symbol(const char* Name) const;
  const std::string& Path() const { return Path_; }

private:
  void* Handle_ = nullptr;
  std::string Path_;
};

// The folders searched, in order (those that cannot be known are left out).
std::vector<std::string> ModuleFolders();

// The entry point EntryName of the module file FileName ("lmo-video.so"),
// loaded on the first call; thread-safe. Throws ModuleError with a message
// that names the module, what went wrong and where it was looked for.
void* ModuleEntry(const std::string& FileName, const char* EntryName);

// The table of functions a module offers through its entry point (a
// function without arguments returning a pointer to Table), kept in Slot:
// the one already there (given by a program that linked the implementation,
// or loaded before), else the module's. Thread-safe; throws ModuleError.
template <class Table>
const Table& ModuleTable(std::atomic<const Table*>& Slot, const char* FileName, const char* EntryName) {
  if (const Table* Known = Slot.load()) return *Known;
  using Entry = const Table* (*)();
  const Table* Offered = reinterpret_cast<Entry>(ModuleEntry(FileName, EntryName))();
  if (!Offered) throw ModuleError(std::string("module ") + FileName + " offers no " + EntryName);
  const Table* Expected = nullptr;
  Slot.compare_exchange_strong(Expected, Offered);
  return *Slot.load();
}

}  // namespace platform
