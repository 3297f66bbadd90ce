/*
 * Carries arguments between the program's own Variant values and COM's DISPPARAMS, in both
 * directions. Each direction builds an array of slots parallel to the arguments; by-reference
 * arguments point into those slots while the call runs, and WriteBack then copies the results to
 * the variables they came from. WriteBack therefore belongs after the call, while the caller's
 * variables are still alive. The slot vectors must not be resized after construction, since that
 * would leave those pointers dangling.
 */
#include "platform/win32/com_args.h"

#include "platform/win32/com_safearray.h"
#include "platform/win32/com_variant.h"

namespace bt {

namespace {

// Compares contents, not identity: element type, dimensions and raw bytes.
bool SameArray(const SafeArray& a, const SafeArray& b) {
  return a.elementType == b.elementType && a.dims == b.dims && a.bytes == b.bytes;
}

}  // namespace

CallArgs::CallArgs(std::span<const Variant> args) : slots_(args.size()) {
  reversed_.resize(args.size());
  // For arguments (a, b, c), a lands in reversed_[2] and c in reversed_[0], while slots_ keeps
  // call order.
  for (size_t i = 0; i < args.size(); ++i) {
    const Variant& arg = args[i];
    VARIANT& out = *reversed_[args.size() - 1 - i].put();
    if (!arg.IsByRef()) {
      out = ToComVariant(arg).release();
      continue;
    }
    Slot& slot = slots_[i];
    // A set source marks the slot as by-reference for WriteBack; it points at the caller's
    // Variant, which must outlive this object's use.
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
      // A null array variable stays a null SAFEARRAY pointer, and the callee may still put an
      // array there.
      if (*p) slot.array = ToComSafeArray(**p);
      slot.sentArray = slot.array.get();
      // The element type and array bit are kept, so a reference to a Long array goes out as
      // VT_BYREF | VT_ARRAY | VT_I4.
      out.vt = static_cast<VARTYPE>(VT_BYREF | (type & ~vt::kByRef));
      out.pparray = &slot.array.get();
    } else if (Variant* p = arg.RefTargetVariant()) {
      // Deref sends the value itself, so the callee does not meet a reference inside a reference.
      slot.variant = ToComVariant(p->Deref());
      out.vt = VT_BYREF | VT_VARIANT;
      out.pvarVal = &slot.variant.get();
    }
  }
}

// The result points into reversed_ and putId_, so it is valid only while this object lives.
DISPPARAMS CallArgs::Params(bool put) {
  DISPPARAMS p{};
  // The unique_variant array is handed over as a plain VARIANT array, which works only if the
  // wrapper adds no size.
  static_assert(sizeof(unique_variant) == sizeof(VARIANT));
  p.rgvarg = reversed_.empty() ? nullptr : &reversed_[0].get();
  p.cArgs = static_cast<UINT>(reversed_.size());
  if (put && !reversed_.empty()) {
    // The value is the last argument in call order, the first in DISPPARAMS.
    p.rgdispidNamedArgs = &putId_;
    // For a put of 5 at index 2 the arguments are {2, 5}: rgvarg[0] is 5 and carries the name,
    // rgvarg[1] is 2 and stays positional.
    p.cNamedArgs = 1;
  }
  return p;
}

void CallArgs::WriteBack() {
  for (Slot& slot : slots_) {
    // Arguments passed by value have no source and nothing to return.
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

ReceivedArgs::ReceivedArgs(const DISPPARAMS& params) : slots_(params.cArgs) {
  args_.reserve(params.cArgs);
  for (UINT i = 0; i < params.cArgs; ++i) {
    // DISPPARAMS holds the last argument first.
    VARIANT* arg = &params.rgvarg[params.cArgs - 1 - i];
    Slot& slot = slots_[i];
    // A by-reference Variant that refers to a variable: take the variable itself.
    VARIANT* holder = arg;
    while (holder->vt == (VT_BYREF | VT_VARIANT) && holder->pvarVal) holder = holder->pvarVal;
    // From here holder is either the argument itself or the variable it refers to, and type is its
    // type without the reference bit.
    const bool byRef = (holder->vt & VT_BYREF) != 0;
    const VARTYPE type = static_cast<VARTYPE>(holder->vt & ~VT_BYREF);
    slot.target = holder;
    slot.type = type;
    // A script variable holding a Long arrives as a reference to a VARIANT of type VT_I4. Pointing
    // where at its lVal lets the callee see a reference and change the variable.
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
    // Nothing to write back to, so the argument is passed by value.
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
        // objectIn keeps the original so that WriteBack can tell whether the callee assigned
        // another object.
        slot.object = slot.objectIn = FromComDispatch(*static_cast<IDispatch**>(slot.where));
        args_.push_back(Variant::RefObject(&slot.object));
        break;
      default:
        if (type & VT_ARRAY) {
          slot.array = slot.arrayIn = FromComSafeArray(*static_cast<SAFEARRAY**>(slot.where));
          args_.push_back(Variant::RefArray(&slot.array));
        } else {
          // Other types are not carried by reference; clearing where makes WriteBack pass over
          // them.
          slot.where = nullptr;
          args_.push_back(FromComVariant(*holder));
        }
        break;
    }
  }
}

// Integers are stored back unconditionally. Objects and arrays are replaced only when they differ
// from the copy kept at construction, so an untouched one keeps the caller's own pointer.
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
          // The VARIANT's type must follow the new array: if an Integer array is replaced by a
          // Long one, VT_I2 becomes VT_I4, with the reference bit kept as it was. A null array
          // leaves the type alone.
          if (*p)
            slot.target->vt = static_cast<VARTYPE>((slot.target->vt & VT_BYREF) | VT_ARRAY |
                                                   slot.array->elementType);
        }
        break;
    }
  }
}

}  // namespace bt
