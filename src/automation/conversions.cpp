#include "automation/conversions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "automation/automation_error.h"

namespace bt {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Accepts [sign] digits [. digits] [e [sign] digits], with at least one mantissa digit.
bool IsDecimalNumber(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  return i == s.size();
}

// The power of ten of the first significant digit of an unsigned decimal number that
// IsDecimalNumber accepted ("123" -> 2, "0.05" -> -2, "1e-400" -> -400), saturated far
// beyond double's range.
int64_t DecimalExponent(std::string_view s) {
  constexpr int64_t kFar = 1000000;
  size_t i = 0;
  int64_t exponent = 0;
  bool significant = false;
  while (i < s.size() && IsDigit(s[i])) {
    if (s[i] != '0') significant = true;
    if (significant) ++exponent;
    ++i;
  }
  if (significant) --exponent;  // the first significant digit stands for 10^(count - 1)
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) {
      if (!significant) {
        --exponent;
        if (s[i] != '0') significant = true;
      }
      ++i;
    }
  }
  if (!significant) return 0;  // zero itself is never out of range
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    const bool minus = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    int64_t e = 0;
    while (i < s.size() && IsDigit(s[i])) {
      e = std::min(kFar, e * 10 + (s[i] - '0'));
      ++i;
    }
    exponent += minus ? -e : e;
  }
  return exponent;
}

double RoundHalfEven(double value) {
  // nearbyint follows the current rounding mode, which this program never changes from
  // round-to-nearest-even.
  return std::nearbyint(value);
}

template <typename Int>
Int RoundChecked(double value) {
  const double r = RoundHalfEven(value);
  // Written so that not-a-number fails the test too.
  if (!(r >= static_cast<double>(std::numeric_limits<Int>::min()) &&
        r <= static_cast<double>(std::numeric_limits<Int>::max()))) {
    throw AutomationError(kErrOverflow);
  }
  return static_cast<Int>(r);
}

std::string FormatReal(double value, int digits) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*G", digits, value);
  std::string s = buf;
  // %G keeps the exponent form's mantissa trailing zeros away already; drop a "+0" padding
  // of the exponent to read as the platform does (1E+20, 1E-05).
  const size_t e = s.find('E');
  std::string mantissa = s.substr(0, e);
  std::string exponent = e == std::string::npos ? "" : s.substr(e);
  if (mantissa.find('.') != std::string::npos) {
    while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
    if (!mantissa.empty() && mantissa.back() == '.') mantissa.pop_back();
  }
  return mantissa + exponent;
}

}  // namespace

std::optional<double> ParseNumber(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  std::string_view s = text.substr(b, e - b);
  if (!IsDecimalNumber(s)) return std::nullopt;
  bool negative = false;
  if (s.front() == '+' || s.front() == '-') {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  double value = 0;
  const auto result = std::from_chars(s.data(), s.data() + s.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // Too small for a double is zero; too large, infinity, which the conversion that
    // follows reports as overflow.
    if (DecimalExponent(s) < 0) return negative ? -0.0 : 0.0;
    return negative ? -HUGE_VAL : HUGE_VAL;
  }
  if (result.ec != std::errc() || result.ptr != s.data() + s.size()) return std::nullopt;
  return negative ? -value : value;
}

int32_t RoundToInt32(double value) {
  return RoundChecked<int32_t>(value);
}
int16_t RoundToInt16(double value) {
  return RoundChecked<int16_t>(value);
}

double ToDouble(const Variant& in) {
  const Variant v = in.Deref();
  if (v.IsEmpty()) return 0;
  if (auto* p = v.IfInt16()) return *p;
  if (auto* p = v.IfInt32()) return *p;
  if (auto* p = v.IfSingle()) return *p;
  if (auto* p = v.IfDouble()) return *p;
  if (auto* p = v.IfBool()) return *p ? -1 : 0;
  if (auto* p = v.IfText()) {
    if (auto n = ParseNumber(*p)) return *n;
  }
  throw AutomationError(kErrTypeMismatch);
}

int32_t ToInt32(const Variant& in) {
  const Variant v = in.Deref();
  if (auto* p = v.IfInt16()) return *p;
  if (auto* p = v.IfInt32()) return *p;
  return RoundToInt32(ToDouble(v));
}

int16_t ToInt16(const Variant& in) {
  const Variant v = in.Deref();
  if (auto* p = v.IfInt16()) return *p;
  return RoundToInt16(ToDouble(v));
}

bool ToBool(const Variant& in) {
  const Variant v = in.Deref();
  if (auto* p = v.IfBool()) return *p;
  if (auto* p = v.IfText()) {
    if (*p == "True" || *p == "true" || *p == "TRUE") return true;
    if (*p == "False" || *p == "false" || *p == "FALSE") return false;
  }
  return ToDouble(v) != 0;
}

std::string ToText(const Variant& in) {
  const Variant v = in.Deref();
  if (v.IsEmpty()) return "";
  if (auto* p = v.IfText()) return *p;
  if (auto* p = v.IfInt16()) return std::to_string(*p);
  if (auto* p = v.IfInt32()) return std::to_string(*p);
  if (auto* p = v.IfSingle()) return FormatReal(*p, 7);
  if (auto* p = v.IfDouble()) return FormatReal(*p, 15);
  if (auto* p = v.IfBool()) return *p ? "True" : "False";
  throw AutomationError(kErrTypeMismatch);
}

DispatchPtr ToObject(const Variant& in) {
  const Variant v = in.Deref();
  const DispatchPtr* p = v.IfObject();
  if (!p) throw AutomationError(kErrObjectRequired);
  if (!*p) throw AutomationError(kErrObjectNotSet);
  return *p;
}

}  // namespace bt
