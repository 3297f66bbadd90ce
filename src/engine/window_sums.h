#pragma once
// Sums of a sliding window along a row: out[x] = padded[x] + ... + padded[x + span - 1] for
// x in 0..count - 1, where padded holds count + span entries (the last is read, never used).
// Entries add modulo 2^bits, so packed fields that never overflow (see blur.cpp) add as one.

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace bt {

// A running sum is one long chain of adds; four of them, over four parts of the row, run side
// by side.
template <typename Acc>
void WindowSumsScalar(const Acc* padded, size_t count, size_t span, Acc* out) {
  const size_t part = count / 4;
  auto windowAt = [&](size_t x) {
    Acc sum = 0;
    for (size_t i = 0; i < span; ++i) sum += padded[x + i];
    return sum;
  };
  Acc s0 = windowAt(0), s1 = windowAt(part), s2 = windowAt(2 * part), s3 = windowAt(3 * part);
  const Acc* p1 = padded + part;
  const Acc* p2 = padded + 2 * part;
  const Acc* p3 = padded + 3 * part;
  Acc* o1 = out + part;
  Acc* o2 = out + 2 * part;
  Acc* o3 = out + 3 * part;
  for (size_t j = 0; j < part; ++j) {
    out[j] = s0;
    o1[j] = s1;
    o2[j] = s2;
    o3[j] = s3;
    s0 += padded[j + span] - padded[j];
    s1 += p1[j + span] - p1[j];
    s2 += p2[j + span] - p2[j];
    s3 += p3[j + span] - p3[j];
  }
  for (size_t x = 4 * part; x < count; ++x) {
    out[x] = s3;
    s3 += padded[x + span] - padded[x];
  }
}

#if defined(__SSE2__)
// Four sums at a time. Each is the one before plus the step d[x] = padded[x + span] -
// padded[x]: a group of four is the sum carried into it plus the running totals of the steps
// before each entry (two shifted adds), and the carry moves on by the group's four steps, one
// add from group to group.
inline void WindowSumsSse2(const uint32_t* padded, size_t count, size_t span, uint32_t* out) {
  uint32_t first = 0;
  for (size_t i = 0; i < span; ++i) first += padded[i];
  __m128i carry = _mm_set1_epi32(static_cast<int32_t>(first));
  size_t x = 0;
  for (; x + 4 <= count; x += 4) {
    const __m128i enter = _mm_loadu_si128(reinterpret_cast<const __m128i*>(padded + x + span));
    const __m128i leave = _mm_loadu_si128(reinterpret_cast<const __m128i*>(padded + x));
    const __m128i d = _mm_sub_epi32(enter, leave);
    __m128i before = _mm_slli_si128(d, 4);                      // 0, d0, d1, d2
    before = _mm_add_epi32(before, _mm_slli_si128(before, 4));  // 0, d0, d0+d1, d1+d2
    before = _mm_add_epi32(before, _mm_slli_si128(before, 8));  // 0, d0, d0+d1, d0+d1+d2
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_add_epi32(carry, before));
    carry = _mm_add_epi32(carry, _mm_shuffle_epi32(_mm_add_epi32(before, d), 0xFF));
  }
  uint32_t sum = static_cast<uint32_t>(_mm_cvtsi128_si32(carry));
  for (; x < count; ++x) {
    out[x] = sum;
    sum += padded[x + span] - padded[x];
  }
}
#endif

template <typename Acc>
void WindowSums(const Acc* padded, size_t count, size_t span, Acc* out) {
#if defined(__SSE2__)
  if constexpr (sizeof(Acc) == sizeof(uint32_t)) return WindowSumsSse2(padded, count, span, out);
#endif
  WindowSumsScalar(padded, count, span, out);
}

}  // namespace bt
