#pragma once
// Variant: the automation value that crosses every late-bound call.
//
// It holds one of the few types this program speaks: empty, 16- and 32-bit integers,
// single, double, boolean, text (UTF-8 here; the Windows adapter converts to BSTR), an object
// reference, a safe array, and by-reference forms that point at the caller's own variable
// for the length of one call (as VT_BYREF does).
//
//   Variant w = Variant::Int32(5);           // VT_I4
//   int16_t flag = 0;
//   Variant ref = Variant::RefInt16(&flag);  // VT_BYREF|VT_I2, the callee may read or write flag
//
// Type() reports the VARTYPE code of the platform, so logs and tests speak its numbers.
// Arrays are immutable and shared: copying a Variant never copies an array's storage and
// never lets two owners change one array.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace bt {

class Dispatch;
using DispatchPtr = std::shared_ptr<Dispatch>;

// VARTYPE codes, as the platform numbers them.
namespace vt {
inline constexpr uint16_t kEmpty = 0;
inline constexpr uint16_t kI2 = 2;
inline constexpr uint16_t kI4 = 3;
inline constexpr uint16_t kR4 = 4;
inline constexpr uint16_t kR8 = 5;
inline constexpr uint16_t kBstr = 8;
inline constexpr uint16_t kDispatch = 9;
inline constexpr uint16_t kBool = 11;
inline constexpr uint16_t kVariant = 12;
inline constexpr uint16_t kUi1 = 17;
inline constexpr uint16_t kArray = 0x2000;
inline constexpr uint16_t kByRef = 0x4000;
}  // namespace vt

// One dimension of a safe array: its lower bound and its number of elements.
struct ArrayBound {
  int32_t lower = 0;
  uint32_t count = 0;
  bool operator==(const ArrayBound&) const = default;
};

// A safe array's content. dims[0] is the first (leftmost) index and varies fastest in
// storage, as SAFEARRAY does. Elements are kept as raw bytes of elementSize each.
struct SafeArray {
  uint16_t elementType = vt::kUi1;
  std::vector<ArrayBound> dims;
  std::vector<uint8_t> bytes;

  size_t ElementCount() const;
  static size_t ElementSize(uint16_t elementType);  // 0 for types an array cannot hold here
};
using SafeArrayPtr = std::shared_ptr<const SafeArray>;

class Variant {
 public:
  Variant() = default;  // VT_EMPTY

  static Variant Int16(int16_t v);
  static Variant Int32(int32_t v);
  static Variant Single(float v);
  static Variant Double(double v);
  static Variant Bool(bool v);
  static Variant Text(std::string v);
  static Variant Object(DispatchPtr v);
  static Variant Array(SafeArrayPtr v);

  // By-reference forms: the pointer must outlive the call that receives the Variant.
  static Variant RefInt16(int16_t* v);
  static Variant RefInt32(int32_t* v);
  static Variant RefObject(DispatchPtr* v);
  static Variant RefArray(SafeArrayPtr* v);
  static Variant RefVariant(Variant* v);

  uint16_t Type() const;  // VARTYPE: base type, | kArray for arrays, | kByRef for references
  bool IsEmpty() const { return Type() == vt::kEmpty; }
  bool IsByRef() const { return (Type() & vt::kByRef) != 0; }

  // The value a by-reference Variant points at, as a by-value Variant (itself when by value).
  Variant Deref() const;

  // Direct access to a by-value payload of exactly that type; nullptr otherwise.
  const int16_t* IfInt16() const { return std::get_if<int16_t>(&value_); }
  const int32_t* IfInt32() const { return std::get_if<int32_t>(&value_); }
  const float* IfSingle() const { return std::get_if<float>(&value_); }
  const double* IfDouble() const { return std::get_if<double>(&value_); }
  const bool* IfBool() const { return std::get_if<bool>(&value_); }
  const std::string* IfText() const { return std::get_if<std::string>(&value_); }
  const DispatchPtr* IfObject() const { return std::get_if<DispatchPtr>(&value_); }
  const SafeArrayPtr* IfArray() const { return std::get_if<SafeArrayPtr>(&value_); }

  // The targets of by-reference forms, for a callee that writes through them.
  int16_t* RefTargetInt16() const;
  int32_t* RefTargetInt32() const;
  DispatchPtr* RefTargetObject() const;
  SafeArrayPtr* RefTargetArray() const;
  Variant* RefTargetVariant() const;

 private:
  struct RefI2 {
    int16_t* p;
  };
  struct RefI4 {
    int32_t* p;
  };
  struct RefObj {
    DispatchPtr* p;
  };
  struct RefArr {
    SafeArrayPtr* p;
  };
  struct RefVar {
    Variant* p;
  };
  using Value = std::variant<std::monostate, int16_t, int32_t, float, double, bool, std::string,
                             DispatchPtr, SafeArrayPtr, RefI2, RefI4, RefObj, RefArr, RefVar>;
  explicit Variant(Value v) : value_(std::move(v)) {}
  Value value_;
};

// A short readable form for logs and tests: "I4 5", "BSTR \"No brush\"", "BYREF I2 0",
// "ARRAY UI1 (0..6, 0..4)".
std::string Describe(const Variant& v);

}  // namespace bt
