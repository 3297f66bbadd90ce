#pragma once
// FakeHost: a recording stand-in for the host automation object, for tests only.
//
// It answers every member the plug-in uses, logs each invocation in order with its
// arguments (as Describe() text and as by-value copies), and can be told to return odd
// values, to answer a sequence of values, to raise, or to lack a member altogether.
//
//   auto host = std::make_shared<FakeHost>();
//   host->SetBrush(6, 4);                        // consistent planes of 7 x 5 entries
//   host->Returns("Pel_GetBrushWidth", {Variant::Int32(5), Variant::Int32(0)});
//   host->Raises("pel_SetBrushABuffer", AutomationError(5, "disk full"));
//   ScopedClass cls(kHostProgId, [&] { return host; });

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "automation/automation_error.h"
#include "automation/dispatch.h"
#include "engine/grid.h"

namespace bt {

class FakeHost : public Dispatch {
 public:
  struct Invocation {
    std::string member;
    InvokeKind kind;
    std::vector<std::string> args;  // Describe() of each argument
    std::vector<Variant> values;    // each argument dereferenced
  };

  FakeHost();

  // A brush of that size with planes whose entries are distinct per channel:
  // R = x + y, G = 2x + y, B = x + 3y, A = the alpha given (or 255 everywhere).
  void SetBrush(int32_t width, int32_t height);
  void SetBrush(int32_t width, int32_t height, const BrushPlane& alpha);
  void SetPlane(const std::string& readMember, const BrushPlane& plane);

  // Successive invocations of member return these values; the last one repeats.
  void Returns(const std::string& member, std::vector<Variant> values);
  void Raises(const std::string& member, AutomationError error);
  void Remove(const std::string& member);

  // Called on every invocation, after it is logged (for instance to show a window).
  std::function<void(const std::string& member, std::span<const Variant> args)> onCall;

  const std::vector<Invocation>& Calls() const { return calls_; }
  std::vector<std::string> Members() const;  // the member names invoked, in order
  void ClearCalls() { calls_.clear(); }

  DispId IdOfName(std::string_view name) override;
  Variant Invoke(DispId id, InvokeKind kind, std::span<const Variant> args) override;
  bool SupportsInterface(const Guid&) override { return false; }

 private:
  struct Behaviour {
    std::vector<Variant> results;
    size_t next = 0;
    bool raises = false;
    AutomationError error{0};
  };
  std::vector<std::string> names_;  // index = dispatch identifier
  std::map<std::string, Behaviour> behaviour_;
  std::vector<Invocation> calls_;
};

BrushPlane MakePlane(int32_t width, int32_t height,
                     const std::function<uint8_t(int32_t, int32_t)>& f);

}  // namespace bt
