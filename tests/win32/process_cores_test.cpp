#include "platform/win32/process_cores.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace bt {
namespace {

// The process held to a few of its processors (as start /affinity holds it), and given back
// all of them afterwards.
TEST(Win32ProcessCores, TheCoresAreThoseTheAffinityAllows) {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
  ASSERT_NE(process, 0u);
  EXPECT_EQ(ProcessCores(), static_cast<unsigned>(std::popcount(process)));
  // The lowest processor, the highest, and the lowest four.
  const DWORD_PTR lowest = process & (~process + 1);
  const DWORD_PTR highest = DWORD_PTR{1} << (std::bit_width(process) - 1);
  std::vector<DWORD_PTR> masks = {lowest, highest, lowest | highest};
  DWORD_PTR four = 0;
  for (DWORD_PTR left = process; left != 0 && std::popcount(four) < 4; left &= left - 1)
    four |= left & (~left + 1);
  masks.push_back(four);
  for (const DWORD_PTR mask : masks) {
    SCOPED_TRACE(static_cast<uint64_t>(mask));
    ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), mask));
    EXPECT_EQ(ProcessCores(), static_cast<unsigned>(std::popcount(mask)));
  }
  ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), process));
  EXPECT_EQ(ProcessCores(), static_cast<unsigned>(std::popcount(process)));
}

}  // namespace
}  // namespace bt
