#pragma once
// What --version prints: the program's name and the project's version on one line
// ("brush-alpha 1.1.0\n"), the form packaging scripts and man pages read back.

#include <string>
#include <string_view>

#include "version.h"

namespace bt {

inline std::string VersionText(std::string_view program) {
  return std::string(program) + " " + kVersion + "\n";
}

}  // namespace bt
