#pragma once
// Merging a horizontal level h and a vertical level v (0..255 each) into one alpha byte.
// When the edge is to be more opaque than the centre (edge level > centre level) opacity
// adds up from transparent: t = a^2 + b^2; otherwise transparency adds up from opaque:
// t = 1 - ((1 - a)^2 + (1 - b)^2); with a = h / 255, b = float(v / 255), t clamped to [0, 1]
// and the byte the nearest integer of t * 255.

#include <cstdint>

namespace bt {

// The floating form, operation by operation: the squared distance is formed as the square
// of its square root, in double precision. Levels outside 0..255 are accepted.
uint8_t ComposeFloat(int64_t h, int64_t v, bool edgeAbove);

// The same byte in exact integer arithmetic, for h and v in 0..255:
// min(255, round((h^2 + v^2) / 255)) or max(0, round(255 - ((255-h)^2 + (255-v)^2) / 255)).
uint8_t ComposeInteger(int32_t h, int32_t v, bool edgeAbove);

// The floating form tabulated once for every pair: entry h * 256 + v.
const uint8_t* ComposeTable(bool edgeAbove);

}  // namespace bt
