#pragma once
// How hard a PNG encoder works for a smaller file. The pixels decoded are the same for each;
// only the file's size and the time to write it differ.
//   kFast      the quickest: about a fifth larger than kBalanced's files on noisy brushes
//   kBalanced  the default: a few percent larger than the smallest an ordinary encoder
//              writes, in about a quarter of its time
//   kBest      the smallest files, at ten times kBalanced's time and more
// Linux's encoder (picture_codecs.h) sets zlib's level and the row filters from it; WIC's
// encoder on Windows has no zlib level and takes only its filter option from it.

namespace bt {

enum class PngCompression { kFast, kBalanced, kBest };

}  // namespace bt
