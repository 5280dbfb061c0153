#pragma once
// Memory for frame-sized pixel buffers.
//
// Pixel passes over a large frame visit rows that lie far apart: a row of a
// 3840 pixels wide frame spans four 4 KiB pages, so a pass over scattered
// tiles needs a new address translation for nearly every span. Buffers of
// several megabytes are therefore asked for in 2 MiB pages (a hint the
// kernel may ignore): the translations of a whole frame then fit the
// processor's cache, and the first touch of fresh memory asks the kernel
// 512 times less often. Smaller buffers come from the ordinary heap.
#include <cstddef>
#include <new>

namespace platform {

// Bytes of memory for pixels, uninitialised, or all 0 when Zeroed; null
// when there is not enough memory. Freed with FreeFrameMemory.
void* AllocateFrameMemory(std::size_t Bytes, bool Zeroed);
void FreeFrameMemory(void* Memory) noexcept;

// For containers of frame-sized pixel buffers.
template <class T>
struct FrameAllocator {
  using value_type = T;
  FrameAllocator() = default;
  template <class U>
  explicit FrameAllocator(const FrameAllocator<U>&) noexcept {}
  T* allocate(std::size_t Count) {
    if (Count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    void* Memory = AllocateFrameMemory(Count * sizeof(T), false);
    if (!Memory) throw std::bad_alloc();
    return static_cast<T*>(Memory);
  }
  void deallocate(T* Memory, std::size_t) noexcept { FreeFrameMemory(Memory); }
  template <class U>
  bool operator==(const FrameAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace platform
