/*
 * Reads and writes a chunked container over a base TStream: a header at offset 0, main chunks
 * whose 12-byte header is first written as a placeholder and patched when the chunk ends, and
 * sub-chunks with a 4-byte size prefix patched the same way. Four TChunkStack objects hold the
 * open chunks. Begin calls record the start and push an item, End calls pop it and either patch
 * the size and return to the end or seek past the chunk. Close unwinds the write stacks, rewrites
 * the header and lets go of the base stream. A shared read budget is charged by header and value
 * reads and is handed on to embedded child containers built over a TPartialStream window.
 */
#include "CKS/CKSStream.h"

#include <exception>
#include <limits>
#include <vector>

#include "CKS/LittleEndian.h"
#include "Platform/Core/Assertion.h"

using cks_detail::GetLE;
using cks_detail::PutLE;

namespace {
constexpr const char* ModuleName = "CKSStream";
}

// ---- chunk bookkeeping -------------------------------------------------------

void TChunkItem::EndRead(TCKSStream& Stream) { Stream.SetPosition(Start + Size); }

// The stored size is measured from this placeholder, so it includes the 4 size bytes: 10 payload
// bytes give a stored size of 14.
void TSubChunkItem::BeginWrite(TCKSStream& Stream) {
  Start = Stream.GetPosition();
  Stream.WriteInteger(0);
}

// Patches the placeholder and returns to End so later writes append after the sub-chunk; the catch
// restores End as well, so a failed patch does not leave the stream sitting at Start.
void TSubChunkItem::EndWrite(TCKSStream& Stream) {
  const std::int64_t End = Stream.GetPosition();
  Size = static_cast<std::int32_t>(End - Start);
  Stream.SetPosition(Start);
  try {
    Stream.WriteInteger(Size);
  } catch (...) {
    Stream.SetPosition(End);
    throw;
  }
  Stream.SetPosition(End);
}

// EndRead later seeks to Start + Size, skipping whatever payload was not read: Start 100 and Size
// 14 continue at 114.
void TSubChunkItem::BeginRead(TCKSStream& Stream) {
  Start = Stream.GetPosition();
  Size = Stream.ReadInteger();
}

void TCKSChunkItem::BeginWrite(TCKSStream& Stream) { Start = Stream.WriteEmptyChunkHeader(); }

// Start is the position of the chunk header, so ChunkSize includes its 12 bytes: a header at 32
// with 20 payload bytes ends at 64 and stores 32. The chunk counter grows only when a chunk is
// closed, not when it is opened.
void TCKSChunkItem::EndWrite(TCKSStream& Stream) {
  const std::int64_t End = Stream.GetPosition();
  const std::int64_t ChunkSize = Stream.SizeSince(Start);
  Size = static_cast<std::int32_t>(ChunkSize);
  Stream.SetPosition(Start);
  Stream.WriteChunkHeader(ChunkType, ChunkSize);
  Stream.IncChunkCount();
  Stream.SetPosition(End);
}

// Start and the header are taken before the magic is checked, but a throw here keeps PushRead from
// putting the item on the stack.
void TCKSChunkItem::BeginRead(TCKSStream& Stream) {
  Start = Stream.GetPosition();
  Stream.ReadChunkHeader(Header);
  ChunkType = Header.ChunkType;
  Size = Header.ChunkSize;
}

void TChunkStack::PushWrite(TCKSStream& Stream, std::unique_ptr<TChunkItem> Item) {
  Item->BeginWrite(Stream);
  Items_.push_back(std::move(Item));
}

std::int32_t TChunkStack::PushRead(TCKSStream& Stream, std::unique_ptr<TChunkItem> Item) {
  // BeginRead runs before push_back, so an item whose header cannot be read never reaches the
  // stack. BeginReadChunk ignores the returned value.
  Item->BeginRead(Stream);
  // The stored size less the 4 size bytes, wrapping like the 32-bit field.
  const auto Payload = static_cast<std::int32_t>(static_cast<std::uint32_t>(Item->Size) - 4u);
  Items_.push_back(std::move(Item));
  return Payload;
}

// The item leaves the stack before EndWrite runs, so a failing EndWrite still shrinks the stack;
// Close's drain loops depend on this to terminate. Popping an empty stack does nothing.
void TChunkStack::PopWrite(TCKSStream& Stream) {
  if (Items_.empty()) return;
  std::unique_ptr<TChunkItem> Item = std::move(Items_.back());
  Items_.pop_back();
  Item->EndWrite(Stream);
}

void TChunkStack::PopRead(TCKSStream& Stream) {
  if (Items_.empty()) return;
  std::unique_ptr<TChunkItem> Item = std::move(Items_.back());
  Items_.pop_back();
  Item->EndRead(Stream);
}

// ---- life --------------------------------------------------------------------

TCKSStream::TCKSStream() = default;

// Errors from attaching, such as a header that fails its check, propagate out of the constructor.
TCKSStream::TCKSStream(TStream* Stream, std::uint8_t Mode) { SetBaseStream(Stream, Mode); }

TCKSStream::~TCKSStream() {
  try {
    Close();
  } catch (...) {
    // A destructor cannot report; Close() is there for callers who care.
  }
}

std::unique_ptr<TCKSStream> TCKSStream::NewInstance() const { return std::make_unique<TCKSStream>(); }

// All state is reset before the stream is attached. A null Stream leaves the object detached, with
// Mode_ recorded. Modes 4 and 5 attach without touching the header or the position. HeaderDone_ is
// set only after the header step succeeds, so Close never rewrites a header that could not be
// written or read at attach.
void TCKSStream::SetBaseStream(TStream* Stream, std::uint8_t Mode) {
  Assert(Stream_ == nullptr, "SetBaseStream darf nur einmal aufgerufen werden!", ModuleName, __LINE__);
  Stream_ = Stream;
  ChunkCount_ = 0;
  OwnedBase_.reset();
  Header_ = TCKSFileHeader{};
  ReadSubChunks_.Clear();
  WriteSubChunks_.Clear();
  WriteChunks_.Clear();
  ReadChunks_.Clear();
  Mode_ = Mode;
  HeaderDone_ = false;
  Closed_ = false;
  if (!Stream_) return;
  if (Mode_ == cksModeCreate) {
    Stream_->SetPosition(0);
    WriteHeader();
    HeaderDone_ = true;
  } else if (Mode_ == cksModeRead || Mode_ == cksModeReadAppend) {
    Stream_->SetPosition(0);
    ReadHeader();
    HeaderDone_ = true;
  }
}

// OwnedBase_ takes the wrapper only after attaching succeeded; until then Stream_ points into a
// wrapper that dies with this scope, which is why the catch clears Stream_.
void TCKSStream::SetBaseStream(const TInterfacePtr<IStream>& Stream, std::uint8_t Mode) {
  if (!Stream) {
    FreeBase();
    return;
  }
  Assert(Stream_ == nullptr, "SetBaseStream darf nur einmal aufgerufen werden!", ModuleName, __LINE__);
  auto Wrapper = std::make_unique<TIStreamWrapper>(Stream);
  try {
    SetBaseStream(Wrapper.get(), Mode);
  } catch (...) {
    Stream_ = nullptr;  // the wrapper goes with this scope
    throw;
  }
  OwnedBase_ = std::move(Wrapper);
}

// Stream_ is cleared first, so nothing reaches the base stream afterwards. A base stream that is
// not owned is only forgotten, never deleted.
void TCKSStream::FreeBase() {
  Stream_ = nullptr;
  if (!OwnedBase_) return;
  if (auto* Imp = dynamic_cast<TInterfaceImp*>(OwnedBase_.get())) {
    // Free checks that no interface reference is left; if one is, the object
    // must stay alive for whoever holds it.
    OwnedBase_.release();
    TInterfaceImp::Free(Imp);
  } else {
    OwnedBase_.reset();
  }
}

// Closed_ is set first, so a later call, including the one in the destructor, does nothing even if
// this one throws. Each step runs through Attempt, so one failure does not skip the steps after
// it; the first error is rethrown at the end. The header is rewritten after all chunks are
// patched, so it records the final size and chunk count.
void TCKSStream::Close() {
  if (Closed_) return;
  Closed_ = true;
  std::exception_ptr FirstError;
  auto Attempt = [&FirstError](auto&& Step) {
    try {
      Step();
    } catch (...) {
      if (!FirstError) FirstError = std::current_exception();
    }
  };
  while (!WriteSubChunks_.IsEmpty()) Attempt([this] { WriteSubChunks_.PopWrite(*this); });
  while (!WriteChunks_.IsEmpty()) Attempt([this] { WriteChunks_.PopWrite(*this); });
  ReadSubChunks_.Clear();
  ReadChunks_.Clear();
  if ((Mode_ == cksModeCreate || Mode_ == cksModeReadAppend) && HeaderDone_) {
    Attempt([this] {
      // Skipped only when no chunk was counted and the base stream is empty.
      if (ChunkCount_ > 0 || (Stream_ && Stream_->GetSize() > 0)) WriteHeader();
    });
  }
  Attempt([this] { FreeBase(); });
  if (FirstError) std::rethrow_exception(FirstError);
}

void* TCKSStream::GetInterface(const TGUID& InterfaceID) {
  if (InterfaceID == ICKSStream::IID) return static_cast<ICKSStream*>(this);
  if (InterfaceID == IGetTStream::IID) return static_cast<IGetTStream*>(this);
  return TInterfaceClassImp::GetInterface(InterfaceID);
}

// ---- header --------------------------------------------------------------------

void TCKSStream::WriteHeader() {
  // FileSize is taken from the current stream size, while FileSize32 keeps only its low 32 bits: a
  // size of 0x100000010 stores 16. When the stream was at 0, as on attach in create mode, the
  // restore is skipped, so the stream stays at 32, where the first chunk goes.
  if (Mode_ == cksModeInactive || !Stream_) return;
  const std::int64_t Position = Stream_->GetPosition();
  const std::int64_t Size = Stream_->GetSize();
  Header_.ChunkCount = ChunkCount_;
  Header_.FileSize32 = static_cast<std::int32_t>(static_cast<std::uint32_t>(Size));
  Header_.FileSize = Size;
  Stream_->SetPosition(0);
  const auto Bytes = Header_.ToBytes();
  WriteValue(Bytes.data(), cksHeaderSize);
  if (Position != 0) Stream_->SetPosition(Position);
}

void TCKSStream::ReadHeader() {
  if (Mode_ == cksModeInactive || !Stream_) return;
  // The header's 32 bytes are charged to the read budget before they are read.
  ChargeRead(cksHeaderSize);
  std::array<std::uint8_t, cksHeaderSize> Bytes{};
  // Anything shorter than a header is not a container either.
  if (Stream_->Read(Bytes.data(), cksHeaderSize) != cksHeaderSize) RaiseError(cksErrNoCKSFile);
  Header_ = TCKSFileHeader::FromBytes(Bytes);
  if (Header_.Magic != cksFileMagic) RaiseError(cksErrNoCKSFile);
  ChunkCount_ = Header_.ChunkCount;
  // Headers of version 65537 or lower are treated as having only the 32-bit size, so FileSize is
  // taken from FileSize32; version 65538 keeps the 64-bit field.
  if (Header_.Version <= 65537) Header_.FileSize = Header_.FileSize32;
}

// ---- positioning -----------------------------------------------------------------

std::int64_t TCKSStream::GetPosition() {
  if (Mode_ == cksModeInactive || !Stream_) return -1;
  return Stream_->GetPosition();
}

void TCKSStream::SetPosition(std::int64_t Position) {
  if (Mode_ == cksModeInactive || !Stream_) return;
  Stream_->SetPosition(Position);
}

void TCKSStream::Seek(std::int64_t Position) { SetPosition(Position); }

void TCKSStream::SeekRelative(std::int64_t Offset) {
  if (Mode_ == cksModeInactive || !Stream_) return;
  Stream_->Seek(Offset, soCurrent);
}

void TCKSStream::SeekToEnd() {
  if (Mode_ == cksModeInactive || !Stream_) return;
  Stream_->Seek(0, soEnd);
}

void TCKSStream::SeekToFirstChunk() { SetPosition(cksHeaderSize); }

// Unlike the positioning methods, mode 0 is not checked here.
bool TCKSStream::EndOfStream() {
  if (!Stream_) return true;
  return Stream_->GetPosition() == Stream_->GetSize();
}

std::int64_t TCKSStream::GetSize() { return Stream_ ? Stream_->GetSize() : 0; }

void TCKSStream::SetSize(std::int32_t Size) {
  if (!Stream_) throw EWriteError();
  Stream_->SetSize(Size);
}

// Size 100 and position 90 give 10. A position of 100 or more, or a negative one, gives 0.
std::int64_t TCKSStream::BytesLeft() {
  if (!Stream_) return 0;
  const std::int64_t Position = Stream_->GetPosition();
  const std::int64_t Size = Stream_->GetSize();
  if (Position < 0 || Position >= Size) return 0;
  return Size - Position;
}

// ---- read budget -------------------------------------------------------------------

void TCKSStream::SetReadBudget(std::int64_t Bytes) { Budget_ = std::make_shared<std::int64_t>(Bytes < 0 ? 0 : Bytes); }

// Without a budget, reads are unlimited. An overdraft sets the shared budget to 0 before throwing,
// so every later read on this stream and on children sharing the budget fails too. Budget 10:
// reading 4 leaves 6, then reading 8 zeroes it and throws.
void TCKSStream::ChargeRead(std::int64_t Count) {
  if (!Budget_) return;
  if (Count > *Budget_) {
    *Budget_ = 0;
    throw EReadError();
  }
  *Budget_ -= Count;
}

// Compares against what the base stream still holds, not against the current chunk's end.
void TCKSStream::RequireAvailable(std::int64_t Count) {
  if (Count > BytesLeft()) throw EReadError();
}

// ---- raw values --------------------------------------------------------------------

void TCKSStream::ReadValue(void* Buffer, std::int32_t Count) {
  // The budget is charged before the read, so bytes count even if the read then fails. A count of
  // zero or less is not charged.
  if (!Stream_) throw EReadError();
  if (Count > 0) ChargeRead(Count);
  Stream_->ReadBuffer(Buffer, Count);
}

void TCKSStream::WriteValue(const void* Buffer, std::int32_t Count) {
  if (!Stream_) throw EWriteError();
  Stream_->WriteBuffer(Buffer, Count);
}

template <typename T>
T TCKSStream::ReadLE() {
  std::uint8_t Bytes[sizeof(T)];
  ReadValue(Bytes, sizeof(T));
  return GetLE<T>(Bytes);
}

template <typename T>
void TCKSStream::WriteLE(T Value) {
  std::uint8_t Bytes[sizeof(T)];
  PutLE(Bytes, Value);
  WriteValue(Bytes, sizeof(T));
}

// ---- chunks --------------------------------------------------------------------------

void TCKSStream::ReadChunkHeader(TCKSChunkHeader& Header) {
  std::array<std::uint8_t, cksChunkHeaderSize> Bytes{};
  ReadValue(Bytes.data(), cksChunkHeaderSize);
  Header = TCKSChunkHeader::FromBytes(Bytes);
  if (Header.Magic != cksChunkMagic) RaiseError(cksErrWrongChunkHeader);
}

void TCKSStream::WriteChunkHeader(std::int32_t ChunkType, std::int64_t Size) {
  // Only the low 32 bits of Size are stored.
  TCKSChunkHeader Header{cksChunkMagic, ChunkType, static_cast<std::int32_t>(static_cast<std::uint64_t>(Size))};
  const auto Bytes = Header.ToBytes();
  WriteValue(Bytes.data(), cksChunkHeaderSize);
}

std::int64_t TCKSStream::WriteEmptyChunkHeader() {
  const std::int64_t Start = GetPosition();
  WriteChunkHeader(0, 0);
  return Start;
}

std::int64_t TCKSStream::SizeSince(std::int64_t Start) { return GetPosition() - Start; }

// The callback runs after the placeholder header is written, so the stream is at the payload
// start.
void TCKSStream::BeginWriteChunk(std::int32_t ChunkType) {
  WriteChunks_.PushWrite(*this, std::make_unique<TCKSChunkItem>(ChunkType));
  if (OnBeginWriteChunk) OnBeginWriteChunk(ChunkType);
}

void TCKSStream::EndWriteChunk() { WriteChunks_.PopWrite(*this); }

// Opened is taken before the move empties Item; the object itself lives on in ReadChunks_, so the
// reference stays valid.
void TCKSStream::BeginReadChunk(TCKSChunkHeader& Header) {
  auto Item = std::make_unique<TCKSChunkItem>();
  TCKSChunkItem& Opened = *Item;
  ReadChunks_.PushRead(*this, std::move(Item));
  Header = Opened.Header;
  if (OnBeginReadChunk) OnBeginReadChunk(Opened.Header.ChunkType);
}

void TCKSStream::EndReadChunk() { ReadChunks_.PopRead(*this); }

// False when no chunk is open for reading. A chunk at 32 with size 32 reports its end from
// position 64 on.
bool TCKSStream::EndOfChunk() {
  if (ReadChunks_.IsEmpty()) return false;
  const TChunkItem& Top = ReadChunks_.Top();
  return GetPosition() >= Top.Start + Top.Size;
}

void TCKSStream::BeginWriteSubChunk() { WriteSubChunks_.PushWrite(*this, std::make_unique<TSubChunkItem>()); }

void TCKSStream::EndWriteSubChunk() { WriteSubChunks_.PopWrite(*this); }

// A stored size of 14 returns 10 payload bytes.
std::int32_t TCKSStream::BeginReadSubChunk() {
  return ReadSubChunks_.PushRead(*this, std::make_unique<TSubChunkItem>());
}

void TCKSStream::EndReadSubChunk() { ReadSubChunks_.PopRead(*this); }

bool TCKSStream::EndOfSubChunk() {
  if (ReadSubChunks_.IsEmpty()) return false;
  const TChunkItem& Top = ReadSubChunks_.Top();
  return GetPosition() >= Top.Start + Top.Size;
}

// ---- embedded containers -----------------------------------------------------------------

std::unique_ptr<TCKSStream> TCKSStream::CreateSubStream(std::uint8_t Kind, bool Growable) {
  // The window starts at the current position with size 0. The budget is shared before
  // SetBaseStream, so the header read for kind 1 is charged too. If the build throws, Child is
  // destroyed before Window because it was declared later, so its Close still finds the window
  // alive.
  if (Kind > 2 || !Stream_) return nullptr;
  try {
    const std::int64_t Start = Stream_->GetPosition();
    auto Window = std::make_unique<TPartialStream>(Stream_, Start, 0, Kind == 1);
    Window->SetGrowable(Growable);
    Window->KeepAlive();  // the child frees it; interface references must not
    std::unique_ptr<TCKSStream> Child = NewInstance();
    Child->Budget_ = Budget_;
    TPartialStream& View = *Window;
    switch (Kind) {
      case 0: Child->SetBaseStream(Window.get(), cksModeHeaderless); break;
      case 1:
        // Kind 1 first opens the window just wide enough for the header, then widens it to the
        // header's FileSize, which covers the whole embedded container including its header.
        Window->SetWindowSize(cksHeaderSize);
        Child->SetBaseStream(Window.get(), cksModeRead);
        break;
      default: Child->SetBaseStream(Window.get(), cksModeCreate); break;
    }
    Child->OwnedBase_ = std::move(Window);
    if (Kind == 1) {
      View.SetWindowSize(Child->Header_.FileSize);
    } else {
      // Kinds 0 and 2 copy the parent's header fields but start with a chunk count of 0.
      Child->Header_ = Header_;
      Child->Header_.ChunkCount = 0;
    }
    return Child;
  } catch (...) {
    // A child that cannot be built is no child; the caller sees none.
    return nullptr;
  }
}

void TCKSStream::GetSubStream(std::uint8_t Kind, bool Growable, TInterfacePtr<ICKSStream>& SubStream) {
  // Cleared first, so the caller gets an empty reference when no child can be built.
  SubStream.Reset();
  std::unique_ptr<TCKSStream> Child = CreateSubStream(Kind, Growable);
  if (!Child) return;
  // From here the interface references own the child: the last one frees it.
  TCKSStream* Raw = Child.release();
  SubStream = TInterfacePtr<ICKSStream>(static_cast<ICKSStream*>(Raw));
  Raw->OwnedByReferences_ = true;
  Raw->Release();  // the owner's own count; the reference above keeps it alive
}

void TCKSStream::SkipSubStream(ICKSStream* SubStream) {
  void* Obj = nullptr;
  const bool HasGetter = SubStream && SubStream->QueryInterface(IGetTStream::IID, &Obj) == S_OK && Obj;
  Assert(HasGetter, "SubStream unterstützt nicht ICKSGetTStream", ModuleName, __LINE__);
  // QueryInterface returned an added reference; Adopt takes it over, so it is released when Getter
  // goes.
  const auto Getter = TInterfacePtr<IGetTStream>::Adopt(static_cast<IGetTStream*>(Obj));
  auto* Window = dynamic_cast<TPartialStream*>(Getter->GetTStream());
  Assert(Window != nullptr, "SubStream.Stream ist kein TPartialStream", ModuleName, __LINE__);
  // A window starting at 500 with size 200 moves this stream to 700.
  SetPosition(Window->Start() + Window->GetSize());
}

void TCKSStream::SkipSubStream(TCKSStream& SubStream) { SkipSubStream(static_cast<ICKSStream*>(&SubStream)); }

void TCKSStream::GetIStream(TInterfacePtr<IStream>& Stream) {
  Stream.Reset();
  if (!Stream_) return;
  // A stream object that is an IStream is handed out itself only when kept
  // alive: otherwise releasing the reference would destroy what this object
  // still uses.
  if (auto* Imp = dynamic_cast<TStreamImp*>(Stream_); Imp && Imp->KeptAlive()) {
    Stream = TInterfacePtr<IStream>(static_cast<IStream*>(Imp));
    return;
  }
  Stream = TInterfacePtr<IStream>(std::make_unique<TTStreamWrapper>(Stream_, false).release());
}

// ---- values --------------------------------------------------------------------------------

void TCKSStream::WriteString(const std::string& Value) {
  // An int32 count, then the raw bytes with no terminator: "abc" takes 7 bytes.
  if (Value.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) throw EWriteError();
  const auto Count = static_cast<std::int32_t>(Value.size());
  WriteInteger(Count);
  WriteValue(Value.data(), Count);
}

// The count is in 16-bit units, not bytes, and the limit keeps Count * 2 within int32: u"ab"
// writes count 2, then 4 bytes.
void TCKSStream::WriteWideString(const std::u16string& Value) {
  if (Value.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 2)) throw EWriteError();
  const auto Count = static_cast<std::int32_t>(Value.size());
  std::vector<std::uint8_t> Bytes(Value.size() * 2);
  for (std::size_t I = 0; I < Value.size(); ++I) PutLE(Bytes.data() + 2 * I, static_cast<std::uint16_t>(Value[I]));
  WriteInteger(Count);
  WriteValue(Bytes.data(), Count * 2);
}

// One byte, 1 or 0; reading treats any nonzero byte as true.
void TCKSStream::WriteBoolean(bool Value) { WriteLE<std::uint8_t>(Value ? 1 : 0); }
void TCKSStream::WriteByte(std::uint8_t Value) { WriteLE(Value); }
void TCKSStream::WriteInteger(std::int32_t Value) { WriteLE(Value); }
void TCKSStream::WriteInt64(std::int64_t Value) { WriteLE(Value); }
void TCKSStream::WriteWord(std::uint16_t Value) { WriteLE(Value); }
void TCKSStream::WriteCardinal(std::uint32_t Value) { WriteLE(Value); }
void TCKSStream::WriteBuffer(const void* Buffer, std::int32_t Count) { WriteValue(Buffer, Count); }
void TCKSStream::WriteSingle(float Value) { WriteLE(Value); }
void TCKSStream::WriteDouble(double Value) { WriteLE(Value); }
// Always exactly 10 bytes, matched by ReadExtended.
void TCKSStream::WriteExtended(const Extended& Value) { WriteValue(Value.Bytes().data(), 10); }
void TCKSStream::WriteReal(double Value) { WriteLE(Value); }
void TCKSStream::WriteClassName(const std::string& ClassName) { WriteString(ClassName); }

void TCKSStream::ReadString(std::string& Value) {
  Value.clear();
  const std::int32_t Count = ReadInteger();
  // A zero or negative count yields an empty string after the 4 count bytes, without raising an
  // error.
  if (Count < 1) return;
  RequireAvailable(Count);  // before anything of that size is allocated
  Value.resize(static_cast<std::size_t>(Count));
  ReadValue(Value.data(), Count);
}

std::string TCKSStream::ReadString() {
  std::string Value;
  ReadString(Value);
  return Value;
}

void TCKSStream::ReadWideString(std::u16string& Value) {
  Value.clear();
  const std::int32_t Count = ReadInteger();
  // Unlike ReadString, a negative count is an error; the byte count is computed in 64 bits so a
  // large count cannot overflow. Count 3 with the units 'a', 0, 'b' gives "a" and still consumes 6
  // bytes.
  if (Count < 0) throw EReadError();
  const std::int64_t ByteCount = std::int64_t{Count} * 2;
  if (ByteCount > std::numeric_limits<std::int32_t>::max()) throw EReadError();
  RequireAvailable(ByteCount);
  std::vector<std::uint8_t> Bytes(static_cast<std::size_t>(ByteCount));
  ReadValue(Bytes.data(), static_cast<std::int32_t>(ByteCount));
  // The text ends at the first NUL unit; all units were consumed all the same.
  std::size_t Length = 0;
  while (Length < static_cast<std::size_t>(Count) && GetLE<std::uint16_t>(Bytes.data() + 2 * Length) != 0) ++Length;
  Value.resize(Length);
  for (std::size_t I = 0; I < Length; ++I) Value[I] = static_cast<char16_t>(GetLE<std::uint16_t>(Bytes.data() + 2 * I));
}

std::u16string TCKSStream::ReadWideString() {
  std::u16string Value;
  ReadWideString(Value);
  return Value;
}

void TCKSStream::ReadByte(std::uint8_t& Value) { Value = ReadLE<std::uint8_t>(); }
std::uint8_t TCKSStream::ReadByte() { return ReadLE<std::uint8_t>(); }
void TCKSStream::ReadBoolean(bool& Value) { Value = ReadLE<std::uint8_t>() != 0; }
bool TCKSStream::ReadBoolean() { return ReadLE<std::uint8_t>() != 0; }
void TCKSStream::ReadInteger(std::int32_t& Value) { Value = ReadLE<std::int32_t>(); }
std::int32_t TCKSStream::ReadInteger() { return ReadLE<std::int32_t>(); }
void TCKSStream::ReadInt64(std::int64_t& Value) { Value = ReadLE<std::int64_t>(); }
std::int64_t TCKSStream::ReadInt64() { return ReadLE<std::int64_t>(); }
void TCKSStream::ReadWord(std::uint16_t& Value) { Value = ReadLE<std::uint16_t>(); }
std::uint16_t TCKSStream::ReadWord() { return ReadLE<std::uint16_t>(); }
void TCKSStream::ReadCardinal(std::uint32_t& Value) { Value = ReadLE<std::uint32_t>(); }
std::uint32_t TCKSStream::ReadCardinal() { return ReadLE<std::uint32_t>(); }
void TCKSStream::ReadBuffer(void* Buffer, std::int32_t Count) { ReadValue(Buffer, Count); }
void TCKSStream::ReadSingle(float& Value) { Value = ReadLE<float>(); }
float TCKSStream::ReadSingle() { return ReadLE<float>(); }
void TCKSStream::ReadDouble(double& Value) { Value = ReadLE<double>(); }
double TCKSStream::ReadDouble() { return ReadLE<double>(); }
void TCKSStream::ReadReal(double& Value) { Value = ReadLE<double>(); }
double TCKSStream::ReadReal() { return ReadLE<double>(); }

void TCKSStream::ReadExtended(Extended& Value) { Value = ReadExtended(); }

Extended TCKSStream::ReadExtended() {
  std::uint8_t Bytes[10];
  ReadValue(Bytes, 10);
  return Extended::FromBytes(Bytes);
}

// Throws ECKSError carrying the code's message, which is "Unbekannter Fehler!" for an unknown
// code.
void TCKSStream::RaiseError(std::int32_t Code) { throw ECKSError(CKSErrorText(Code)); }
