// Text to number: whatever the text, the conversions either give a value that obeys the
// rules or raise an AutomationError; nothing else escapes and nothing reads out of bounds.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "automation/automation_error.h"
#include "automation/conversions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto parsed = bt::ParseNumber(text);
  try {
    const int32_t v = bt::ToInt32(bt::Variant::Text(text));
    // A value came back: the text was a number and v is its nearest integer.
    if (!parsed || std::fabs(*parsed - v) > 0.5) std::abort();
  } catch (const bt::AutomationError& e) {
    if (e.Number() != bt::kErrTypeMismatch && e.Number() != bt::kErrOverflow) std::abort();
    if ((e.Number() == bt::kErrTypeMismatch) != !parsed) std::abort();
  }
  try {
    bt::ToInt16(bt::Variant::Text(text));
  } catch (const bt::AutomationError&) {
  }
  return 0;
}
