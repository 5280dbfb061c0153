// What a loaded slide costs in memory: an empty slide takes 16 bytes in the
// file, and a file of many of them must not cost many times its size.
#include <gtest/gtest.h>
#include <malloc.h>

#include "CKS/Streams.h"
#include "Slides/Slides.h"
#include "tests/Slides/PresentationBytes.h"

namespace {

using namespace testbytes;

// Bytes handed out by malloc (small blocks and mapped ones).
std::size_t HeapInUse() {
  const struct mallinfo2 Info = ::mallinfo2();
  return Info.uordblks + Info.hblkhd;
}

// The slide object itself (about 130 bytes: its change handlers, object list
// and play state), its place in the list and malloc's header; no background
// object, no list of skipped class names until one is needed (about 330
// bytes per slide when they were made eagerly).
TEST(SlideMemory, AnEmptySlideCostsLittleMoreThanTheSlideObject) {
  if (HeapInUse() == 0) GTEST_SKIP() << "malloc statistics not available (another allocator)";
  constexpr std::size_t Count = 20000;
  const Bytes File = Container(std::vector<Bytes>(Count, SlideChunk({})));
  TMemoryStream Stream(File);
  const std::size_t Before = HeapInUse();
  TSlides Slides;
  Slides.LoadFromStream(Stream);
  const std::size_t After = HeapInUse();
  ASSERT_EQ(Slides.Count(), static_cast<std::int32_t>(Count));
  const double PerSlide = (static_cast<double>(After) - static_cast<double>(Before)) / Count;
  EXPECT_LT(PerSlide, 240.0);
}

}  // namespace
