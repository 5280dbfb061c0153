// What a loaded slide costs in memory: an empty slide takes 16 bytes in the
// file, and a file of many of them must not cost many times its size. Such a
// slide is kept as an empty place in the slide list until it is changed.
#include <gtest/gtest.h>
#include <malloc.h>

#include "CKS/Streams.h"
#include "Chore/Registration.h"
#include "PluginEngine/PluginLists.h"
#include "Slides/Slides.h"
#include "tests/Slides/PresentationBytes.h"
#include "tests/Support/PlayerWindowDouble.h"

namespace {

using namespace testbytes;

// Bytes handed out by malloc (small blocks and mapped ones).
std::size_t HeapInUse() {
  const struct mallinfo2 Info = ::mallinfo2();
  return Info.uordblks + Info.hblkhd;
}

// A slide object with its handlers and play state is about 130 bytes (about
// 330 when each made its background eagerly); an empty place is a pointer.
TEST(SlideMemory, AnEmptySlideCostsLittleMoreThanItsBytesInTheFile) {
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
  EXPECT_LT(PerSlide, 24.0);
}

// Empty places read as empty slides, are made with the show's window when the
// show changes them, and play like any empty slide; a slide whose records
// were all skipped keeps the skipped names.
TEST(SlideMemory, EmptyPlacesBehaveAsEmptySlides) {
  RegisterPluginClasses(PluginRegistry);
  TMemoryStream Stream(
      Container({SlideChunk({}), SlideChunk({Record("TPVPColorRect", ColorRectPayload(0, 1000, 0, 0, 1, 1, 7))}),
                 SlideChunk({Record("TNoSuchClass", {})}), SlideChunk({})}));
  TSlides Slides;
  Slides.LoadFromStream(Stream);
  ASSERT_EQ(Slides.Count(), 4);
  const TSlides& Reading = Slides;
  const std::int32_t Expected[] = {0, 1, 0, 0};
  for (std::size_t S = 0; S < 4; ++S) EXPECT_EQ(Reading.Slides[S]->Objects.Count(), Expected[S]) << S;
  EXPECT_EQ(Reading.Slides[2]->UnregisteredClassNames(), std::vector<std::string>{"TNoSuchClass"});

  PlayerWindowDouble Window;
  Slides.SetWindow(&Window);
  for (TSlide* Slide : Slides.Slides) EXPECT_EQ(Slide->Window(), &Window);

  // The show walks over the empty slides: each ends at its first step.
  Slides.Reset();
  for (std::size_t S = 0; S < 4; ++S) {
    Slides.NextSlide();
    ASSERT_NE(Slides.CurrentSlide(), nullptr);
    if (Expected[S] == 0) {
      EXPECT_FALSE(Slides.CurrentSlide()->Step()) << S;
    }
  }
}

}  // namespace
