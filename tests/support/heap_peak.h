#pragma once
// The bytes this test program holds through operator new, counted at every allocation and
// release, as the fuzz targets count theirs: what a piece of work holds at its peak.
//
//   const HeapPeak peak;            // from now on
//   RunTheWork();
//   EXPECT_LE(peak.Bytes(), budget);

#include <cstdint>

namespace bt::test {

class HeapPeak {
 public:
  HeapPeak();  // the bytes held now are the base
  HeapPeak(const HeapPeak&) = delete;
  HeapPeak& operator=(const HeapPeak&) = delete;
  // The most held at once since the base was taken, above it.
  int64_t Bytes() const;

 private:
  int64_t base_;
};

}  // namespace bt::test
