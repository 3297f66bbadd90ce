#pragma once
// What --version prints, in the GNU form: the program, the package and the version on the
// first line ("brush-alpha (Brush Transparency) 1.2.0"), which packaging scripts and man pages
// read back, then the copyright and the licence.

#include <string>
#include <string_view>

#include "version.h"

namespace bt {

inline std::string VersionText(std::string_view program) {
  return std::string(program) + " (" + kProductName + ") " + kVersion + "\n" + kCopyright +
         "\n"
         "License: MIT <https://opensource.org/license/mit>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace bt
