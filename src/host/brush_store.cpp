#include "host/brush_store.h"

#include <cstring>

#include "automation/automation_error.h"
#include "automation/conversions.h"

namespace bt {

namespace {
std::string BoundsText(const SafeArray& a) {
  std::string s = "(";
  for (size_t i = 0; i < a.dims.size(); ++i) {
    if (i) s += ", ";
    s += std::to_string(a.dims[i].lower) + ".." +
         std::to_string(static_cast<int64_t>(a.dims[i].lower) + a.dims[i].count - 1);
  }
  return s + ")";
}
}  // namespace

SafeArrayPtr CheckedPlane(const Variant& value, const std::string& source, int32_t width,
                          int32_t height) {
  const Variant v = value.Deref();
  const SafeArrayPtr* arrayPtr = v.IfArray();
  if (!arrayPtr || !*arrayPtr) {
    throw AutomationError::WithDetail(kErrTypeMismatch,
                                      source + " " + Describe(v) + ", not an array of bytes");
  }
  const SafeArray& a = **arrayPtr;
  if (a.elementType != vt::kUi1 || a.dims.size() != 2) {
    throw AutomationError::WithDetail(
        kErrTypeMismatch, source + " " + Describe(v) + ", not a two-dimensional array of bytes");
  }
  const std::string wanted =
      "(0.." + std::to_string(width) + ", 0.." + std::to_string(height) + ")";
  const bool boundsMatch = a.dims[0].lower == 0 && a.dims[1].lower == 0 &&
                           a.dims[0].count == static_cast<int64_t>(width) + 1 &&
                           a.dims[1].count == static_cast<int64_t>(height) + 1;
  if (width < 0 || height < 0 || !boundsMatch ||
      a.bytes.size() != static_cast<size_t>(a.dims[0].count) * a.dims[1].count) {
    throw AutomationError::WithDetail(
        kErrSubscript, source + " a plane of bounds " + BoundsText(a) + " for a brush of width " +
                           std::to_string(width) + " and height " + std::to_string(height) +
                           ", which needs " + wanted);
  }
  return *arrayPtr;
}

BrushPlane PlaneOf(const SafeArray& array) {
  BrushPlane plane(static_cast<int32_t>(array.dims[0].count) - 1,
                   static_cast<int32_t>(array.dims[1].count) - 1);
  std::memcpy(plane.Data().data(), array.bytes.data(), array.bytes.size());
  return plane;
}

BrushPlane PlaneFromVariant(const Variant& value, const std::string& source, int32_t width,
                            int32_t height) {
  return PlaneOf(*CheckedPlane(value, source, width, height));
}

SafeArrayPtr PlaneToArray(const BrushPlane& plane) {
  auto a = std::make_shared<SafeArray>();
  a->elementType = vt::kUi1;
  a->dims = {ArrayBound{0, static_cast<uint32_t>(plane.Columns())},
             ArrayBound{0, static_cast<uint32_t>(plane.Rows())}};
  a->bytes.assign(plane.Data().begin(), plane.Data().end());
  return a;
}

}  // namespace bt
