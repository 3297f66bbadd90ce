/*
 * Copies arrays between the two forms as one block of bytes, with no conversion of single
 * elements. This works because both store their elements in the same order, and the checks on
 * element type and size ahead of the copy keep the block within both buffers. The result has its
 * own storage, and the source keeps its contents.
 */
#include "platform/win32/com_safearray.h"

#include <cstring>

#include "automation/automation_error.h"

namespace bt {

unique_safearray ToComSafeArray(const SafeArray& array) {
  const size_t elementSize = SafeArray::ElementSize(array.elementType);
  // A 3 by 2 array of 2-byte elements must bring exactly 12 bytes; the copy below relies on this
  // length.
  if (elementSize == 0 || array.dims.empty() ||
      array.bytes.size() != array.ElementCount() * elementSize) {
    throw AutomationError(kErrTypeMismatch);
  }
  std::vector<SAFEARRAYBOUND> bounds(array.dims.size());
  for (size_t i = 0; i < array.dims.size(); ++i) {
    bounds[i].lLbound = array.dims[i].lower;
    bounds[i].cElements = array.dims[i].count;
  }
  unique_safearray out(
      SafeArrayCreate(array.elementType, static_cast<UINT>(bounds.size()), bounds.data()));
  if (!out) throw AutomationError(kErrOutOfMemory);
  if (!array.bytes.empty()) {
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(out.get(), &data))) throw AutomationError(kErrOutOfMemory);
    std::memcpy(data, array.bytes.data(), array.bytes.size());
    SafeArrayUnaccessData(out.get());
  }
  return out;
}

SafeArrayPtr FromComSafeArray(SAFEARRAY* array) {
  if (!array) return nullptr;
  auto out = std::make_shared<SafeArray>();
  VARTYPE type = VT_EMPTY;
  if (FAILED(SafeArrayGetVartype(array, &type))) {
    // An array made without its element type: bytes are all we can take it for.
    if (array->cbElements != 1) throw AutomationError(kErrTypeMismatch);
    type = VT_UI1;
  }
  const size_t elementSize = SafeArray::ElementSize(type);
  if (elementSize == 0 || elementSize != array->cbElements) throw AutomationError(kErrTypeMismatch);
  out->elementType = type;
  const UINT dims = SafeArrayGetDim(array);
  for (UINT d = 1; d <= dims; ++d) {
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(array, d, &lower);
    SafeArrayGetUBound(array, d, &upper);
    // Both bounds are inclusive: 1 to 3 gives 3 elements, and 0 to -1 gives none. The subtraction
    // is done in 64 bits because the distance between two LONGs can exceed a LONG.
    out->dims.push_back({lower, static_cast<uint32_t>(static_cast<int64_t>(upper) - lower + 1)});
  }
  out->bytes.resize(out->ElementCount() * elementSize);
  if (!out->bytes.empty()) {
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data))) throw AutomationError(kErrTypeMismatch);
    std::memcpy(out->bytes.data(), data, out->bytes.size());
    SafeArrayUnaccessData(array);
  }
  return out;
}

}  // namespace bt
