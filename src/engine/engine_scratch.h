#pragma once
// Reusable working storage of the engine stages. Vectors keep their capacity between runs,
// so a run at an unchanged size allocates nothing; every run overwrites what it reads.

#include <cstdint>
#include <vector>

namespace bt {

struct EngineScratch {
  // Column state of the vertical ramp pass, one entry per column.
  std::vector<int32_t> RunStart;
  std::vector<float> RunStep;
  std::vector<int32_t> LastRunStarts;  // columns whose last run starts on the current row
  std::vector<float> LastRunFirst;     // and the value that its first entry keeps
  // Blur: the clamped horizontal window sums of the last rows, and the vertical running sums.
  std::vector<uint32_t> PackedRows;
  std::vector<uint32_t> PackedColumns;
  std::vector<uint32_t> PackedPrefix;
  std::vector<uint64_t> WideRows;  // the same, for radii too wide for 32 bits
  std::vector<uint64_t> WideColumns;
  std::vector<uint64_t> WidePrefix;
};

}  // namespace bt
