/*
 * Writes a file through a temporary sibling so the target is only ever replaced whole. The
 * constructor creates a uniquely named temporary file with O_EXCL beside the target; Write appends
 * to it; Commit flushes, closes and renames it over the target, then flushes the folder. Fd_ and
 * TempName_ are the shared state: Discard closes and unlinks whatever they still hold, and the
 * destructor calls it, so an uncommitted or failed writer leaves nothing behind.
 */
#include "Platform/Core/AtomicFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace platform {

namespace {

std::string Explain(const std::string& What, int Errno) { return What + ": " + std::strerror(Errno); }

// The folder part of Name with its trailing '/', or "" for a bare name.
std::string FolderOf(const std::string& Name) {
  const std::size_t Slash = Name.find_last_of('/');
  // "dir/doc.txt" gives "dir/" and "doc.txt" gives "", so the constructor's Base is always what
  // follows the folder.
  return Slash == std::string::npos ? std::string() : Name.substr(0, Slash + 1);
}

std::string RandomSuffix() {
  static thread_local std::mt19937 Generator{std::random_device{}()};
  static const char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // One less for the terminating NUL and one less because the upper bound is inclusive: 62
  // letters, indices 0 to 61.
  std::uniform_int_distribution<std::size_t> Pick(0, sizeof Letters - 2);
  std::string Suffix(6, 'x');
  for (char& C : Suffix) C = Letters[Pick(Generator)];
  return Suffix;
}

void SyncFolder(const std::string& Folder) {
  // An empty folder is the current directory, matching a target given as a bare name.
  const int Fd = ::open(Folder.empty() ? "." : Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Fd < 0) return;
  ::fsync(Fd);  // best effort: some file systems refuse it for folders
  ::close(Fd);
}

// Renames From to To unless To exists; falls back to link and unlink on file
// systems without the no-replace rename.
int RenameNoReplace(const std::string& From, const std::string& To) {
  if (::renameat2(AT_FDCWD, From.c_str(), AT_FDCWD, To.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // Only these two errors mean the no-replace rename is unsupported; others, EEXIST included, go
  // back to the caller. link also fails with EEXIST when To exists, so the fallback keeps the
  // no-replace rule.
  if (errno != EINVAL && errno != ENOSYS) return -1;
  if (::link(From.c_str(), To.c_str()) != 0) return -1;
  ::unlink(From.c_str());
  return 0;
}

}  // namespace

bool AtomicFileError::FileExists() const { return Errno_ == EEXIST; }

AtomicFileWriter::AtomicFileWriter(std::string Target, mode_t Mode) : Target_(std::move(Target)) {
  // An embedded NUL would cut the path short at c_str().
  if (Target_.empty() || Target_.back() == '/' || Target_.find('\0') != std::string::npos)
    throw AtomicFileError(Explain("not a file name: " + Target_, EINVAL), EINVAL);
  const std::string Folder = FolderOf(Target_);
  const std::string Base = Target_.substr(Folder.size());
  for (int Attempt = 0; Attempt < 100; ++Attempt) {
    // "dir/doc.txt" gives a name like "dir/.doc.txt.tmp-" plus six random letters.
    std::string Name = Folder + "." + Base + ".tmp-" + RandomSuffix();
    Fd_ = ::open(Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, Mode);
    if (Fd_ >= 0) {
      TempName_ = std::move(Name);
      return;
    }
    // Only a name collision tries another suffix; any other error stops at once.
    if (errno != EEXIST) break;
  }
  const int Error = errno;
  throw AtomicFileError(Explain("cannot create a file in " + (Folder.empty() ? std::string(".") : Folder), Error),
                        Error);
}

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

bool AtomicFileWriter::Write(const void* Data, std::size_t Count) {
  if (Fd_ < 0) {
    errno = EBADF;
    return false;
  }
  const char* Bytes = static_cast<const char*>(Data);
  while (Count > 0) {
    const ssize_t N = ::write(Fd_, Bytes, Count);
    // An interrupted write is retried; a partial write advances Bytes and loops for the rest.
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) {
      // A zero-byte write is reported as ENOSPC so the caller never sees a stale errno.
      if (N == 0) errno = ENOSPC;
      return false;
    }
    Bytes += N;
    Count -= static_cast<std::size_t>(N);
  }
  return true;
}

void AtomicFileWriter::Commit(ExistingTarget Existing) {
  auto Fail = [this](const std::string& What) {
    // errno is saved first because Discard's close and unlink may overwrite it.
    const int Error = errno;
    Discard();
    throw AtomicFileError(Explain(What, Error), Error);
  };
  if (Fd_ < 0) {
    errno = EBADF;
    Fail("cannot write " + Target_);
  }
  if (::fsync(Fd_) != 0) Fail("cannot write " + Target_);
  const int Fd = Fd_;
  // Fd_ is cleared before close so the Discard inside Fail cannot close the descriptor a second
  // time.
  Fd_ = -1;
  if (::close(Fd) != 0) Fail("cannot write " + Target_);
  const int Renamed = Existing == ExistingTarget::Replace ? ::rename(TempName_.c_str(), Target_.c_str())
                                                          : RenameNoReplace(TempName_, Target_);
  // EEXIST here comes from the Keep path when the target exists, which makes FileExists() true.
  if (Renamed != 0) Fail(errno == EEXIST ? Target_ + " exists" : "cannot put " + Target_ + " in place");
  // Cleared so a later Discard or the destructor does not unlink this name.
  TempName_.clear();
  SyncFolder(FolderOf(Target_));
}

void AtomicFileWriter::Discard() noexcept {
  if (Fd_ >= 0) ::close(Fd_);
  Fd_ = -1;
  if (!TempName_.empty()) ::unlink(TempName_.c_str());
  TempName_.clear();
}

void WriteFileAtomically(const std::string& Target, std::string_view Bytes, ExistingTarget Existing, mode_t Mode) {
  AtomicFileWriter Writer(Target, Mode);
  if (!Writer.Write(Bytes.data(), Bytes.size())) {
    // Throwing here lets Writer's destructor remove the temporary file during unwinding.
    const int Error = errno;
    throw AtomicFileError(Explain("cannot write " + Target, Error), Error);
  }
  Writer.Commit(Existing);
}

}  // namespace platform
