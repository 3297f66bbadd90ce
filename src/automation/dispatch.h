#pragma once
// Dispatch: a late-bound automation object, the shape of IDispatch.
//
// A member is found by name (matched without regard to letter case) or used by its
// dispatch identifier, and invoked as a property get, a property put or a method call.
// Arguments are given in call order (the Windows adapter reverses them into DISPPARAMS);
// a put's value is its last argument. Every failure is an AutomationError.
//
//   DispatchPtr host = CreateObject("Pelmora.Pelmora_Class");
//   int32_t w = ToInt32(Get(*host, "Pel_GetBrushWidth"));
//   Call(*host, "pel_messagebox", {Variant::Text("No brush")});
//
// DispatchObject is the base for objects of our own: it keeps a member table and answers
// lookups and invocations from it.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "automation/guid.h"
#include "automation/variant.h"

namespace bt {

using DispId = int32_t;

enum class InvokeKind : uint16_t { Method = 1, PropertyGet = 2, PropertyPut = 4 };

class Dispatch {
 public:
  virtual ~Dispatch() = default;
  // Throws AutomationError 438 when the object has no member of that name.
  virtual DispId IdOfName(std::string_view name) = 0;
  virtual Variant Invoke(DispId id, InvokeKind kind, std::span<const Variant> args) = 0;
  // Whether the object supports the interface (QueryInterface's answer); how control kinds
  // are told apart.
  virtual bool SupportsInterface(const Guid& iid) = 0;
};

// By-name helpers: one lookup and one invocation each, as a late-bound caller makes them.
Variant Get(Dispatch& object, std::string_view name, std::initializer_list<Variant> args = {});
void Put(Dispatch& object, std::string_view name, Variant value);
Variant Call(Dispatch& object, std::string_view name, std::initializer_list<Variant> args = {});
Variant Invoke(Dispatch& object, std::string_view name, InvokeKind kind,
               std::span<const Variant> args);

// Case-insensitive equality of member names (ASCII, as automation names are).
bool SameName(std::string_view a, std::string_view b);

class DispatchObject : public Dispatch {
 public:
  using Getter = std::function<Variant(std::span<const Variant> args)>;
  using Putter = std::function<void(std::span<const Variant> args, const Variant& value)>;
  using Method = std::function<Variant(std::span<const Variant> args)>;

  DispId IdOfName(std::string_view name) override;
  Variant Invoke(DispId id, InvokeKind kind, std::span<const Variant> args) override;
  bool SupportsInterface(const Guid& iid) override;

  // The members in the order they were added, for an interface that publishes its order.
  std::vector<std::string> MemberNames() const;

 protected:
  // A dispatch identifier of 0 means: the next one in order (from 0x60030000, as the
  // platform numbers the members of a class).
  void AddProperty(std::string name, Getter get, Putter put = nullptr, DispId id = 0);
  void AddMethod(std::string name, Method call, DispId id = 0);
  void AddInterface(const Guid& iid) { interfaces_.push_back(iid); }

 private:
  struct Member {
    std::string name;
    DispId id;
    Getter get;
    Putter put;
    Method call;
  };
  Member& Add(std::string name, DispId id);
  std::vector<Member> members_;
  std::unordered_map<DispId, size_t> byId_;
  std::vector<Guid> interfaces_;
  DispId nextId_ = 0x60030000;
};

}  // namespace bt
