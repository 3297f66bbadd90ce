#include "automation/dispatch.h"

#include <algorithm>

#include "automation/ascii_case.h"
#include "automation/automation_error.h"

namespace bt {

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

Variant Invoke(Dispatch& object, std::string_view name, InvokeKind kind,
               std::span<const Variant> args) {
  try {
    const DispId id = object.IdOfName(name);
    return object.Invoke(id, kind, args);
  } catch (AutomationError& e) {
    // The innermost by-name call names the member; an outer one keeps that name.
    if (e.Member().empty()) e.SetMember(std::string(name));
    throw;
  }
}

Variant Get(Dispatch& object, std::string_view name, std::initializer_list<Variant> args) {
  return Invoke(object, name, InvokeKind::PropertyGet, std::span(args.begin(), args.size()));
}

void Put(Dispatch& object, std::string_view name, Variant value) {
  Invoke(object, name, InvokeKind::PropertyPut, std::span<const Variant>(&value, 1));
}

Variant Call(Dispatch& object, std::string_view name, std::initializer_list<Variant> args) {
  return Invoke(object, name, InvokeKind::Method, std::span(args.begin(), args.size()));
}

DispId DispatchObject::IdOfName(std::string_view name) {
  for (const Member& m : members_) {
    if (SameName(m.name, name)) return m.id;
  }
  throw AutomationError(kErrNotSupported);
}

Variant DispatchObject::Invoke(DispId id, InvokeKind kind, std::span<const Variant> args) {
  auto it = byId_.find(id);
  if (it == byId_.end()) throw AutomationError(kErrNotSupported);
  Member& m = members_[it->second];
  switch (kind) {
    case InvokeKind::PropertyGet:
      // Reading a method's value calls it, as late-bound callers expect.
      if (m.get) return m.get(args);
      if (m.call) return m.call(args);
      break;
    case InvokeKind::Method:
      if (m.call) return m.call(args);
      if (m.get) return m.get(args);
      break;
    case InvokeKind::PropertyPut:
      if (m.put) {
        if (args.empty()) throw AutomationError(kErrWrongArgCount);
        m.put(args.first(args.size() - 1), args.back());
        return Variant();
      }
      break;
  }
  throw AutomationError(kErrNotSupported);
}

bool DispatchObject::SupportsInterface(const Guid& iid) {
  return std::find(interfaces_.begin(), interfaces_.end(), iid) != interfaces_.end();
}

std::vector<std::string> DispatchObject::MemberNames() const {
  std::vector<std::string> names;
  for (const Member& m : members_) names.push_back(m.name);
  return names;
}

DispatchObject::Member& DispatchObject::Add(std::string name, DispId id) {
  if (id == 0) id = nextId_++;
  byId_[id] = members_.size();
  members_.push_back(Member{std::move(name), id, nullptr, nullptr, nullptr});
  return members_.back();
}

void DispatchObject::AddProperty(std::string name, Getter get, Putter put, DispId id) {
  Member& m = Add(std::move(name), id);
  m.get = std::move(get);
  m.put = std::move(put);
}

void DispatchObject::AddMethod(std::string name, Method call, DispId id) {
  Add(std::move(name), id).call = std::move(call);
}

}  // namespace bt
