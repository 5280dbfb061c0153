#pragma once
// Writing a file so that readers only ever see the old contents or the
// complete new ones: the data goes into a temporary file beside the target
// (same folder, so the same file system), is flushed to the disk, and the
// temporary file is then renamed to the target name. A failure at any point
// removes the temporary file and leaves the target as it was; a crash leaves
// at most a stray temporary file (".NAME.tmp-XXXXXX"), never a partial target.
//
// Every writer of whole files in the system should go through this.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform {

// What to do when the target already exists when the new file is put in place.
enum class ExistingTarget : std::uint8_t {
  Replace,  // replace it in one step
  Keep,     // fail with AtomicFileError (FileExists() is then true)
};

class AtomicFileError : public std::runtime_error {
public:
  AtomicFileError(const std::string& What, int Errno) : std::runtime_error(What), Errno_(Errno) {}
  int Errno() const { return Errno_; }
  bool FileExists() const;

private:
  int Errno_;
};

// A temporary file beside Target, open for writing. Commit puts it in place;
// destroying it without Commit removes it.
class AtomicFileWriter {
public:
  // Creates the temporary file with permission bits Mode (before umask).
  // Throws AtomicFileError when the folder does not take it.
  explicit AtomicFileWriter(std::string Target, mode_t Mode = 0666);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // The temporary file's descriptor, for callers that set times or modes.
  int Descriptor() const { return Fd_; }
  const std::string& TemporaryName() const { return TempName_; }
  const std::string& Target() const { return Target_; }

  // Writes all of Data; false on an error (errno tells which).
  bool Write(const void* Data, std::size_t Count);
  // Flushes the data to the disk, closes the file and renames it to Target
  // (then flushes the folder entry). Throws AtomicFileError; the temporary
  // file is gone afterwards either way.
  void Commit(ExistingTarget Existing = ExistingTarget::Replace);
  // Removes the temporary file now (the destructor does it otherwise).
  void Discard() noexcept;

private:
  std::string Target_;
  std::string TempName_;
  int Fd_ = -1;
};

// Writes Bytes to Target atomically. Throws AtomicFileError.
void WriteFileAtomically(const std::string& Target, std::string_view Bytes,
                         ExistingTarget Existing = ExistingTarget::Replace, mode_t Mode = 0666);

}  // namespace platform
