#pragma once
// How hard a PNG encoder works for a smaller file. The pixels decoded are the same for each;
// only the file's size and the time to write it differ.
//   kFast      the quickest: 60% of kBalanced's time, files 15% larger on noisy brushes and
//              up to twice as large on flat ones
//   kBalanced  the default: on noisy brushes files a few percent larger than libpng's
//              defaults write, in a quarter of their time; on flat ones as small, in half
//              to three quarters (bench/png_bench.cpp)
//   kBest      the smallest files, 7% to 28% smaller than kBalanced's, in 15 to 45 times
//              its time
// Linux's encoder (picture_codecs.h) sets zlib's level and the row filters from it; WIC's
// encoder on Windows has no zlib level and takes only its filter option from it.

namespace bt {

enum class PngCompression { kFast, kBalanced, kBest };

}  // namespace bt
