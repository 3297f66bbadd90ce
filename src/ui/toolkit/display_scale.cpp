/*
 * Picks a whole scale factor from desktop settings and enlarges frames by repeating pixels.
 * Enlarge sizes the target canvas and leaves the pixel work to EnlargeInto, which can also write
 * straight into a block with wider rows.
 */
#include "ui/toolkit/display_scale.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace bt {

int32_t ScaleFactorForDpi(int32_t dpi) {
  if (dpi <= 0) return 1;
  // (dpi + 48) / 96 rounds dpi / 96 with halves going up.
  const int32_t factor = static_cast<int32_t>((static_cast<int64_t>(dpi) + 48) / 96);
  // At 40 DPI the division gives 0, raised to 1; at 960 it gives 10, cut to 8.
  return std::clamp(factor, int32_t{1}, kMaxScaleFactor);
}

int32_t ScaleFactorFromDesktop(std::string_view gdkScale, std::string_view xftDpi) {
  int32_t scale = 0;
  const char* end = gdkScale.data() + gdkScale.size();
  // Requiring p == end refuses trailing text, so "1.5" does not pass as 1 but falls through to the
  // DPI.
  if (const auto [p, ec] = std::from_chars(gdkScale.data(), end, scale);
      ec == std::errc() && p == end && scale >= 1 && scale <= kMaxScaleFactor) {
    return scale;
  }
  // Xft.dpi is a real number ("144", "96.0"); anything else is not a DPI.
  double dpi = 0;
  end = xftDpi.data() + xftDpi.size();
  // The comparisons also turn away NaN, which from_chars can parse, and the upper limit keeps the
  // rounded value within int32_t.
  if (const auto [p, ec] = std::from_chars(xftDpi.data(), end, dpi);
      ec == std::errc() && p == end && dpi > 0 && dpi < 1e6) {
    return ScaleFactorForDpi(static_cast<int32_t>(std::lround(dpi)));
  }
  return 1;
}

void EnlargeInto(const Canvas& frame, int32_t factor, uint32_t* out, size_t pitch) {
  const auto f = static_cast<size_t>(factor);
  const auto width = static_cast<size_t>(frame.Width());
  const uint32_t* src = frame.Pixels().data();
  for (int32_t y = 0; y < frame.Height(); ++y, src += width) {
    // pitch counts pixels, not bytes, and must be at least width * f or the rows would overlap.
    uint32_t* row = out + static_cast<size_t>(y) * f * pitch;
    uint32_t* dst = row;
    for (size_t x = 0; x < width; ++x, dst += f) std::fill(dst, dst + f, src[x]);
    // The other rows of this design row are copies of the first.
    for (size_t copy = 1; copy < f; ++copy) std::copy(row, row + width * f, row + copy * pitch);
  }
}

void Enlarge(const Canvas& frame, int32_t factor, Canvas& out) {
  const int32_t width = frame.Width() * factor;
  const int32_t height = frame.Height() * factor;
  if (out.Width() != width || out.Height() != height) out = Canvas(width, height);
  // Canvas rows lie without gaps, so the pitch is the width itself.
  EnlargeInto(frame, factor, out.Pixels().data(), static_cast<size_t>(width));
}

}  // namespace bt
