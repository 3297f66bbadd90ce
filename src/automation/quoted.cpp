#include "automation/quoted.h"

namespace bt {
namespace {

// The length of the UTF-8 sequence of a printable character at text[i] (1 for ASCII), or 0
// for a byte that starts none: a stray or overlong byte, a surrogate, a code point beyond
// U+10FFFF, or a C1 control (U+0080..U+009F, which terminals take as commands too).
size_t PrintableLength(std::string_view text, size_t i) {
  const auto at = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
  const unsigned char lead = at(0);
  if (lead < 0x80) return 1;
  size_t length = 0;
  uint32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() - i < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((at(k) & 0xC0) != 0x80) return 0;
    code = code << 6 | (at(k) & 0x3F);
  }
  static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
      code <= 0x9F) {
    return 0;
  }
  return length;
}

}  // namespace

std::string Quoted(std::string_view text, size_t shown) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  size_t i = 0;
  while (i < text.size() && i < shown) {
    const auto c = static_cast<unsigned char>(text[i]);
    const size_t length = PrintableLength(text, i);
    if (c < 0x20 || c == 0x7F || length == 0) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
      ++i;
    } else {
      if (c == '"' || c == '\\') out += '\\';
      out.append(text.substr(i, length));
      i += length;
    }
  }
  if (text.size() > shown) out += "...";
  return out + "\"";
}

}  // namespace bt
