/*
 * Converts values and objects on their way into and out of COM calls. The two directions are not
 * mirror images: outgoing values keep their type, while incoming ones may be by reference or of a
 * type that is stored as another, and are then read through the pointer, widened or turned into a
 * Double. Object conversion looks for an existing wrapper to remove before it adds one, so an
 * object that crosses back keeps its identity.
 */
#include "platform/win32/com_variant.h"

#include <cstring>
#include <limits>

#include "platform/win32/com_client.h"
#include "platform/win32/com_server.h"
#include "platform/win32/utf16.h"

namespace bt {

namespace {

// Picks the narrowest type that holds the value: 32767 stays Int16, 32768 becomes Int32 and
// 3000000000 becomes Double, which represents every 32-bit unsigned value exactly.
Variant IntegerVariant(int64_t v) {
  if (v >= std::numeric_limits<int16_t>::min() && v <= std::numeric_limits<int16_t>::max()) {
    return Variant::Int16(static_cast<int16_t>(v));
  }
  if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
    return Variant::Int32(static_cast<int32_t>(v));
  }
  return Variant::Double(static_cast<double>(v));
}

Variant AsDouble(const VARIANT& value) {
  unique_variant r8;
  if (FAILED(VariantChangeType(r8.put(), const_cast<VARIANT*>(&value), 0, VT_R8)))
    throw AutomationError(kErrTypeMismatch);
  return Variant::Double(r8.get().dblVal);
}

}  // namespace

GUID ToComGuid(const Guid& g) {
  GUID out;
  out.Data1 = g.data1;
  out.Data2 = g.data2;
  out.Data3 = g.data3;
  std::memcpy(out.Data4, g.data4.data(), 8);
  return out;
}

com_ptr<IDispatch> ToComDispatch(const DispatchPtr& object) {
  if (!object) return {};
  // A remote object already has an IDispatch; an adapter around it would add a second layer and
  // hide its identity from the callee.
  if (auto* remote = dynamic_cast<ComDispatch*>(object.get())) return ComRetain(remote->Get());
  return MakeDispatchAdapter(object);
}

DispatchPtr FromComDispatch(IDispatch* object) {
  if (!object) return nullptr;
  // Without this check our own object would come back as a remote one, and calls to it would go
  // through COM.
  if (DispatchPtr ours = AdaptedObject(object)) return ours;
  return std::make_shared<ComDispatch>(ComRetain(object));
}

unique_variant ToComVariant(const Variant& value) {
  unique_variant out;
  VARIANT& v = *out.put();
  const uint16_t type = value.Type();
  if (type & vt::kArray) {
    const SafeArrayPtr& a = *value.IfArray();
    // The array is made before vt is set, so if that throws, out is still VT_EMPTY and clearing it
    // touches no pointer. A null array travels as a null parray typed as bytes.
    v.parray = a ? ToComSafeArray(*a).release() : nullptr;
    v.vt = static_cast<VARTYPE>(VT_ARRAY | (a ? a->elementType : vt::kUi1));
    return out;
  }
  switch (type) {
    case vt::kEmpty:
      break;
    case vt::kI2:
      v.vt = VT_I2;
      v.iVal = *value.IfInt16();
      break;
    case vt::kI4:
      v.vt = VT_I4;
      v.lVal = *value.IfInt32();
      break;
    case vt::kR4:
      v.vt = VT_R4;
      v.fltVal = *value.IfSingle();
      break;
    case vt::kR8:
      v.vt = VT_R8;
      v.dblVal = *value.IfDouble();
      break;
    case vt::kBool:
      v.vt = VT_BOOL;
      // VARIANT_TRUE is -1, not 1, so the bool cannot be assigned directly.
      v.boolVal = *value.IfBool() ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    case vt::kBstr: {
      const std::wstring wide = Utf8ToWide(*value.IfText());
      // The explicit length keeps embedded null characters, where a copy up to the terminator
      // would cut the text short.
      v.bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
      if (!v.bstrVal) throw AutomationError(kErrOutOfMemory);
      v.vt = VT_BSTR;
      break;
    }
    case vt::kDispatch:
      v.pdispVal = ToComDispatch(*value.IfObject()).release();
      v.vt = VT_DISPATCH;
      break;
    default:
      throw AutomationError(kErrTypeMismatch);
  }
  return out;
}

Variant FromComVariant(const VARIANT& value) {
  const bool byRef = (value.vt & VT_BYREF) != 0;
  // With the flag removed both forms share one case: VT_BYREF | VT_I4 lands in VT_I4 and reads
  // *plVal.
  const VARTYPE type = static_cast<VARTYPE>(value.vt & ~VT_BYREF);
  if (type & VT_ARRAY)
    return Variant::Array(FromComSafeArray(byRef ? *value.pparray : value.parray));
  switch (type) {
    case VT_EMPTY:
      return Variant();
    case VT_NULL:
      throw AutomationError(kErrInvalidUseOfNull);
    case VT_ERROR: {
      // A missing optional argument travels as DISP_E_PARAMNOTFOUND.
      const SCODE sc = byRef ? *value.pscode : value.scode;
      if (sc == DISP_E_PARAMNOTFOUND) return Variant();
      throw ErrorFromHresult(sc);
    }
    case VT_I2:
      return Variant::Int16(byRef ? *value.piVal : value.iVal);
    case VT_I4:
      return Variant::Int32(byRef ? *value.plVal : value.lVal);
    case VT_R4:
      return Variant::Single(byRef ? *value.pfltVal : value.fltVal);
    case VT_R8:
      return Variant::Double(byRef ? *value.pdblVal : value.dblVal);
    case VT_BOOL:
      return Variant::Bool((byRef ? *value.pboolVal : value.boolVal) != VARIANT_FALSE);
    case VT_UI1:
      return Variant::Int16(byRef ? *value.pbVal : value.bVal);
    case VT_I1:
      return Variant::Int16(byRef ? *value.pcVal : value.cVal);
    case VT_UI2:
      return IntegerVariant(byRef ? *value.puiVal : value.uiVal);
    case VT_UI4:
      return IntegerVariant(byRef ? *value.pulVal : value.ulVal);
    case VT_INT:
      return IntegerVariant(byRef ? *value.pintVal : value.intVal);
    case VT_UINT:
      return IntegerVariant(byRef ? *value.puintVal : value.uintVal);
    case VT_BSTR: {
      const BSTR b = byRef ? *value.pbstrVal : value.bstrVal;
      // A null BSTR counts as the empty string, and SysStringLen keeps embedded nulls.
      return Variant::Text(WideToUtf8(std::wstring_view(b ? b : L"", b ? SysStringLen(b) : 0)));
    }
    case VT_DISPATCH:
      return Variant::Object(FromComDispatch(byRef ? *value.ppdispVal : value.pdispVal));
    case VT_UNKNOWN: {
      IUnknown* unknown = byRef ? *value.ppunkVal : value.punkVal;
      if (!unknown) return Variant::Object(nullptr);
      // disp holds this reference until the case ends; FromComDispatch takes its own when it
      // builds a remote object.
      com_ptr<IDispatch> disp = ComQuery<IDispatch>(unknown, IID_IDispatch);
      if (!disp) throw AutomationError(kErrTypeMismatch);
      return Variant::Object(FromComDispatch(disp.get()));
    }
    case VT_VARIANT:
      // A VARIANT may hold another one by reference but not by value, so the inner value is
      // converted by recursion.
      if (byRef && value.pvarVal) return FromComVariant(*value.pvarVal);
      throw AutomationError(kErrTypeMismatch);
    default:
      // Currency, dates, decimals and 64-bit integers: as the number they stand for.
      return AsDouble(value);
  }
}

}  // namespace bt
