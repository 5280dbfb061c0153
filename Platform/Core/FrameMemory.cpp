#include "Platform/Core/FrameMemory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

constexpr std::size_t HugePage = std::size_t{2} << 20;
// From this size on a buffer starts on a 2 MiB boundary and its whole 2 MiB
// pages are asked for as such (the tail stays in small pages, so no memory
// is spent beyond the buffer).
constexpr std::size_t LargeBuffer = 2 * HugePage;

}  // namespace

void* AllocateFrameMemory(std::size_t Bytes, bool Zeroed) {
  if (Bytes < LargeBuffer) return Zeroed ? std::calloc(Bytes, 1) : std::malloc(Bytes);
  // posix_memalign, unlike aligned_alloc, takes any size.
  void* Memory = nullptr;
  if (::posix_memalign(&Memory, HugePage, Bytes) != 0) return nullptr;
  ::madvise(Memory, Bytes & ~(HugePage - 1), MADV_HUGEPAGE);  // a hint only
  if (Zeroed) std::memset(Memory, 0, Bytes);
  return Memory;
}

void FreeFrameMemory(void* Memory) noexcept { std::free(Memory); }

}  // namespace platform
