#pragma once
// The last step of the blur: the rounded mean of each window, from its sum and its count of
// non-zero entries packed into one 32-bit integer (the count from bit 17 up), masked by the
// brush's own alpha on its way out.

#include <bit>
#include <cstddef>
#include <cstdint>

#include "engine/numeric.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace bt {

inline constexpr int kPackedCountShift = 17;
inline constexpr uint32_t kPackedSumMask = (uint32_t{1} << kPackedCountShift) - 1;

inline uint8_t PackedMean(uint32_t packed) {
  return RoundedMean(static_cast<int32_t>(packed & kPackedSumMask),
                     static_cast<int32_t>(packed >> kPackedCountShift));
}

// (value * mask) / 255 with the remainder dropped, in 16 bits so that the row loops
// vectorise: for every product p of two bytes, p / 255 = (p + 1 + (p >> 8)) >> 8, and the
// sum stays below 2^16 (the mask tests check all 65 536 pairs).
inline uint8_t Masked(uint8_t value, uint8_t mask) {
  const uint16_t p = static_cast<uint16_t>(value * mask);
  return static_cast<uint8_t>(static_cast<uint16_t>(p + 1 + (p >> 8)) >> 8);
}

// out[x] = meanOf(sums[x]), masked by mask[x] unless mask is null.
template <typename Acc, typename MeanOf>
void MeanRowScalar(const Acc* sums, MeanOf meanOf, const uint8_t* mask, uint8_t* out,
                   size_t count) {
  if (mask == nullptr) {
    for (size_t x = 0; x < count; ++x) out[x] = meanOf(sums[x]);
  } else {
    for (size_t x = 0; x < count; ++x) out[x] = Masked(meanOf(sums[x]), mask[x]);
  }
}

#if defined(__SSE2__)
// The means of packed sums four at a time, as PackedMean gives them. A window with no
// zero entry holds (2r + 1)^2 of them, an odd count, so most windows share one: the last odd
// count met is kept with its reciprocal, and four windows of that count take a multiply
// instead of the divide. The product is off the quotient by two roundings, at most
// 255 * 2^-23 in all, and the quotient of an odd count is never a half, so it lies at least
// 1 / (2 * count) >= 1 / 882 from one: the two round alike. An even count's quotient can be a
// half, which the multiply may land on either side of: even counts always divide.
class PackedMeans {
 public:
  // The four means in the low bytes of four 32-bit lanes.
  __m128i Next(const uint32_t* sums) {
    const __m128i packed = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums));
    const __m128i count = _mm_srli_epi32(packed, kPackedCountShift);
    const __m128 sum = _mm_cvtepi32_ps(
        _mm_and_si128(packed, _mm_set1_epi32(static_cast<int32_t>(kPackedSumMask))));
    __m128 mean;
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(count, count_)) == 0xFFFF) {
      mean = _mm_mul_ps(sum, reciprocal_);
    } else {
      mean = _mm_div_ps(sum, _mm_max_ps(_mm_cvtepi32_ps(count), _mm_set1_ps(1.0f)));
      const int32_t last = _mm_cvtsi128_si32(_mm_shuffle_epi32(count, 0xFF));
      if (last % 2 == 1) {
        count_ = _mm_set1_epi32(last);
        reciprocal_ = _mm_set1_ps(1.0f / static_cast<float>(last));
      }
    }
    // The rounded mean sits in the float's low mantissa bits, above those of the shift.
    const __m128 shifted = _mm_add_ps(mean, _mm_set1_ps(kRoundingShift));
    return _mm_sub_epi32(_mm_castps_si128(shifted),
                         _mm_set1_epi32(std::bit_cast<int32_t>(kRoundingShift)));
  }

 private:
  __m128i count_ = _mm_set1_epi32(-1);  // no window has it
  __m128 reciprocal_ = _mm_setzero_ps();
};

// Masked on eight 16-bit lanes.
inline __m128i MaskedWords(__m128i value, __m128i mask) {
  const __m128i p = _mm_mullo_epi16(value, mask);
  const __m128i q = _mm_add_epi16(_mm_add_epi16(p, _mm_set1_epi16(1)), _mm_srli_epi16(p, 8));
  return _mm_srli_epi16(q, 8);
}

inline void PackedMeanRowSse2(const uint32_t* sums, const uint8_t* mask, uint8_t* out,
                              size_t count) {
  PackedMeans means;
  const __m128i zero = _mm_setzero_si128();
  size_t x = 0;
  for (; x + 16 <= count; x += 16) {
    __m128i low = _mm_packs_epi32(means.Next(sums + x), means.Next(sums + x + 4));
    __m128i high = _mm_packs_epi32(means.Next(sums + x + 8), means.Next(sums + x + 12));
    if (mask != nullptr) {
      const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + x));
      low = MaskedWords(low, _mm_unpacklo_epi8(m, zero));
      high = MaskedWords(high, _mm_unpackhi_epi8(m, zero));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(low, high));
  }
  MeanRowScalar(sums + x, PackedMean, mask != nullptr ? mask + x : nullptr, out + x, count - x);
}
#endif

// out[x] = the mean of sums[x], masked by mask[x] unless mask is null.
inline void PackedMeanRow(const uint32_t* sums, const uint8_t* mask, uint8_t* out, size_t count) {
#if defined(__SSE2__)
  PackedMeanRowSse2(sums, mask, out, count);
#else
  MeanRowScalar(sums, PackedMean, mask, out, count);
#endif
}

}  // namespace bt
