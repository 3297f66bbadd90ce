#pragma once
// Guid: a 128-bit interface identifier, written and parsed in the registry form
// {33AD4ED9-6699-11CF-B70C-00AA0060D393}.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace bt {

struct Guid {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  std::array<uint8_t, 8> data4{};

  bool operator==(const Guid&) const = default;
  std::string ToString() const;
  static std::optional<Guid> Parse(std::string_view text);
  static Guid FromString(std::string_view text);  // for literals known to be well formed
};

}  // namespace bt
