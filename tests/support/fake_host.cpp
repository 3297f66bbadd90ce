#include "support/fake_host.h"

#include <algorithm>

#include "host/brush_store.h"

namespace bt {

BrushPlane MakePlane(int32_t width, int32_t height,
                     const std::function<uint8_t(int32_t, int32_t)>& f) {
  BrushPlane p(width, height);
  for (int32_t y = 0; y <= height; ++y)
    for (int32_t x = 0; x <= width; ++x) p(x, y) = f(x, y);
  return p;
}

FakeHost::FakeHost() {
  names_ = {"Pel_GetBrushWidth",   "Pel_GetBrushHeight",   "Pel_GetBrushrBuffer",
            "Pel_GetBrushgBuffer", "Pel_GetBrushbBuffer",  "Pel_GetBrushABuffer",
            "Pel_SendFormObject",  "pel_messagebox",       "pel_createEmptybrush",
            "pel_SetBrushRBuffer", "pel_SetBrushGBuffer",  "pel_SetBrushBBuffer",
            "pel_SetBrushABuffer", "Pel_WallpaperFilename"};
  for (const std::string& n : names_)
    behaviour_[n] = Behaviour{{Variant()}, 0, false, AutomationError(0)};
  Returns("Pel_GetBrushWidth", {Variant::Int32(0)});
  Returns("Pel_GetBrushHeight", {Variant::Int32(0)});
  Returns("Pel_WallpaperFilename", {Variant::Text("")});
}

void FakeHost::SetPlane(const std::string& readMember, const BrushPlane& plane) {
  Returns(readMember, {Variant::Array(PlaneToArray(plane))});
}

void FakeHost::SetBrush(int32_t width, int32_t height) {
  SetBrush(width, height, MakePlane(width, height, [](int32_t, int32_t) { return uint8_t{255}; }));
}

void FakeHost::SetBrush(int32_t width, int32_t height, const BrushPlane& alpha) {
  Returns("Pel_GetBrushWidth", {Variant::Int32(width)});
  Returns("Pel_GetBrushHeight", {Variant::Int32(height)});
  SetPlane("Pel_GetBrushrBuffer", MakePlane(width, height, [](int32_t x, int32_t y) {
             return static_cast<uint8_t>(x + y);
           }));
  SetPlane("Pel_GetBrushgBuffer", MakePlane(width, height, [](int32_t x, int32_t y) {
             return static_cast<uint8_t>(2 * x + y);
           }));
  SetPlane("Pel_GetBrushbBuffer", MakePlane(width, height, [](int32_t x, int32_t y) {
             return static_cast<uint8_t>(x + 3 * y);
           }));
  SetPlane("Pel_GetBrushABuffer", alpha);
}

void FakeHost::Returns(const std::string& member, std::vector<Variant> values) {
  Behaviour& b = behaviour_[member];
  b.results = std::move(values);
  b.next = 0;
  b.raises = false;
}

void FakeHost::Raises(const std::string& member, AutomationError error) {
  Behaviour& b = behaviour_[member];
  b.raises = true;
  b.error = std::move(error);
}

void FakeHost::Remove(const std::string& member) {
  auto it = std::find(names_.begin(), names_.end(), member);
  if (it != names_.end()) *it = "";
}

std::vector<std::string> FakeHost::Members() const {
  std::vector<std::string> out;
  for (const Invocation& c : calls_) out.push_back(c.member);
  return out;
}

DispId FakeHost::IdOfName(std::string_view name) {
  for (size_t i = 0; i < names_.size(); ++i) {
    if (!names_[i].empty() && SameName(names_[i], name)) return static_cast<DispId>(i);
  }
  throw AutomationError(kErrNotSupported);
}

Variant FakeHost::Invoke(DispId id, InvokeKind kind, std::span<const Variant> args) {
  if (id < 0 || static_cast<size_t>(id) >= names_.size() || names_[id].empty()) {
    throw AutomationError(kErrNotSupported);
  }
  const std::string& member = names_[id];
  Invocation inv{member, kind, {}, {}};
  for (const Variant& a : args) {
    inv.args.push_back(Describe(a));
    inv.values.push_back(a.Deref());
  }
  calls_.push_back(std::move(inv));
  if (onCall) onCall(member, args);
  Behaviour& b = behaviour_[member];
  if (b.raises) throw b.error;
  if (b.results.empty()) return Variant();
  const Variant& r = b.results[std::min(b.next, b.results.size() - 1)];
  if (b.next < b.results.size()) ++b.next;
  return r;
}

}  // namespace bt
