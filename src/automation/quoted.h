#pragma once
// Quoted: a value or a path as an error message shows it. It is put in double quotes, control
// bytes and bytes that are not UTF-8 (or that encode a C1 control) are written as \xNN and a
// quote or backslash gets a backslash, so the message stays on one line and valid UTF-8
// whatever the value holds; a value longer than `shown` bytes is cut there and ends in "...".
//
//   Quoted("a\nb")            // "\"a\\x0Ab\""
//   Quoted(hugeValue, 200)    // the first 200 bytes, then ...

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace bt {

inline constexpr size_t kQuotedShown = 200;

std::string Quoted(std::string_view text, size_t shown = kQuotedShown);

}  // namespace bt
