#pragma once
// UTF-8 (the program's text) to and from UTF-16 (Windows' text). Invalid sequences become
// U+FFFD, as the system's converters make them.

#include <string>
#include <string_view>

namespace bt {

std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);

}  // namespace bt
