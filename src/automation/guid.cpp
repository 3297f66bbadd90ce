#include "automation/guid.h"

#include <cstdio>
#include <stdexcept>

namespace bt {

namespace {
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string Guid::ToString() const {
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(data1), data2, data3, data4[0], data4[1], data4[2], data4[3],
                data4[4], data4[5], data4[6], data4[7]);
  return buf;
}

std::optional<Guid> Guid::Parse(std::string_view s) {
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
  if (s.size() != 38 || s.front() != '{' || s.back() != '}') return std::nullopt;
  std::string hex;
  for (size_t i = 1; i + 1 < s.size(); ++i) {
    const bool dashPlace = i == 9 || i == 14 || i == 19 || i == 24;
    if (dashPlace != (s[i] == '-')) return std::nullopt;
    if (!dashPlace) {
      if (HexValue(s[i]) < 0) return std::nullopt;
      hex.push_back(s[i]);
    }
  }
  auto byteAt = [&](size_t k) {
    return static_cast<uint8_t>(HexValue(hex[2 * k]) * 16 + HexValue(hex[2 * k + 1]));
  };
  Guid g;
  g.data1 = (uint32_t{byteAt(0)} << 24) | (uint32_t{byteAt(1)} << 16) | (uint32_t{byteAt(2)} << 8) |
            byteAt(3);
  g.data2 = static_cast<uint16_t>((byteAt(4) << 8) | byteAt(5));
  g.data3 = static_cast<uint16_t>((byteAt(6) << 8) | byteAt(7));
  for (size_t k = 0; k < 8; ++k) g.data4[k] = byteAt(8 + k);
  return g;
}

Guid Guid::FromString(std::string_view text) {
  auto g = Parse(text);
  if (!g) throw std::invalid_argument("malformed interface identifier");
  return *g;
}

}  // namespace bt
