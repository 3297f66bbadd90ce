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

// What one band of rows (or one part of the columns) works in; one per band, so that bands
// running at once share nothing they write.
struct BandScratch {
  std::vector<uint8_t> Halo;  // the rows of neighbouring bands that a lone blur reads
  // Blur: the last rows taken, the sum and the count down each column's window, the two
  // packed together (with the edge columns repeated at both ends) and the window sums of one
  // row.
  std::vector<uint8_t> Rows;
  std::vector<uint16_t> PackedColumnSums;
  std::vector<uint8_t> PackedColumnCounts;
  std::vector<uint32_t> PackedColumns;
  std::vector<uint32_t> PackedWindow;
  std::vector<uint32_t> WideColumnSums;  // the same, for radii too wide for 32 bits
  std::vector<uint16_t> WideColumnCounts;
  std::vector<uint64_t> WideColumns;
  std::vector<uint64_t> WideWindow;
  ColumnSpan Taken;  // the columns that the blur of a band reads
  // Vertical ramps of a strip of columns: the run length from each entry down, and each
  // column's current run start and step.
  std::vector<uint32_t> Lengths;
  std::vector<int32_t> RunStart;
  std::vector<float> RunStep;
};

// All that the level table depends on.
struct LevelSource {
  bool Built = false;
  bool EdgeAbove = false;
  std::array<float, 256> ProfileH{};
  std::array<float, 256> ProfileV{};
};

struct EngineScratch {
  std::vector<uint8_t> Levels;  // the composed byte for each pair of profile indices
  LevelSource LevelsFrom;
  std::vector<BandScratch> Bands;
};

}  // namespace bt
