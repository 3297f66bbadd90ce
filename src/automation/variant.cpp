#include "automation/variant.h"

#include <cstdio>

#include "automation/automation_error.h"
#include "automation/conversions.h"

namespace bt {

size_t SafeArray::ElementSize(uint16_t elementType) {
  switch (elementType) {
    case vt::kUi1:
      return 1;
    case vt::kI2:
    case vt::kBool:
      return 2;
    case vt::kI4:
    case vt::kR4:
      return 4;
    case vt::kR8:
      return 8;
    default:
      return 0;
  }
}

size_t SafeArray::ElementCount() const {
  if (dims.empty()) return 0;
  size_t n = 1;
  for (const ArrayBound& d : dims) n *= d.count;
  return n;
}

Variant Variant::Int16(int16_t v) {
  return Variant(Value(v));
}
Variant Variant::Int32(int32_t v) {
  return Variant(Value(v));
}
Variant Variant::Single(float v) {
  return Variant(Value(v));
}
Variant Variant::Double(double v) {
  return Variant(Value(v));
}
Variant Variant::Bool(bool v) {
  return Variant(Value(v));
}
Variant Variant::Text(std::string v) {
  return Variant(Value(std::move(v)));
}
Variant Variant::Object(DispatchPtr v) {
  return Variant(Value(std::move(v)));
}
Variant Variant::Array(SafeArrayPtr v) {
  return Variant(Value(std::move(v)));
}
Variant Variant::RefInt16(int16_t* v) {
  return Variant(Value(RefI2{v}));
}
Variant Variant::RefInt32(int32_t* v) {
  return Variant(Value(RefI4{v}));
}
Variant Variant::RefObject(DispatchPtr* v) {
  return Variant(Value(RefObj{v}));
}
Variant Variant::RefArray(SafeArrayPtr* v) {
  return Variant(Value(RefArr{v}));
}
Variant Variant::RefVariant(Variant* v) {
  return Variant(Value(RefVar{v}));
}

namespace {
uint16_t ArrayType(const SafeArrayPtr& a) {
  return static_cast<uint16_t>(vt::kArray | (a ? a->elementType : vt::kUi1));
}
}  // namespace

uint16_t Variant::Type() const {
  struct Visitor {
    uint16_t operator()(std::monostate) const { return vt::kEmpty; }
    uint16_t operator()(int16_t) const { return vt::kI2; }
    uint16_t operator()(int32_t) const { return vt::kI4; }
    uint16_t operator()(float) const { return vt::kR4; }
    uint16_t operator()(double) const { return vt::kR8; }
    uint16_t operator()(bool) const { return vt::kBool; }
    uint16_t operator()(const std::string&) const { return vt::kBstr; }
    uint16_t operator()(const DispatchPtr&) const { return vt::kDispatch; }
    uint16_t operator()(const SafeArrayPtr& a) const { return ArrayType(a); }
    uint16_t operator()(RefI2) const { return vt::kByRef | vt::kI2; }
    uint16_t operator()(RefI4) const { return vt::kByRef | vt::kI4; }
    uint16_t operator()(RefObj) const { return vt::kByRef | vt::kDispatch; }
    uint16_t operator()(RefArr r) const { return vt::kByRef | ArrayType(*r.p); }
    uint16_t operator()(RefVar) const { return vt::kByRef | vt::kVariant; }
  };
  return std::visit(Visitor{}, value_);
}

Variant Variant::Deref() const {
  if (auto* r = std::get_if<RefI2>(&value_)) return Int16(*r->p);
  if (auto* r = std::get_if<RefI4>(&value_)) return Int32(*r->p);
  if (auto* r = std::get_if<RefObj>(&value_)) return Object(*r->p);
  if (auto* r = std::get_if<RefArr>(&value_)) return Array(*r->p);
  if (auto* r = std::get_if<RefVar>(&value_)) return r->p->Deref();
  return *this;
}

int16_t* Variant::RefTargetInt16() const {
  auto* r = std::get_if<RefI2>(&value_);
  return r ? r->p : nullptr;
}
int32_t* Variant::RefTargetInt32() const {
  auto* r = std::get_if<RefI4>(&value_);
  return r ? r->p : nullptr;
}
DispatchPtr* Variant::RefTargetObject() const {
  auto* r = std::get_if<RefObj>(&value_);
  return r ? r->p : nullptr;
}
SafeArrayPtr* Variant::RefTargetArray() const {
  auto* r = std::get_if<RefArr>(&value_);
  return r ? r->p : nullptr;
}
Variant* Variant::RefTargetVariant() const {
  auto* r = std::get_if<RefVar>(&value_);
  return r ? r->p : nullptr;
}

namespace {
const char* BaseName(uint16_t base) {
  switch (base) {
    case vt::kEmpty:
      return "EMPTY";
    case vt::kI2:
      return "I2";
    case vt::kI4:
      return "I4";
    case vt::kR4:
      return "R4";
    case vt::kR8:
      return "R8";
    case vt::kBstr:
      return "BSTR";
    case vt::kDispatch:
      return "DISPATCH";
    case vt::kBool:
      return "BOOL";
    case vt::kVariant:
      return "VARIANT";
    case vt::kUi1:
      return "UI1";
    default:
      return "?";
  }
}
}  // namespace

std::string Describe(const Variant& v) {
  std::string out;
  if (v.IsByRef()) out = "BYREF ";
  const Variant value = v.Deref();
  const uint16_t type = value.Type();
  if (type & vt::kArray) {
    out += "ARRAY ";
    out += BaseName(type & 0xFFF);
    const SafeArrayPtr& a = *value.IfArray();
    out += " (";
    if (a) {
      for (size_t i = 0; i < a->dims.size(); ++i) {
        if (i) out += ", ";
        const ArrayBound& d = a->dims[i];
        out += std::to_string(d.lower) + ".." +
               std::to_string(static_cast<int64_t>(d.lower) + static_cast<int64_t>(d.count) - 1);
      }
    }
    return out + ")";
  }
  out += BaseName(type);
  switch (type) {
    case vt::kEmpty:
      return out;
    case vt::kDispatch:
      return out + (*value.IfObject() ? " object" : " Nothing");
    case vt::kBstr:
      return out + " \"" + *value.IfText() + "\"";
    default:
      return out + " " + ToText(value);
  }
}

}  // namespace bt
