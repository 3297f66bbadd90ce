/*
 * Converts a drag position to a centre fraction and a centre fraction to marker corners; positions
 * must be clamped before PickerFraction, which checks no range.
 */
#include "ui/form/picker.h"

#include "automation/conversions.h"

namespace bt {

float ClampToPicker(float position, float scale) {
  // Written as a negation because NaN fails every comparison and would slip past position < 0.
  if (!(position >= 0)) return 0;
  if (position > scale) return scale;
  return position;
}

float PickerFraction(float clampedPosition, float scale) {
  return static_cast<float>((1.0 / scale) * clampedPosition);
}

MarkerSquare MarkerCorners(float scaleWidth, float scaleHeight, float centerX, float centerY) {
  // A width of 100.5 rounds to 100; with centerX 0.5, mx is 50 and the sides lie at 44 and 56.
  const double mx = RoundToInt32(scaleWidth) * static_cast<double>(centerX);
  const double my = RoundToInt32(scaleHeight) * static_cast<double>(centerY);
  return MarkerSquare{
      static_cast<float>(mx - kMarkerHalfSize), static_cast<float>(my - kMarkerHalfSize),
      static_cast<float>(mx + kMarkerHalfSize), static_cast<float>(my + kMarkerHalfSize)};
}

}  // namespace bt
