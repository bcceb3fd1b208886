#pragma once

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Whether pixels reach an alpha, 16 at a time where SSE2 is there (every
// x86-64) and one at a time elsewhere and for the last few of a row. Only
// the window's pixel passes use it.
namespace tavik::pixel_groups {

inline constexpr int32_t kGroupPixels = 16;

// The test "alpha >= min_alpha" as "alpha > below", so that a min_alpha of 0
// or above 255 needs no case of its own.
struct AlphaTest {
  explicit AlphaTest(uint32_t min_alpha)
      : below(static_cast<int32_t>(std::min(min_alpha, 256u)) - 1)
#if defined(__SSE2__)
        , below4(_mm_set1_epi32(below))
#endif
  {
  }
  bool reaches(uint32_t pixel) const { return static_cast<int32_t>(pixel >> 24) > below; }

  int32_t below;
#if defined(__SSE2__)
  __m128i below4;
#endif
};

#if defined(__SSE2__)
inline __m128i load4(const uint32_t* pixels) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
}

// All ones in each of four pixels that reach the alpha.
inline __m128i reaching4(__m128i pixels, const AlphaTest& test) {
  return _mm_cmpgt_epi32(_mm_srli_epi32(pixels, 24), test.below4);
}

// One byte a pixel, 0xFF where it reaches the alpha.
inline __m128i reaching16(const uint32_t* pixels, const AlphaTest& test) {
  const __m128i low = _mm_packs_epi32(reaching4(load4(pixels), test),
                                      reaching4(load4(pixels + 4), test));
  const __m128i high = _mm_packs_epi32(reaching4(load4(pixels + 8), test),
                                       reaching4(load4(pixels + 12), test));
  return _mm_packs_epi16(low, high);
}
#endif

// Bit i set where pixel i of the count (at most kGroupPixels) reaches.
inline uint32_t reaching_bits(const uint32_t* pixels, int32_t count, const AlphaTest& test) {
#if defined(__SSE2__)
  if (count == kGroupPixels) {
    return static_cast<uint32_t>(_mm_movemask_epi8(reaching16(pixels, test)));
  }
#endif
  uint32_t bits = 0;
  for (int32_t i = 0; i < count; ++i) bits |= uint32_t{test.reaches(pixels[i])} << i;
  return bits;
}

}  // namespace tavik::pixel_groups
