#pragma once
// The engine's rounding helpers. Values are rounded to the nearest integer with halves going
// to the even one, never away from zero. (The automation layer's conversions round the same
// way over the whole range of a double; these are the engine's fast forms for its ranges.)

#include <bit>
#include <cstdint>

namespace bt {

// Adding and subtracting 1.5 * 2^52 leaves x rounded to an integer by the hardware's
// default rounding (to nearest, ties to even), for |x| < 2^51. Plain adds, so loops that
// use it vectorise; with -ffp-contract=off and no fast-math the compiler keeps both adds.
inline double NearestEven(double x) {
  constexpr double kShift = 6755399441055744.0;  // 1.5 * 2^52
  return (x + kShift) - kShift;
}

inline int32_t NearestEvenInt(double x) {
  return static_cast<int32_t>(NearestEven(x));
}

// The nearest integer of num / den for den > 0, halves to even, in exact integer arithmetic.
inline int64_t NearestEvenQuotient(int64_t num, int64_t den) {
  int64_t q = num / den;
  int64_t rem = num % den;
  if (rem < 0) {  // make q the floor
    q -= 1;
    rem += den;
  }
  if (2 * rem > den || (2 * rem == den && (q & 1) != 0)) q += 1;
  return q;
}

// The nearest integer of sum / count (halves to even) for 0 <= sum <= 255 * count and
// count <= kMaxMeanCount, 0 when count is 0, in single precision: the quotient lies in
// 0..255, so the division is off by at most 255 * 2^-24, while a quotient that is not a
// half lies at least 1 / (2 * count) from one; a half itself is exact in a float. Adding
// 1.5 * 2^23 then rounds it as the hardware does, ties to even: the sum's unit is 1, and its
// low mantissa bits (below those of 1.5 * 2^23, which are 0) hold the rounded quotient, read
// from the bits with no conversion back. Branch-free, so the blur's output loop vectorises.
inline constexpr int32_t kMaxMeanCount = 441;  // (2r + 1)^2 for radius 10

inline constexpr float kRoundingShift = 12582912.0f;  // 1.5 * 2^23

inline uint8_t RoundedMean(int32_t sum, int32_t count) {
  const float mean = static_cast<float>(sum) / static_cast<float>(count > 0 ? count : 1);
  return static_cast<uint8_t>(std::bit_cast<uint32_t>(mean + kRoundingShift));
}

}  // namespace bt
