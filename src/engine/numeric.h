#pragma once
// The engine's rounding helpers. Values are rounded to the nearest integer with halves going
// to the even one, never away from zero.

#include <cstdint>

namespace bt {

// Adding and subtracting 1.5 * 2^52 leaves x rounded to an integer by the hardware's
// default rounding (to nearest, ties to even), for |x| < 2^51. Plain adds, so loops that
// use it vectorise; with -ffp-contract=off and no fast-math the compiler keeps both adds.
inline double RoundHalfEven(double x) {
  constexpr double kShift = 6755399441055744.0;  // 1.5 * 2^52
  return (x + kShift) - kShift;
}

inline int32_t RoundHalfEvenToInt(double x) { return static_cast<int32_t>(RoundHalfEven(x)); }

// The nearest integer of num / den for den > 0, halves to even, in exact integer arithmetic.
inline int64_t RoundHalfEvenDiv(int64_t num, int64_t den) {
  int64_t q = num / den;
  int64_t rem = num % den;
  if (rem < 0) {  // make q the floor
    q -= 1;
    rem += den;
  }
  if (2 * rem > den || (2 * rem == den && (q & 1) != 0)) q += 1;
  return q;
}

}  // namespace bt

namespace bt {

// The nearest integer of sum / count, halves to even, for 1 <= count <= kMaxMeanCount and
// 0 <= sum <= 255 * count, without a hardware division: floor((2 sum + count) / (2 count))
// by a multiply with the rounded-up reciprocal, which is exact while the numerator stays
// below 2^18; an exact half (zero remainder) that lands on an odd number steps back one.
inline constexpr uint32_t kMaxMeanCount = 441;  // (2r + 1)^2 for radius 10

class MeanDivider {
 public:
  constexpr MeanDivider() {
    for (uint32_t n = 1; n <= kMaxMeanCount; ++n) {
      reciprocal_[n] = static_cast<uint32_t>(((uint64_t{1} << 32) + 2 * n - 1) / (2 * n));
    }
  }
  uint32_t Mean(uint32_t sum, uint32_t count) const {
    const uint32_t num = 2 * sum + count;
    const uint32_t q = static_cast<uint32_t>((uint64_t{num} * reciprocal_[count]) >> 32);
    const bool exactHalf = q * 2 * count == num;
    return q - (exactHalf ? (q & 1u) : 0u);
  }

 private:
  uint32_t reciprocal_[kMaxMeanCount + 1]{};
};

}  // namespace bt
