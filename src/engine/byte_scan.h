#pragma once
// Eight plane entries at a time: which of them are non-zero, as one bit per byte.

#include <bit>
#include <cstdint>
#include <cstring>

namespace bt {

static_assert(std::endian::native == std::endian::little, "entry order within a word");

inline constexpr uint64_t kHighBits = 0x8080808080808080ull;

inline uint64_t LoadWord(const uint8_t* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// 0x80 in every byte of the word that is not 0, exactly: the low seven bits plus 0x7F carry
// into bit 7 of their own byte only when some low bit is set, and no byte carries further.
inline uint64_t NonZeroBytes(uint64_t word) {
  constexpr uint64_t kLow = 0x7F7F7F7F7F7F7F7Full;
  return (((word & kLow) + kLow) | word) & kHighBits;
}

// The offset within the word of the lowest marked byte; bytes must not be 0.
inline int32_t FirstMarkedByte(uint64_t marks) {
  return std::countr_zero(marks) / 8;
}

}  // namespace bt
