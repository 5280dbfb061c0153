/*
 * Checks how a TBitmap32 chooses its resampler and what each kind draws. SetResamplerKind and
 * GetResamplerKind map the numbers 0 to 6 to resamplers and back. DrawOnto then scales the source
 * onto the destination's full rect using that resampler, the source's wrap mode and draw mode, and
 * the destination's clip rect. The helpers write and read one-row bitmaps through the low byte, so
 * expected results are exact integers.
 */
#include "CommonImplementations/Resamplers.h"

#include <gtest/gtest.h>

#include "CommonImplementations/Bitmap32.h"

namespace {

TEST(ResamplerKind, RoundTrip) {
  // Only entries from index 3 are compared, because kinds 3 to 6 are the kernel resamplers.
  const char* Kernels[] = {"", "", "", "TCosineKernel", "TSplineKernel", "TLanczosKernel", "TMitchellKernel"};
  for (std::int32_t Kind = 0; Kind <= 6; ++Kind) {
    TBitmap32 B;
    SetResamplerKind(B, Kind);
    EXPECT_EQ(GetResamplerKind(B), Kind);
    if (Kind >= 3) {
      const auto& K = dynamic_cast<const TKernelResampler&>(B.Resampler());
      EXPECT_EQ(K.Kernel().ClassName(), Kernels[Kind]);
      EXPECT_EQ(K.KernelMode(), kmDynamic);
    }
  }
  TBitmap32 B;
  SetResamplerKind(B, 2);
  // Kinds 7 and -1 lie outside 0 to 6 and must leave the last valid kind, 2, in place.
  SetResamplerKind(B, 7);
  SetResamplerKind(B, -1);
  EXPECT_EQ(GetResamplerKind(B), 2);
}

TEST(ResamplerKind, KernelResamplerWithAnotherKernelIsZero) {
  struct TBoxKernel : TCustomKernel {
    std::string ClassName() const override { return "TBoxKernel"; }
    std::unique_ptr<TCustomKernel> Clone() const override { return std::make_unique<TBoxKernel>(); }
    double Filter(double X) const override { return X > -0.5 && X <= 0.5 ? 1 : 0; }
    double Width() const override { return 0.5; }
  };
  TBitmap32 B;
  auto R = std::make_unique<TKernelResampler>();
  R->SetKernel(std::make_unique<TBoxKernel>());
  B.SetResampler(std::move(R));
  // The box kernel is none of the four kernels named in RoundTrip, so the kind reads as 0 even
  // though the resampler is a kernel resampler.
  EXPECT_EQ(GetResamplerKind(B), 0);
}

// Channel 0 (blue) of a one-row bitmap.
void SetRow(TBitmap32& B, std::initializer_list<std::uint8_t> Values) {
  B.Resize(static_cast<std::int32_t>(Values.size()), 1);
  std::int32_t X = 0;
  // Each pixel is opaque, with the value in its low byte: {0, 255} gives 0xFF000000 and
  // 0xFF0000FF.
  for (std::uint8_t V : Values) B.SetPixel(X++, 0, 0xFF000000u | V);
}

std::vector<int> Blues(const TBitmap32& B, std::int32_t Y = 0) {
  std::vector<int> V;
  // Only the low byte is kept, so alpha and the other channels never affect the comparison.
  for (std::int32_t X = 0; X < B.Width(); ++X) V.push_back(static_cast<int>(B.Pixel(X, Y) & 0xFF));
  return V;
}

TEST(Resamplers, BilinearKnownValues) {
  TBitmap32 Dst;
  {
    TBitmap32 Src;
    SetRow(Src, {0, 255});
    SetResamplerKind(Src, 2);
    Dst.Resize(4, 1);
    Src.DrawOnto(&Dst, Dst.FullRect());
    // Samples at -0.25 (clamped), 0.25, 0.75, 1.25 (clamped).
    EXPECT_EQ(Blues(Dst), (std::vector<int>{0, 64, 191, 255}));
  }
  {
    TBitmap32 Src;
    SetRow(Src, {0, 100, 200, 255});
    SetResamplerKind(Src, 2);
    Dst.Resize(2, 1);
    // 2.5 lies halfway between 200 and 255, so 227.5 rounds to 228.
    Src.DrawOnto(&Dst, Dst.FullRect());
    // Samples at 0.5 and 2.5.
    EXPECT_EQ(Blues(Dst), (std::vector<int>{50, 228}));
  }
  {
    // 2 x 2 checker to 4 x 4: rows first, then columns, each rounded.
    TBitmap32 Src;
    Src.Resize(2, 2);
    Src.SetPixel(0, 0, 0xFF000000);
    Src.SetPixel(1, 0, 0xFF0000FF);
    Src.SetPixel(0, 1, 0xFF0000FF);
    Src.SetPixel(1, 1, 0xFF000000);
    SetResamplerKind(Src, 2);
    Dst.Resize(4, 4);
    Src.DrawOnto(&Dst, Dst.FullRect());
    EXPECT_EQ(Blues(Dst, 0), (std::vector<int>{0, 64, 191, 255}));
    // Row 1 samples y = 0.25, taking three quarters of row 0's result and a quarter of row 1's
    // [255, 191, 64, 0]. For example, 0.75 × 64 + 0.25 × 191 = 95.75, which rounds to 96.
    EXPECT_EQ(Blues(Dst, 1), (std::vector<int>{64, 96, 159, 191}));
    // Both source rows are opaque, so interpolation must keep alpha at 0xFF.
    EXPECT_EQ(Dst.Pixel(1, 1) >> 24, 0xFFu);
  }
}

TEST(Resamplers, NearestAndDraft) {
  TBitmap32 Src;
  SetRow(Src, {10, 20, 30, 40});
  TBitmap32 Dst;
  Dst.Resize(2, 1);
  Src.DrawOnto(&Dst, Dst.FullRect());  // nearest: centres at 1 and 3
  EXPECT_EQ(Blues(Dst), (std::vector<int>{20, 40}));
  SetResamplerKind(Src, 1);
  Src.DrawOnto(&Dst, Dst.FullRect());  // draft: box averages
  EXPECT_EQ(Blues(Dst), (std::vector<int>{15, 35}));
  // Src is still kind 1; enlarging by two repeats each source pixel instead of averaging.
  Dst.Resize(8, 1);
  Src.DrawOnto(&Dst, Dst.FullRect());  // enlarging: each pixel repeats
  EXPECT_EQ(Blues(Dst), (std::vector<int>{10, 10, 20, 20, 30, 30, 40, 40}));
}

TEST(Resamplers, EveryKindKeepsAFlatAreaFlat) {
  // Weights must add up to one at every position, also at the edges and when
  // reducing.
  TBitmap32 Src;
  Src.Resize(13, 9);
  // Every channel, alpha included, must come through unchanged for each kind and size.
  Src.FillArea(0, 0, 13, 9, 0xC8647D96);
  for (std::int32_t Kind = 0; Kind <= 6; ++Kind) {
    SetResamplerKind(Src, Kind);
    // Right and Bottom serve as the destination size: 31 × 17 enlarges and 5 × 4 reduces.
    for (TRect Size : {Rect(0, 0, 31, 17), Rect(0, 0, 5, 4)}) {
      TBitmap32 Dst;
      Dst.Resize(Size.Right, Size.Bottom);
      Src.DrawOnto(&Dst, Dst.FullRect());
      for (std::int32_t Y = 0; Y < Dst.Height(); ++Y)
        for (std::int32_t X = 0; X < Dst.Width(); ++X)
          ASSERT_EQ(Dst.Pixel(X, Y), 0xC8647D96u) << "kind " << Kind << " at " << X << "," << Y;
    }
  }
}

TEST(Resamplers, WrapModesChooseWhatLiesBeyondTheEdge) {
  using platform::EdgeMode;
  using platform::MapEdge;
  EXPECT_EQ(MapEdge(-1, 4, EdgeMode::Clamp), 0);
  EXPECT_EQ(MapEdge(5, 4, EdgeMode::Clamp), 3);
  // Repeat wraps by the width: -1 maps to 3, and 9 maps to 9 mod 4 = 1.
  EXPECT_EQ(MapEdge(-1, 4, EdgeMode::Repeat), 3);
  EXPECT_EQ(MapEdge(9, 4, EdgeMode::Repeat), 1);
  EXPECT_EQ(MapEdge(-1, 4, EdgeMode::Mirror), 0);
  EXPECT_EQ(MapEdge(4, 4, EdgeMode::Mirror), 3);
  // Mirror reflects across the edge and repeats the edge pixel: -1 maps to 0, -2 to 1, -3 to 2,
  // and 4 to 3.
  EXPECT_EQ(MapEdge(-3, 4, EdgeMode::Mirror), 2);
  // Bilinear enlargement of [0, 255] with repeat: the outer samples mix in
  // the far pixel.
  TBitmap32 Src;
  SetRow(Src, {0, 255});
  SetResamplerKind(Src, 2);
  Src.SetWrapMode(wmRepeat);
  TBitmap32 Dst;
  Dst.Resize(4, 1);
  Src.DrawOnto(&Dst, Dst.FullRect());
  // The sample at -0.25 mixes pixel -1, which repeats to 255, with pixel 0, so 0.25 × 255 rounds
  // to 64. The sample at 1.25 mixes pixel 1 with pixel 2, which repeats to 0, giving 191.
  EXPECT_EQ(Blues(Dst), (std::vector<int>{64, 64, 191, 191}));
}

TEST(Resamplers, ScaledBlendUsesTheRule) {
  TBitmap32 Src, Dst;
  Src.Resize(2, 2);
  Src.FillArea(0, 0, 2, 2, 0xFFFFFFFF);
  Src.SetDrawMode(dmBlend);
  Src.SetMasterAlpha(127);
  SetResamplerKind(Src, 2);
  Dst.Resize(5, 5);
  Dst.FillArea(0, 0, 5, 5, 0xFF000000);
  // The clip ends before column and row 4, so (4, 4) keeps its black even though DrawOnto targets
  // the full 5 × 5 rect.
  Dst.SetClipRect(Rect(0, 0, 4, 4));
  Src.DrawOnto(&Dst, Dst.FullRect());
  // White at 127 of 255 over opaque black gives 255 × 127 / 255 = 127, which is 0x7F in each
  // colour channel, while alpha stays 0xFF.
  EXPECT_EQ(Dst.Pixel(0, 0), 0xFF7F7F7Fu);
  EXPECT_EQ(Dst.Pixel(4, 4), 0xFF000000u);
}

}  // namespace
