#include "platform/win32/com_variant.h"

#include <cstring>
#include <limits>

#include "platform/win32/com_client.h"
#include "platform/win32/com_server.h"
#include "platform/win32/utf16.h"

namespace bt {

namespace {

constexpr int32_t kErrServerUnavailable = 462;

bool SameArray(const SafeArray& a, const SafeArray& b) {
  return a.elementType == b.elementType && a.dims == b.dims && a.bytes == b.bytes;
}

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

std::string HexCode(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
  return text;
}

int32_t NumberOfHresult(HRESULT hr) {
  switch (hr) {
    case DISP_E_MEMBERNOTFOUND:
    case DISP_E_UNKNOWNNAME:
      return kErrNotSupported;
    case DISP_E_TYPEMISMATCH:
    case DISP_E_BADVARTYPE:
      return kErrTypeMismatch;
    case DISP_E_OVERFLOW:
      return kErrOverflow;
    case DISP_E_BADPARAMCOUNT:
    case DISP_E_PARAMNOTOPTIONAL:
      return kErrWrongArgCount;
    case DISP_E_BADINDEX:
      return kErrSubscript;
    case REGDB_E_CLASSNOTREG:
    case CO_E_CLASSSTRING:
    case CO_E_SERVER_EXEC_FAILURE:
    case CO_E_APPNOTFOUND:
      return kErrCannotCreate;
    case E_OUTOFMEMORY:
      return kErrOutOfMemory;
    case E_INVALIDARG:
      return kErrInvalidCall;
    case RPC_E_DISCONNECTED:
    case HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE):
    case HRESULT_FROM_WIN32(RPC_S_CALL_FAILED):
      return kErrServerUnavailable;
    default:
      break;
  }
  // An error number sent as an HRESULT of the control facility.
  if (HRESULT_FACILITY(hr) == FACILITY_CONTROL) return HRESULT_CODE(hr);
  return kErrAutomation;
}

std::string DescriptionOf(int32_t number, HRESULT hr) {
  if (number == kErrServerUnavailable)
    return "The remote server machine does not exist or is unavailable";
  if (number == kErrAutomation) return StandardDescription(number) + " " + HexCode(hr);
  return StandardDescription(number);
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

// --- values ---------------------------------------------------------------------------

unique_safearray ToComSafeArray(const SafeArray& array) {
  const size_t elementSize = SafeArray::ElementSize(array.elementType);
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

com_ptr<IDispatch> ToComDispatch(const DispatchPtr& object) {
  if (!object) return {};
  if (auto* remote = dynamic_cast<ComDispatch*>(object.get())) return ComRetain(remote->Get());
  return MakeDispatchAdapter(object);
}

DispatchPtr FromComDispatch(IDispatch* object) {
  if (!object) return nullptr;
  if (DispatchPtr ours = AdaptedObject(object)) return ours;
  return std::make_shared<ComDispatch>(ComRetain(object));
}

unique_variant ToComVariant(const Variant& value) {
  unique_variant out;
  VARIANT& v = *out.put();
  const uint16_t type = value.Type();
  if (type & vt::kArray) {
    const SafeArrayPtr& a = *value.IfArray();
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
      v.boolVal = *value.IfBool() ? VARIANT_TRUE : VARIANT_FALSE;
      break;
    case vt::kBstr: {
      const std::wstring wide = Utf8ToWide(*value.IfText());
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
      return Variant::Text(WideToUtf8(std::wstring_view(b ? b : L"", b ? SysStringLen(b) : 0)));
    }
    case VT_DISPATCH:
      return Variant::Object(FromComDispatch(byRef ? *value.ppdispVal : value.pdispVal));
    case VT_UNKNOWN: {
      IUnknown* unknown = byRef ? *value.ppunkVal : value.punkVal;
      if (!unknown) return Variant::Object(nullptr);
      com_ptr<IDispatch> disp = ComQuery<IDispatch>(unknown, IID_IDispatch);
      if (!disp) throw AutomationError(kErrTypeMismatch);
      return Variant::Object(FromComDispatch(disp.get()));
    }
    case VT_VARIANT:
      if (byRef && value.pvarVal) return FromComVariant(*value.pvarVal);
      throw AutomationError(kErrTypeMismatch);
    default:
      // Currency, dates, decimals and 64-bit integers: as the number they stand for.
      return AsDouble(value);
  }
}

// --- errors -----------------------------------------------------------------------------

AutomationError ErrorFromHresult(HRESULT hr, EXCEPINFO* info) {
  if (hr == DISP_E_EXCEPTION && info) {
    if (info->pfnDeferredFillIn) info->pfnDeferredFillIn(info);
    unique_bstr source(info->bstrSource), description(info->bstrDescription),
        help(info->bstrHelpFile);
    info->bstrSource = info->bstrDescription = info->bstrHelpFile = nullptr;
    const int32_t number = info->wCode ? info->wCode : NumberOfHresult(info->scode);
    std::string text;
    if (description)
      text = WideToUtf8(std::wstring_view(description.get(), SysStringLen(description.get())));
    if (text.empty()) text = DescriptionOf(number, info->scode);
    return AutomationError(number, text);
  }
  const int32_t number = NumberOfHresult(hr);
  return AutomationError(number, DescriptionOf(number, hr));
}

HRESULT ControlHresult(int32_t number) {
  return MAKE_HRESULT(SEVERITY_ERROR, FACILITY_CONTROL, static_cast<uint16_t>(number));
}

HRESULT HresultFromError(const AutomationError& error, EXCEPINFO* info) {
  // A caller that passes no EXCEPINFO gets the error number in the HRESULT itself.
  if (!info) return ControlHresult(error.Number());
  *info = EXCEPINFO{};
  info->scode = ControlHresult(error.Number());
  const std::wstring text = Utf8ToWide(error.Description());
  info->bstrDescription = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  info->bstrSource = SysAllocString(L"BrushTransparency");
  return DISP_E_EXCEPTION;
}

// --- outgoing arguments -----------------------------------------------------------------

CallArgs::CallArgs(std::span<const Variant> args) : slots_(args.size()) {
  reversed_.resize(args.size());
  for (size_t i = 0; i < args.size(); ++i) {
    const Variant& arg = args[i];
    VARIANT& out = *reversed_[args.size() - 1 - i].put();
    if (!arg.IsByRef()) {
      out = ToComVariant(arg).release();
      continue;
    }
    Slot& slot = slots_[i];
    slot.source = &arg;
    const uint16_t type = arg.Type();
    if (int16_t* p = arg.RefTargetInt16()) {
      slot.i2 = *p;
      out.vt = VT_BYREF | VT_I2;
      out.piVal = &slot.i2;
    } else if (int32_t* p = arg.RefTargetInt32()) {
      slot.i4 = *p;
      out.vt = VT_BYREF | VT_I4;
      out.plVal = &slot.i4;
    } else if (DispatchPtr* p = arg.RefTargetObject()) {
      slot.object = ToComDispatch(*p);
      out.vt = VT_BYREF | VT_DISPATCH;
      out.ppdispVal = &slot.object.get();
    } else if (SafeArrayPtr* p = arg.RefTargetArray()) {
      if (*p) slot.array = ToComSafeArray(**p);
      slot.sentArray = slot.array.get();
      out.vt = static_cast<VARTYPE>(VT_BYREF | (type & ~vt::kByRef));
      out.pparray = &slot.array.get();
    } else if (Variant* p = arg.RefTargetVariant()) {
      slot.variant = ToComVariant(p->Deref());
      out.vt = VT_BYREF | VT_VARIANT;
      out.pvarVal = &slot.variant.get();
    }
  }
}

DISPPARAMS CallArgs::Params(bool put) {
  DISPPARAMS p{};
  static_assert(sizeof(unique_variant) == sizeof(VARIANT));
  p.rgvarg = reversed_.empty() ? nullptr : &reversed_[0].get();
  p.cArgs = static_cast<UINT>(reversed_.size());
  if (put && !reversed_.empty()) {
    // The value is the last argument in call order, the first in DISPPARAMS.
    p.rgdispidNamedArgs = &putId_;
    p.cNamedArgs = 1;
  }
  return p;
}

void CallArgs::WriteBack() {
  for (Slot& slot : slots_) {
    if (!slot.source) continue;
    const Variant& arg = *slot.source;
    if (int16_t* p = arg.RefTargetInt16()) {
      *p = slot.i2;
    } else if (int32_t* p = arg.RefTargetInt32()) {
      *p = slot.i4;
    } else if (DispatchPtr* p = arg.RefTargetObject()) {
      *p = FromComDispatch(slot.object.get());
    } else if (SafeArrayPtr* p = arg.RefTargetArray()) {
      SafeArrayPtr back = FromComSafeArray(slot.array.get());
      // The caller keeps its own array when the callee left it as it was.
      const bool same = (!back && !*p) || (back && *p && SameArray(*back, **p));
      if (!same) *p = std::move(back);
    } else if (Variant* p = arg.RefTargetVariant()) {
      *p = FromComVariant(slot.variant.get());
    }
  }
}

// --- incoming arguments -----------------------------------------------------------------

ReceivedArgs::ReceivedArgs(const DISPPARAMS& params) : slots_(params.cArgs) {
  args_.reserve(params.cArgs);
  for (UINT i = 0; i < params.cArgs; ++i) {
    // DISPPARAMS holds the last argument first.
    VARIANT* arg = &params.rgvarg[params.cArgs - 1 - i];
    Slot& slot = slots_[i];
    // A by-reference Variant that refers to a variable: take the variable itself.
    VARIANT* holder = arg;
    while (holder->vt == (VT_BYREF | VT_VARIANT) && holder->pvarVal) holder = holder->pvarVal;
    const bool byRef = (holder->vt & VT_BYREF) != 0;
    const VARTYPE type = static_cast<VARTYPE>(holder->vt & ~VT_BYREF);
    slot.target = holder;
    slot.type = type;
    if (holder != arg && !byRef) {
      // The variable's value lives in the VARIANT itself.
      switch (type) {
        case VT_I2:
          slot.where = &holder->iVal;
          break;
        case VT_I4:
          slot.where = &holder->lVal;
          break;
        case VT_DISPATCH:
          slot.where = &holder->pdispVal;
          break;
        default:
          if (type & VT_ARRAY) slot.where = &holder->parray;
          break;
      }
    } else if (byRef) {
      slot.where = holder->byref;
    }
    if (!slot.where) {
      args_.push_back(FromComVariant(*holder));
      continue;
    }
    switch (type) {
      case VT_I2:
        slot.i2 = *static_cast<SHORT*>(slot.where);
        args_.push_back(Variant::RefInt16(&slot.i2));
        break;
      case VT_I4:
        slot.i4 = *static_cast<LONG*>(slot.where);
        args_.push_back(Variant::RefInt32(&slot.i4));
        break;
      case VT_DISPATCH:
        slot.object = slot.objectIn = FromComDispatch(*static_cast<IDispatch**>(slot.where));
        args_.push_back(Variant::RefObject(&slot.object));
        break;
      default:
        if (type & VT_ARRAY) {
          slot.array = slot.arrayIn = FromComSafeArray(*static_cast<SAFEARRAY**>(slot.where));
          args_.push_back(Variant::RefArray(&slot.array));
        } else {
          slot.where = nullptr;
          args_.push_back(FromComVariant(*holder));
        }
        break;
    }
  }
}

void ReceivedArgs::WriteBack() {
  for (Slot& slot : slots_) {
    if (!slot.where) continue;
    switch (slot.type) {
      case VT_I2:
        *static_cast<SHORT*>(slot.where) = slot.i2;
        break;
      case VT_I4:
        *static_cast<LONG*>(slot.where) = slot.i4;
        break;
      case VT_DISPATCH:
        if (slot.object != slot.objectIn) {
          auto** p = static_cast<IDispatch**>(slot.where);
          com_ptr<IDispatch> old(*p);
          *p = ToComDispatch(slot.object).release();
        }
        break;
      default:
        if (slot.array != slot.arrayIn) {
          auto** p = static_cast<SAFEARRAY**>(slot.where);
          unique_safearray old(*p);
          *p = slot.array ? ToComSafeArray(*slot.array).release() : nullptr;
          if (*p)
            slot.target->vt = static_cast<VARTYPE>((slot.target->vt & VT_BYREF) | VT_ARRAY |
                                                   slot.array->elementType);
        }
        break;
    }
  }
}

}  // namespace bt
