/*
 * Implements the stream base class and the memory and file streams. TStream builds size by
 * seeking, the exact ReadBuffer / WriteBuffer and block copying on top of the virtual Read, Write
 * and Seek, so a subclass needs only those three. TMemoryStream keeps its bytes in a vector that
 * it grows on write. TFileStream keeps its own position and reads and writes there with pread /
 * pwrite. It serves small reads from a read-ahead block, which SetSize and Write drop.
 */
#include "CKS/Streams.h"

#include "Platform/Core/FileAccess.h"

#include <algorithm>
#include <cstdint>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <new>
#include <typeinfo>

std::string TStream::ClassName() const {
  // typeid on *this gives the dynamic type. The mangled name is the fallback when demangling
  // fails.
  const char* Mangled = typeid(*this).name();
  int Status = 0;
  // __cxa_demangle returns a malloc'ed string, hence std::free as the deleter.
  std::unique_ptr<char, decltype(&std::free)> Demangled(abi::__cxa_demangle(Mangled, nullptr, nullptr, &Status),
                                                        &std::free);
  return Status == 0 && Demangled ? std::string(Demangled.get()) : std::string(Mangled);
}

std::int64_t TStream::GetSize() {
  // The position is put back afterwards, so the caller sees no move, provided the stream can seek
  // to its end.
  const std::int64_t Position = Seek(0, soCurrent);
  const std::int64_t Result = Seek(0, soEnd);
  Seek(Position, soBeginning);
  return Result;
}

void TStream::SetSize(std::int64_t) {}

void TStream::ReadBuffer(void* Buffer, std::int32_t Count) {
  if (Count == 0) return;
  // A negative Count or any short transfer is an error, and part of the data may already be in
  // Buffer.
  if (Count < 0 || Read(Buffer, Count) != Count) throw EReadError();
}

void TStream::WriteBuffer(const void* Buffer, std::int32_t Count) {
  if (Count == 0) return;
  if (Count < 0 || Write(Buffer, Count) != Count) throw EWriteError();
}

// Source.ReadBuffer throws EReadError on a short read and WriteBuffer throws EWriteError, so the
// copy stops at the first incomplete block, with the earlier blocks already written.
std::int64_t TStream::CopyFrom(TStream& Source, std::int64_t Count) {
  constexpr std::int64_t MaxBufferSize = 61440;
  if (Count == 0) {
    // Count 0 rewinds Source and takes its whole size, so an empty source copies nothing and
    // returns 0.
    Source.SetPosition(0);
    Count = Source.GetSize();
  }
  if (Count < 0) throw EReadError();
  const std::int64_t Result = Count;
  std::vector<std::uint8_t> Buffer(static_cast<std::size_t>(std::min(Count, MaxBufferSize)));
  while (Count != 0) {
    const auto N = static_cast<std::int32_t>(std::min<std::int64_t>(Count, MaxBufferSize));
    Source.ReadBuffer(Buffer.data(), N);
    WriteBuffer(Buffer.data(), N);
    Count -= N;
  }
  return Result;
}

// ---------------------------------------------------------------------------

namespace {
// Positions far outside any real stream stay far outside instead of wrapping.
std::int64_t SaturatingAdd(std::int64_t A, std::int64_t B) {
  std::int64_t Result = 0;
  if (__builtin_add_overflow(A, B, &Result)) return B > 0 ? INT64_MAX : INT64_MIN;
  return Result;
}
}  // namespace

void TMemoryStream::SetSize(std::int64_t NewSize) {
  if (NewSize < 0) throw EWriteError();
  // Growing fills with zeros through vector resize. Shrinking below the position pulls the
  // position back to the new end.
  Data_.resize(static_cast<std::size_t>(NewSize));
  if (Position_ > NewSize) Position_ = NewSize;
}

std::int32_t TMemoryStream::Read(void* Buffer, std::int32_t Count) {
  const auto Size = static_cast<std::int64_t>(Data_.size());
  // Count 0 or less reads nothing, and so does a position before 0 or at or after the end.
  if (Count <= 0 || Position_ < 0 || Position_ >= Size) return 0;
  const auto N = static_cast<std::int32_t>(std::min<std::int64_t>(Count, Size - Position_));
  std::memcpy(Buffer, Data_.data() + Position_, static_cast<std::size_t>(N));
  Position_ += N;
  return N;
}

std::int32_t TMemoryStream::Write(const void* Buffer, std::int32_t Count) {
  // The last check keeps Position_ + Count from overflowing.
  if (Count <= 0 || Position_ < 0 || Position_ > INT64_MAX - Count) return 0;
  const std::int64_t End = Position_ + Count;
  // The vector grows before the copy, so a failed allocation leaves both the data and the position
  // unchanged.
  if (End > static_cast<std::int64_t>(Data_.size())) {
    // Memory that cannot be had is a write that stores nothing.
    if (static_cast<std::uint64_t>(End) > Data_.max_size()) return 0;
    try {
      Data_.resize(static_cast<std::size_t>(End));
    } catch (const std::bad_alloc&) {
      return 0;
    }
  }
  std::memcpy(Data_.data() + Position_, Buffer, static_cast<std::size_t>(Count));
  Position_ = End;
  return Count;
}

std::int64_t TMemoryStream::Seek(std::int64_t Offset, TSeekOrigin Origin) {
  switch (Origin) {
    // Seek keeps any target, including a negative one; Read and Write then refuse a negative
    // position.
    case soBeginning: Position_ = Offset; break;
    case soCurrent: Position_ = SaturatingAdd(Position_, Offset); break;
    case soEnd: Position_ = SaturatingAdd(static_cast<std::int64_t>(Data_.size()), Offset); break;
  }
  return Position_;
}

void TMemoryStream::Clear() {
  Data_.clear();
  Position_ = 0;
}

// ---------------------------------------------------------------------------

TFileStream::TFileStream(const std::string& FileName, std::uint16_t Mode) : FileName_(FileName) {
  // O_CLOEXEC keeps the descriptor out of child processes.
  int Flags = O_CLOEXEC;
  // fmCreate has no bits in the low nibble, so it must be recognised before the access mode is
  // taken from Mode & 0x000F.
  if (Mode == fmCreate) {
    Flags |= O_RDWR | O_CREAT | O_TRUNC;
  } else {
    // Share modes are ignored, and an unknown access value opens for reading.
    switch (Mode & 0x000F) {
      case fmOpenWrite: Flags |= O_WRONLY; break;
      case fmOpenReadWrite: Flags |= O_RDWR; break;
      default: Flags |= O_RDONLY; break;
    }
  }
  const auto OpenError = [&](const std::string& Reason) {
    return EFOpenError("Datei \"" + FileName + "\" kann nicht geöffnet werden: " + Reason);
  };
  if ((Flags & O_ACCMODE) == O_RDONLY) {
    // A pipe, socket or device is refused before it could block the open or
    // a read.
    std::string Reason;
    // On failure Handle_ is negative and Reason says why.
    Handle_ = platform::OpenRegularFileForReading(FileName, Reason);
    if (Handle_ < 0) throw OpenError(Reason);
    return;
  }
  // Writing to a pipe or device blocks just the same.
  const std::string NotAFile = platform::NotARegularFileReason(FileName);
  if (!NotAFile.empty()) {
    if (Mode == fmCreate) throw EFCreateError("Datei \"" + FileName + "\" kann nicht erstellt werden: " + NotAFile);
    throw OpenError(NotAFile);
  }
  // open is retried whenever a signal interrupts it.
  do {
    Handle_ = ::open(FileName.c_str(), Flags, 0666);
  } while (Handle_ < 0 && errno == EINTR);
  if (Handle_ < 0) {
    // errno is read at once, before building the message strings can change it.
    const std::string Reason = std::strerror(errno);
    if (Mode == fmCreate) throw EFCreateError("Datei \"" + FileName + "\" kann nicht erstellt werden: " + Reason);
    throw OpenError(Reason);
  }
}

TFileStream::~TFileStream() {
  if (Handle_ >= 0) ::close(Handle_);
}

std::int64_t TFileStream::GetSize() {
  struct stat Info {};
  // A failed fstat reports size 0.
  if (::fstat(Handle_, &Info) != 0) return 0;
  return static_cast<std::int64_t>(Info.st_size);
}

void TFileStream::SetSize(std::int64_t NewSize) {
  if (NewSize < 0 || ::ftruncate(Handle_, static_cast<off_t>(NewSize)) != 0) throw EWriteError();
  // The read-ahead block may hold bytes past the new end, so it is dropped.
  ReadAheadLength_ = 0;
  if (Position_ > NewSize) Position_ = NewSize;
}

namespace {
constexpr std::int64_t ReadAheadSize = 65536;

// pread / pwrite until Count bytes are done, the file ends or an error occurs.
std::int64_t ReadAt(int Handle, std::uint8_t* Buffer, std::int64_t Count, std::int64_t Offset) {
  std::int64_t Done = 0;
  // Stops at end of file (0) or at an error other than EINTR and returns what was read so far.
  while (Done < Count) {
    const ssize_t N =
        ::pread(Handle, Buffer + Done, static_cast<std::size_t>(Count - Done), static_cast<off_t>(Offset + Done));
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) break;
    Done += N;
  }
  return Done;
}
}  // namespace

std::int32_t TFileStream::Read(void* Buffer, std::int32_t Count) {
  if (Count <= 0 || Position_ < 0) return 0;
  auto* Out = static_cast<std::uint8_t*>(Buffer);
  std::int32_t Done = 0;
  while (Done < Count) {
    // The bytes of the read-ahead block at or after Position_; zero or negative when the position
    // lies outside the block.
    const std::int64_t InBuffer = ReadAheadStart_ + ReadAheadLength_ - Position_;
    if (Position_ >= ReadAheadStart_ && InBuffer > 0) {
      const auto N = static_cast<std::int32_t>(std::min<std::int64_t>(InBuffer, Count - Done));
      std::memcpy(Out + Done, ReadAhead_.data() + (Position_ - ReadAheadStart_), static_cast<std::size_t>(N));
      Done += N;
      Position_ += N;
      continue;
    }
    const std::int64_t Wanted = Count - Done;
    // Whatever ReadAt returns here, short or not, ends the call.
    if (Wanted >= ReadAheadSize) {  // large reads go straight to the caller
      const std::int64_t N = ReadAt(Handle_, Out + Done, Wanted, Position_);
      Done += static_cast<std::int32_t>(N);
      Position_ += N;
      break;
    }
    ReadAhead_.resize(static_cast<std::size_t>(ReadAheadSize));
    ReadAheadStart_ = Position_;
    // Refills from Position_. Example: a 10-byte read at offset 100 with no block loaded reads up
    // to 65536 bytes from 100, and the next pass copies the 10 bytes.
    ReadAheadLength_ = ReadAt(Handle_, ReadAhead_.data(), ReadAheadSize, Position_);
    // Nothing read means end of file or an error, so the bytes done so far are returned.
    if (ReadAheadLength_ == 0) break;
  }
  return Done;
}

std::int32_t TFileStream::Write(const void* Buffer, std::int32_t Count) {
  if (Count <= 0 || Position_ < 0) return 0;
  // Dropped before writing, because the written range may overlap the buffered bytes.
  ReadAheadLength_ = 0;
  std::int32_t Done = 0;
  const auto* Bytes = static_cast<const std::uint8_t*>(Buffer);
  while (Done < Count) {
    const ssize_t N =
        ::pwrite(Handle_, Bytes + Done, static_cast<std::size_t>(Count - Done), static_cast<off_t>(Position_ + Done));
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) break;
    Done += static_cast<std::int32_t>(N);
  }
  Position_ += Done;
  return Done;
}

std::int64_t TFileStream::Seek(std::int64_t Offset, TSeekOrigin Origin) {
  std::int64_t Base = 0;
  switch (Origin) {
    case soBeginning: Base = 0; break;
    case soCurrent: Base = Position_; break;
    case soEnd: Base = GetSize(); break;
  }
  std::int64_t Target = 0;
  // Overflow or a negative target leaves Position_ unchanged and returns -1. A target past the end
  // is allowed.
  if (__builtin_add_overflow(Base, Offset, &Target) || Target < 0) return -1;
  Position_ = Target;
  return Position_;
}
