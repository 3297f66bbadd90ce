#pragma once
// Merging a horizontal level h and a vertical level v (0..255 each) into one alpha byte.
// When the edge is to be more opaque than the centre (edge level > centre level) opacity
// adds up from transparent: t = a^2 + b^2; otherwise transparency adds up from opaque:
// t = 1 - ((1 - a)^2 + (1 - b)^2); with a = h / 255, b = float(v / 255), t clamped to [0, 1]
// and the byte the nearest integer of t * 255.
//
// A run looks the levels up through the profiles once per pair of profile indices, not once
// per entry: LevelTable gives the composed byte for every (RampH index, RampV index).

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/byte_scan.h"
#include "engine/engine.h"

namespace bt {

// The floating form, operation by operation: the squared distance is formed as the square
// of its square root, in double precision. Levels outside 0..255 are accepted.
uint8_t ComposeFloat(int64_t h, int64_t v, bool edgeAbove);

// The floating form tabulated once for every pair of levels: entry h * 256 + v.
const uint8_t* ComposeTable(bool edgeAbove);

// The composed byte for every pair of profile indices under the state's profiles and levels:
// entry iH * 256 + iV, 65 536 entries in state.Scratch. Built again only when the profiles or
// the order of the levels differ from those it was built from, so that runs with the same
// settings (the cells of a brush pipe) build it once.
const uint8_t* LevelTable(EngineState& state);

// One row of DoFinalMap through a level table. The pairs of indices are first merged into
// table offsets a piece at a time (a loop that vectorises), so that the lookups, which do
// not, load one offset each; four looked-up bytes are stored as one word (entry order within
// a word: byte_scan.h).
inline void ComposeRow(const uint8_t* table, const uint8_t* indexH, const uint8_t* indexV,
                       uint8_t* out, int32_t count) {
  constexpr int32_t kPiece = 256;
  uint16_t offsets[kPiece];
  for (int32_t x0 = 0; x0 < count; x0 += kPiece) {
    const int32_t n = count - x0 < kPiece ? count - x0 : kPiece;
    for (int32_t i = 0; i < n; ++i)
      offsets[i] = static_cast<uint16_t>(indexH[x0 + i] << 8 | indexV[x0 + i]);
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
      uint32_t word = 0;
      for (int32_t k = 0; k < 4; ++k) word |= uint32_t{table[offsets[i + k]]} << (8 * k);
      std::memcpy(out + x0 + i, &word, sizeof word);
    }
    for (; i < n; ++i) out[x0 + i] = table[offsets[i]];
  }
}

}  // namespace bt
