#pragma once
// Pictures that the rules every loader applies (formats/picture_file) decide on before any
// decoder runs, in one table for the picture tests of each platform: the damaged files that
// attackers handed over (kept in fuzz/corpus/picture, read from the source tree the tests run
// in) and a small file made for each JPEG and PNG rule and for the GIF's LZW code size.
//
//   for (const RefusedPicture& c : PicturesTheRulesRefuse()) ...  // each refused with c.reason
//   for (const TakenPicture& c : PicturesTheRulesTake()) ...      // each decodes to c.pixels
//   for (const TakenPicture& c : PicturesOtherReadersTake()) ...  // as other readers read it

#include <cstdint>
#include <string>
#include <vector>

#include "engine/picture.h"

namespace bt::test {

std::vector<uint8_t> CorpusPicture(const std::string& name);

struct RefusedPicture {
  std::string name;  // also the file's name in the loaders' tests
  std::vector<uint8_t> bytes;
  std::string reason;  // part of the error's description
};

std::vector<RefusedPicture> PicturesTheRulesRefuse();

struct TakenPicture {
  std::string name;
  std::vector<uint8_t> bytes;
  Picture pixels;
  int tolerance = 0;  // how far a colour channel may be from c.pixels's (alpha is exact)
};

std::vector<TakenPicture> PicturesTheRulesTake();

// Valid pictures that were once refused or misread, each with the pixels other readers give.
std::vector<TakenPicture> PicturesOtherReadersTake();

// The farthest any colour channel of one picture is from the other's; -1 when their sizes or
// any alpha differ.
int ColourDistance(const Picture& a, const Picture& b);

}  // namespace bt::test
