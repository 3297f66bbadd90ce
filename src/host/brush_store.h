#pragma once
// The brush store: the host reference, the brush size the host last reported, the working
// planes and the planes as fetched. It lives for the whole process; the engine writes only
// BrushA, and only FetchBrush writes the rest.
//
// Invariant: every plane that has been fetched spans 0..BrushWidth x 0..BrushHeight, except
// after a fetch that found no brush, which updates the size and keeps the previous planes.
// Users that index planes clip to the planes they hold (see engine.h).

#include <cstdint>
#include <string>

#include "automation/dispatch.h"
#include "engine/grid.h"

namespace bt {

inline constexpr const char* kHostProgId = "Pelmora.Pelmora_Class";

struct BrushStore {
  DispatchPtr Host;
  int32_t BrushWidth = 0;
  int32_t BrushHeight = 0;
  BrushPlane BrushR, BrushG, BrushB, BrushA;
  BrushPlane OrigR, OrigG, OrigB, OrigA;
  uint64_t generation = 0;  // moved by every fetch that replaces the planes (engine.h, "Ramps")
};

// A plane received, checked: a two-dimensional array of unsigned bytes with both lower
// bounds 0 and the upper bounds width and height. Anything else is refused with an
// AutomationError whose description starts with `source`, which names the member and who
// handed the plane over ("Pel_GetBrushABuffer returned", "pel_SetBrushABuffer: the plug-in
// sent"), and goes on with the bounds and the size. The array itself is given, not a copy:
// a caller that takes several planes together holds them so until all are checked.
SafeArrayPtr CheckedPlane(const Variant& value, const std::string& source, int32_t width,
                          int32_t height);

// A checked plane's array as a plane of its own.
BrushPlane PlaneOf(const SafeArray& array);

// Both: the plane received, checked, as a plane of its own.
BrushPlane PlaneFromVariant(const Variant& value, const std::string& source, int32_t width,
                            int32_t height);

// A plane as the safe array that travels to the host (first index x, varying fastest).
SafeArrayPtr PlaneToArray(const BrushPlane& plane);

}  // namespace bt
