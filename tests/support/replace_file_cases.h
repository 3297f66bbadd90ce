#pragma once
// What the ReplaceFile tests of both platforms share: the old and new content, a table of
// writes, each into a fresh folder, checked for the new content and for what the folder holds,
// and a caller's check that refuses the write at its last moment.
//
//   RunWriteCases(cases, [](const std::string& path, const Bytes& b) { ReplaceFile(path, b); });

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace bt {

inline const std::vector<uint8_t> kNew = {'n', 'e', 'w', 0, 0xFF, '\n'};
inline const std::string kNewText(kNew.begin(), kNew.end());
inline const std::string kOld = "old content";

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

struct WriteCase {
  const char* what;
  std::function<void(const ScratchFolder&)> setUp;
  std::string target;  // written with kNew
  std::function<void(const ScratchFolder&)> check;
  std::vector<std::string> names;  // everything in the folder afterwards
};

inline void RunWriteCases(
    const std::vector<WriteCase>& cases,
    const std::function<void(const std::string&, const std::vector<uint8_t>&)>& replace) {
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder dir;
    c.setUp(dir);
    replace(dir.File(c.target), kNew);
    EXPECT_EQ(ReadFileText(dir.File(c.target)), kNewText);
    if (c.check) c.check(dir);
    EXPECT_EQ(dir.Names(), c.names);  // and so no temporary file either
  }
}

// A caller's check that passes before the write and throws just before the replace: what it
// throws comes out, the target keeps its old content and no temporary file is left.
inline void ExpectALateCheckRefusesTheWrite(
    const std::function<void(const std::string&, const std::vector<uint8_t>&,
                             const std::function<void()>&)>& replace) {
  ScratchFolder dir;
  WriteText(dir.File("f.png"), kOld);
  int calls = 0;
  const auto check = [&] {
    if (++calls == 2) throw std::runtime_error("moved");
  };
  EXPECT_THROW(replace(dir.File("f.png"), kNew, check), std::runtime_error);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(ReadFileText(dir.File("f.png")), kOld);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"f.png"});
}

}  // namespace bt
