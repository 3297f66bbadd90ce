#pragma once
// Reusable working storage of the engine stages. Vectors keep their capacity between runs,
// so a run at an unchanged size allocates nothing; every run overwrites what it reads, but
// for the level table, which is kept with what it was built from and built again only when
// that changed.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/byte_scan.h"

namespace bt {

// What a band of rows (or a part of the columns) works in; one for each thread, so that bands
// running at once share nothing they write.
struct BandScratch {
  // Blur: the last rows taken, the sum and the count down each column's window, the two
  // packed together (with the edge columns repeated at both ends) and the window sums of one
  // row.
  std::vector<uint8_t> rows;
  std::vector<uint16_t> packedColumnSums;
  std::vector<uint8_t> packedColumnCounts;
  std::vector<uint32_t> packedColumns;
  std::vector<uint32_t> packedWindow;
  std::vector<uint32_t> wideColumnSums;  // the same, for radii too wide for 32 bits
  std::vector<uint16_t> wideColumnCounts;
  std::vector<uint64_t> wideColumns;
  std::vector<uint64_t> wideWindow;
  ColumnSpan taken;  // the columns that the blur of a band reads
  // Vertical ramps of a strip of columns: the run length from each entry down, and each
  // column's current run start and step.
  std::vector<uint32_t> lengths;
  std::vector<int32_t> runStart;
  std::vector<float> runStep;
};

// All that the level table depends on.
struct LevelSource {
  bool built = false;
  bool edgeAbove = false;
  std::array<float, 256> ProfileH{};
  std::array<float, 256> ProfileV{};
};

struct EngineScratch {
  std::vector<uint8_t> levels;  // the composed byte for each pair of profile indices
  LevelSource levelsFrom;
  std::vector<BandScratch> bands;  // one for each thread of a run
  // For each band of a lone blur, the rows of neighbouring bands that it reads.
  std::vector<std::vector<uint8_t>> halos;
};

}  // namespace bt
