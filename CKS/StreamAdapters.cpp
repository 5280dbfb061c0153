/*
 * Adapts streams to the IStream interface and cuts windows out of them. TStreamImp and
 * TTStreamWrapper answer IStream queries in GetInterface, and TPartialStream presents the range
 * [Start, Start + Size) of a base stream as a stream of its own. CopyFromIStream serves both
 * CopyFrom implementations: it pulls blocks through IStream::ReadBuffer and hands them to the
 * writer it is given. TPartialStream keeps its own position and moves the base stream only for the
 * length of one Read or Write, then puts it back with TPositionRestorer.
 */
#include "CKS/StreamAdapters.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr std::int64_t CopyBufferSize = 61440;

// Copies Count bytes from Source into Write (Count 0: all of Source).
template <typename WriteFn>
std::int64_t CopyFromIStream(IStream* Source, std::int64_t Count, WriteFn&& Write) {
  if (Count == 0) {
    Source->SetPosition(0);
    Count = Source->GetSize();
  }
  // A negative Count, whether passed in or taken from the size, throws before anything is read.
  if (Count < 0) throw EReadError();
  const std::int64_t Result = Count;
  // The buffer is never larger than the copy, so a small copy allocates little.
  std::vector<std::uint8_t> Buffer(static_cast<std::size_t>(std::min(Count, CopyBufferSize)));
  while (Count != 0) {
    const auto N = static_cast<std::int32_t>(std::min(Count, CopyBufferSize));
    Source->ReadBuffer(Buffer.data(), N);
    Write(Buffer.data(), N);
    Count -= N;
  }
  return Result;
}

std::int64_t SaturatingAdd(std::int64_t A, std::int64_t B) {
  std::int64_t Result = 0;
  // When the sum overflows, A and B have the same sign, so the sign of B decides which end to
  // saturate to.
  if (__builtin_add_overflow(A, B, &Result)) return B > 0 ? INT64_MAX : INT64_MIN;
  return Result;
}

// Puts a stream back where it was, also when the work in between failed.
class TPositionRestorer {
public:
  explicit TPositionRestorer(TStream& Stream) : Stream_(Stream), Position_(Stream.GetPosition()) {}
  // The destructor may run while an exception unwinds, so a failing SetPosition is swallowed
  // rather than ending the program.
  ~TPositionRestorer() {
    try {
      Stream_.SetPosition(Position_);
    } catch (...) {
    }
  }
  TPositionRestorer(const TPositionRestorer&) = delete;
  TPositionRestorer& operator=(const TPositionRestorer&) = delete;

private:
  TStream& Stream_;
  std::int64_t Position_;
};

}  // namespace

void TStreamImp::KeepAlive() {
  // KeptAlive_ records the extra reference that AddRef takes.
  KeptAlive_ = true;
  AddRef();
}

std::int64_t TStreamImp::CopyFrom(IStream* Source, std::int64_t Count) {
  return CopyFromIStream(Source, Count, [this](const void* B, std::int32_t N) { TStream::WriteBuffer(B, N); });
}

void* TStreamImp::GetInterface(const TGUID& InterfaceID) {
  if (InterfaceID == IStream::IID) return static_cast<IStream*>(this);
  if (InterfaceID == IGetTStream::IID) return static_cast<IGetTStream*>(this);
  return TInterfaceImp::GetInterface(InterfaceID);
}

// ---------------------------------------------------------------------------

TTStreamWrapper::~TTStreamWrapper() {
  if (OwnsStream_) {
    // Interface objects are released through TFreeInterfaceObject; any other owned stream is
    // deleted.
    if (auto* Imp = dynamic_cast<TInterfaceImp*>(Stream_)) TFreeInterfaceObject()(Imp);
    else std::unique_ptr<TStream>{Stream_}.reset();
  }
}

std::int64_t TTStreamWrapper::CopyFrom(IStream* Source, std::int64_t Count) {
  return CopyFromIStream(Source, Count, [this](const void* B, std::int32_t N) { Stream_->WriteBuffer(B, N); });
}

void* TTStreamWrapper::GetInterface(const TGUID& InterfaceID) {
  if (InterfaceID == IStream::IID) return static_cast<IStream*>(this);
  return TInterfaceImp::GetInterface(InterfaceID);
}

// ---------------------------------------------------------------------------

TPartialStream::TPartialStream(TStream* Base, std::int64_t Start, std::int64_t Size, bool ClampStart)
    : Base_(Base), Start_(Start) {
  // ClampStart moves a start beyond the base's end to that end, which gives an empty window.
  if (ClampStart) Start_ = std::min(Start, Base_->GetSize());
  SetWindowSize(Size);
}

void TPartialStream::SetWindowSize(std::int64_t Size) {
  const std::int64_t Room = Base_->GetSize() - Start_;
  // Example: with a 100-byte base, Start 90 and Size 50 give Room 10 and Size_ 10. Start 120
  // without clamping gives Room -20 and Size_ 0.
  Size_ = std::max<std::int64_t>(0, std::min(Size, Room));
}

std::int64_t TPartialStream::Seek(std::int64_t Offset, TSeekOrigin Origin) {
  switch (Origin) {
    // Any position is accepted, including one before 0 or past the window; Read and Write check
    // it.
    case soBeginning: Position_ = Offset; break;
    case soCurrent: Position_ = SaturatingAdd(Position_, Offset); break;
    case soEnd: Position_ = SaturatingAdd(Size_, Offset); break;
  }
  return Position_;
}

std::int32_t TPartialStream::Read(void* Buffer, std::int32_t Count) {
  // A position before the window reads nothing: the bytes there belong to
  // whoever owns the base stream around the window.
  if (Count <= 0 || Position_ < 0 || Position_ >= Size_) return 0;
  const auto N = static_cast<std::int32_t>(std::min<std::int64_t>(Size_ - Position_, Count));
  TPositionRestorer Restore(*Base_);
  Base_->SetPosition(Start_ + Position_);
  const std::int32_t Done = Base_->Read(Buffer, N);
  Position_ += Done;
  return Done;
}

std::int32_t TPartialStream::Write(const void* Buffer, std::int32_t Count) {
  if (Count <= 0 || Position_ < 0) return 0;
  std::int32_t N = Count;
  if (!Growable_) {
    if (Position_ >= Size_) return 0;
    N = static_cast<std::int32_t>(std::min<std::int64_t>(Size_ - Position_, Count));
  }
  // Refuses a write whose end, Start_ + Position_ + N, would overflow int64.
  if (Position_ > INT64_MAX - Start_ - N) return 0;
  TPositionRestorer Restore(*Base_);
  Base_->SetPosition(Start_ + Position_);
  const std::int32_t Done = Base_->Write(Buffer, N);
  Position_ += Done;
  // Only a growable window can write past Size_, and it then grows to the new end.
  if (Position_ > Size_) Size_ = Position_;
  return Done;
}
