#pragma once
// Eight plane entries at a time: which of them are non-zero, as one bit per byte; and where
// the non-zero entries of a row lie.

#include <bit>
#include <cstddef>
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

// Columns From .. To - 1 of a row (none when From == To).
struct ColumnSpan {
  size_t from = 0;
  size_t to = 0;
  bool operator==(const ColumnSpan&) const = default;
};

// The columns of a row from its first entry that is not 0 to its last.
inline ColumnSpan NonZeroColumns(const uint8_t* row, size_t count) {
  size_t from = 0;
  while (from + 8 <= count && LoadWord(row + from) == 0) from += 8;
  while (from < count && row[from] == 0) ++from;
  size_t to = count;
  while (to >= from + 8 && LoadWord(row + to - 8) == 0) to -= 8;
  while (to > from && row[to - 1] == 0) --to;
  return {from, to};
}

}  // namespace bt
