#pragma once
// Conversions between Variant values, with the platform's rules:
//  - a real value goes to the nearest integer, a value exactly halfway to the even one
//    (2.5 -> 2, 3.5 -> 4, -2.5 -> -2);
//  - a result outside the target type's range, or not a number, is an overflow (6);
//  - text is an optionally signed decimal number with an optional fraction and exponent,
//    surrounded by optional blanks; anything else, empty text included, is a type
//    mismatch (13);
//  - a boolean is -1 (true) or 0 (false) as a number; empty is 0 or "".
// Every function throws AutomationError; none returns a default on bad input.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "automation/variant.h"

namespace bt {

int32_t ToInt32(const Variant& v);
int16_t ToInt16(const Variant& v);
double ToDouble(const Variant& v);
bool ToBool(const Variant& v);
std::string ToText(const Variant& v);
DispatchPtr ToObject(const Variant& v);  // 424 when not an object, 91 when Nothing

// The number a text stands for under the rules above, or nothing when it is not a number.
std::optional<double> ParseNumber(std::string_view text);

// Nearest integer of a real value, halves to even, range-checked for the target type.
int32_t RoundToInt32(double value);
int16_t RoundToInt16(double value);

}  // namespace bt
