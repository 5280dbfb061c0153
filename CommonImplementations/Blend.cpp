/*
 * Implements the blend, fade and merge rules of Blend.h for single pixels and for lines. BlendLine
 * and BlendLineTo go through BlendAny, which picks an AVX2, SSE2 or scalar loop. All three compute
 * the same integer formula, the vector ones on 16-bit lanes that each hold one channel. Each
 * vector loop hands its leftover pixels to the next narrower one. FadeLineTo uses one constant
 * weight and has its own AVX2 loop, MergeLine stays per pixel, and the VectorPaths flag turns the
 * vector loops off.
 */
#include "CommonImplementations/Blend.h"

#include <atomic>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define LMO_X86 1
#endif

namespace {

// Loaded with relaxed ordering on each line call; it only chooses between loops that give the same
// pixels.
std::atomic<bool> VectorPaths{true};

// The weight of F: 0..256, where 256 (only for M = 255 and an opaque F)
// makes the channel formula give F exactly.
inline std::uint32_t WeightOf(std::uint32_t FAlpha, std::uint32_t M) {
  // Example: M = 128 and alpha 200 give (129 * 200) >> 8 = 100; M = 0 gives 0 for any alpha, so B
  // stays.
  if (M >= 255) return FAlpha == 255 ? 256 : FAlpha;
  return ((M + 1) * FAlpha) >> 8;
}

// The early returns give the same values as the formula (B * 256 + 128) >> 8 = B, so the vector
// loops, which lack them, agree.
inline TColor32 BlendWeighted(TColor32 F, TColor32 B, std::uint32_t A) {
  if (A == 0) return B;
  if (A == 256) return F;
  const std::uint32_t Ai = 256 - A;
  // Two channels at a time in 16-bit fields: (B * (256 - a) + F * a + 128) / 256.
  const std::uint32_t Rb = ((B & 0x00FF00FFu) * Ai + (F & 0x00FF00FFu) * A + 0x00800080u) >> 8;
  // Channels 1 and 3 are not shifted back, so each result already sits in the high byte of its
  // field, where the mask 0xFF00FF00 keeps it.
  const std::uint32_t Ag = (((B >> 8) & 0x00FF00FFu) * Ai + ((F >> 8) & 0x00FF00FFu) * A + 0x00800080u);
  return (Rb & 0x00FF00FFu) | (Ag & 0xFF00FF00u);
}

void BlendScalar(const TColor32* F, const TColor32* B, TColor32* Out, std::int32_t Count, std::uint32_t M) {
  for (std::int32_t I = 0; I < Count; ++I) Out[I] = BlendWeighted(F[I], B[I], WeightOf(F[I] >> 24, M));
}

#if LMO_X86
// Four pixels: weights per pixel in 32-bit lanes.
inline __m128i Weights4(__m128i F, std::uint32_t M) {
  const __m128i Fa = _mm_srli_epi32(F, 24);
  // cmpeq yields -1 in lanes where alpha is 255, so the subtraction turns 255 into 256, as
  // WeightOf does.
  if (M >= 255) return _mm_sub_epi32(Fa, _mm_cmpeq_epi32(Fa, _mm_set1_epi32(255)));
  // Here M + 1 is at most 255, so each product fits the low 16-bit half of its lane, the high half
  // stays zero, and the 32-bit shift matches the scalar rule.
  return _mm_srli_epi32(_mm_mullo_epi16(Fa, _mm_set1_epi32(static_cast<int>(M + 1))), 8);
}

// Sums stay at or below 65408, so the low 16 bits of each product and the logical shift give the
// scalar result exactly.
inline __m128i BlendHalf(__m128i F16, __m128i B16, __m128i A16) {
  const __m128i Ai = _mm_sub_epi16(_mm_set1_epi16(256), A16);
  const __m128i Sum =
      _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(B16, Ai), _mm_mullo_epi16(F16, A16)), _mm_set1_epi16(128));
  return _mm_srli_epi16(Sum, 8);
}

void BlendSse2(const TColor32* F, const TColor32* B, TColor32* Out, std::int32_t Count, std::uint32_t M) {
  const __m128i Zero = _mm_setzero_si128();
  std::int32_t I = 0;
  for (; I + 4 <= Count; I += 4) {
    const __m128i Fv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(F + I));
    const __m128i Bv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(B + I));
    const __m128i A = Weights4(Fv, M);
    const __m128i A2 = _mm_or_si128(A, _mm_slli_epi32(A, 16));  // weight in both 16-bit halves
    // unpacklo_epi8 widens pixels 0 and 1 to eight words, and unpacklo_epi32(A2, A2) repeats each
    // pixel's weight over its four words; Hi does pixels 2 and 3.
    const __m128i Lo = BlendHalf(_mm_unpacklo_epi8(Fv, Zero), _mm_unpacklo_epi8(Bv, Zero), _mm_unpacklo_epi32(A2, A2));
    const __m128i Hi = BlendHalf(_mm_unpackhi_epi8(Fv, Zero), _mm_unpackhi_epi8(Bv, Zero), _mm_unpackhi_epi32(A2, A2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + I), _mm_packus_epi16(Lo, Hi));
  }
  // Up to three leftover pixels take the scalar rule.
  BlendScalar(F + I, B + I, Out + I, Count - I, M);
}

__attribute__((target("avx2"))) inline __m256i BlendHalf8(__m256i F16, __m256i B16, __m256i A16) {
  const __m256i Ai = _mm256_sub_epi16(_mm256_set1_epi16(256), A16);
  const __m256i Sum = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(B16, Ai), _mm256_mullo_epi16(F16, A16)),
                                       _mm256_set1_epi16(128));
  return _mm256_srli_epi16(Sum, 8);
}

__attribute__((target("avx2"))) void BlendAvx2(const TColor32* F, const TColor32* B, TColor32* Out, std::int32_t Count,
                                               std::uint32_t M) {
  const __m256i Zero = _mm256_setzero_si256();
  const __m256i Opaque = _mm256_set1_epi32(255);
  const __m256i Master = _mm256_set1_epi32(static_cast<int>(M + 1));
  std::int32_t I = 0;
  for (; I + 8 <= Count; I += 8) {
    const __m256i Fv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(F + I));
    const __m256i Bv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(B + I));
    const __m256i Fa = _mm256_srli_epi32(Fv, 24);
    // Same weights as Weights4, on eight lanes.
    const __m256i A = M >= 255 ? _mm256_sub_epi32(Fa, _mm256_cmpeq_epi32(Fa, Opaque))
                               : _mm256_srli_epi32(_mm256_mullo_epi16(Fa, Master), 8);
    const __m256i A2 = _mm256_or_si256(A, _mm256_slli_epi32(A, 16));
    // The unpacks and the pack work within 128-bit lanes alike, so pixel
    // order is kept.
    const __m256i Lo =
        BlendHalf8(_mm256_unpacklo_epi8(Fv, Zero), _mm256_unpacklo_epi8(Bv, Zero), _mm256_unpacklo_epi32(A2, A2));
    const __m256i Hi =
        BlendHalf8(_mm256_unpackhi_epi8(Fv, Zero), _mm256_unpackhi_epi8(Bv, Zero), _mm256_unpackhi_epi32(A2, A2));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out + I), _mm256_packus_epi16(Lo, Hi));
  }
  // Up to seven leftover pixels: BlendSse2 takes four more if there are four, and the scalar rule
  // does the rest.
  BlendSse2(F + I, B + I, Out + I, Count - I, M);
}

bool HasAvx2() {
  // Probed once, on the first call.
  static const bool Has = __builtin_cpu_supports("avx2");
  return Has;
}

// Out := F made opaque over B at the constant weight A (1..255).
__attribute__((target("avx2"))) void FadeAvx2(const TColor32* F, const TColor32* B, TColor32* Out, std::int32_t Count,
                                              std::uint32_t A) {
  const __m256i Zero = _mm256_setzero_si256();
  const __m256i Opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i A16 = _mm256_set1_epi16(static_cast<short>(A));
  std::int32_t I = 0;
  for (; I + 8 <= Count; I += 8) {
    // Setting F's alpha to 255 makes the alpha channel blend 255 against B's alpha at the same
    // weight as the colours.
    const __m256i Fv = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(F + I)), Opaque);
    const __m256i Bv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(B + I));
    const __m256i Lo = BlendHalf8(_mm256_unpacklo_epi8(Fv, Zero), _mm256_unpacklo_epi8(Bv, Zero), A16);
    const __m256i Hi = BlendHalf8(_mm256_unpackhi_epi8(Fv, Zero), _mm256_unpackhi_epi8(Bv, Zero), A16);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(Out + I), _mm256_packus_epi16(Lo, Hi));
  }
  for (; I < Count; ++I) Out[I] = BlendWeighted(F[I] | 0xFF000000u, B[I], A);
}
#endif

// Clamps M to 255 and ignores non-positive counts. On x86 with vector paths on, AVX2 runs when the
// CPU has it and SSE2 otherwise; elsewhere, or with the flag off, the scalar loop runs.
void BlendAny(const TColor32* F, const TColor32* B, TColor32* Out, std::int32_t Count, std::uint32_t M) {
  if (Count <= 0) return;
  if (M > 255) M = 255;
#if LMO_X86
  if (VectorPaths.load(std::memory_order_relaxed)) {
    if (HasAvx2()) BlendAvx2(F, B, Out, Count, M);
    else BlendSse2(F, B, Out, Count, M);
    return;
  }
#endif
  BlendScalar(F, B, Out, Count, M);
}

}  // namespace

TColor32 BlendPixel(TColor32 F, TColor32 B, std::uint32_t MasterAlpha) {
  return BlendWeighted(F, B, WeightOf(F >> 24, MasterAlpha > 255 ? 255 : MasterAlpha));
}

TColor32 MergePixel(TColor32 F, TColor32 B, std::uint32_t MasterAlpha) {
  std::uint32_t Fa = F >> 24;
  // M of 255 or more leaves F's alpha unchanged.
  if (MasterAlpha < 255) Fa = ((MasterAlpha + 1) * Fa) >> 8;
  if (Fa == 0) return B;
  const std::uint32_t Ba = B >> 24;
  // When F is opaque or B fully transparent, the result is F's colour with the scaled alpha.
  if (Fa == 255 || Ba == 0) return (F & 0x00FFFFFFu) | (Fa << 24);
  // Straight-alpha "over": Ra = Fa + Ba (1 - Fa), colour weighted by the
  // share each pixel contributes to Ra.
  const std::uint32_t Bw = Ba * (255 - Fa);  // B's share, scaled by 255
  const std::uint32_t Fw = Fa * 255;         // F's share, scaled by 255
  const std::uint32_t Total = Fw + Bw;       // Ra * 255
  // Worked case: Fa = 128, Ba = 255 gives Bw = 32385, Fw = 32640, Total = 65025, Ra = 255;
  // channels 200 over 100 give (6528000 + 3238500 + 32512) / 65025 = 150.
  const std::uint32_t Ra = (Total + 127) / 255;
  TColor32 Result = Ra << 24;
  for (int C = 0; C < 3; ++C) {
    const std::uint32_t Fc = (F >> (8 * C)) & 0xFF;
    const std::uint32_t Bc = (B >> (8 * C)) & 0xFF;
    // Total is positive because Fa > 0 here, and the numerator stays below 255 * 65025 + Total, so
    // it fits 32 bits.
    const std::uint32_t V = (Fc * Fw + Bc * Bw + Total / 2) / Total;
    Result |= V << (8 * C);
  }
  return Result;
}

void BlendLine(const TColor32* F, TColor32* B, std::int32_t Count, std::uint32_t MasterAlpha) {
  // In place: each vector and scalar step reads its pixels of F and B before it writes Out.
  BlendAny(F, B, B, Count, MasterAlpha);
}

void BlendLineTo(const TColor32* F, const TColor32* B, TColor32* Out, std::int32_t Count, std::uint32_t MasterAlpha) {
  BlendAny(F, B, Out, Count, MasterAlpha);
}

void FadeLineTo(const TColor32* F, const TColor32* B, TColor32* Out, std::int32_t Count, std::uint32_t MasterAlpha) {
  if (Count <= 0) return;
  // A is 256 for M of 255 or more, else ((M + 1) * 255) >> 8: M = 0 gives 0, M = 127 gives 127.
  const std::uint32_t A = WeightOf(255, MasterAlpha > 255 ? 255 : MasterAlpha);
  if (A == 0) {
    // memmove, because Out may overlap B without being equal to it.
    if (Out != B) std::memmove(Out, B, static_cast<std::size_t>(Count) * sizeof(TColor32));
    return;
  }
  if (A == 256) {
    for (std::int32_t I = 0; I < Count; ++I) Out[I] = F[I] | 0xFF000000u;
    return;
  }
#if LMO_X86
  // No SSE2 loop here: without AVX2, or with vector paths off, the scalar loop runs.
  if (VectorPaths.load(std::memory_order_relaxed) && HasAvx2()) {
    FadeAvx2(F, B, Out, Count, A);
    return;
  }
#endif
  for (std::int32_t I = 0; I < Count; ++I) Out[I] = BlendWeighted(F[I] | 0xFF000000u, B[I], A);
}

void MergeLine(const TColor32* F, TColor32* B, std::int32_t Count, std::uint32_t MasterAlpha) {
  // Per pixel only, whatever SetBlendVectorPaths says.
  for (std::int32_t I = 0; I < Count; ++I) B[I] = MergePixel(F[I], B[I], MasterAlpha);
}

// Takes effect for BlendLine, BlendLineTo and FadeLineTo on their next call.
void SetBlendVectorPaths(bool Enabled) { VectorPaths = Enabled; }
