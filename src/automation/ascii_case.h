#pragma once
// ASCII letter case, the way member names, program identifiers, settings keys and file
// extensions are compared here: A-Z and a-z alike, every other byte as it is (the bytes of
// UTF-8 text included, which any further folding would need a locale for).
//
//   AsciiLower("Startup.INI") == "startup.ini"
//   SameName("BackColor", "backcolor")          // automation/dispatch.h

#include <string>
#include <string_view>

namespace bt {

inline char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = AsciiLower(c);
  return lower;
}

}  // namespace bt
