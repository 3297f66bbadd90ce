#include "standin/standin_host.h"

#include "automation/automation_error.h"
#include "automation/conversions.h"
#include "host/brush_store.h"

namespace bt {

namespace {
// A member that reads or writes one plane.
struct PlaneMember {
  StandinHost::Channel channel;
  const char* name;
};

const Variant& Arg(std::span<const Variant> args, size_t i) {
  if (i >= args.size()) throw AutomationError(kErrWrongArgCount);
  return args[i];
}

// A plane of (width + 1) x (height + 1) zeros, as the array it is handed out as.
std::shared_ptr<SafeArray> ZeroPlane(int32_t width, int32_t height) {
  auto a = std::make_shared<SafeArray>();
  a->elementType = vt::kUi1;
  a->dims = {ArrayBound{0, static_cast<uint32_t>(width) + 1},
             ArrayBound{0, static_cast<uint32_t>(height) + 1}};
  a->bytes.resize(a->ElementCount());
  return a;
}
}  // namespace

StandinHost::StandinHost() {
  AddProperty("Pel_GetBrushWidth", [this](std::span<const Variant> a) {
    Log("Pel_GetBrushWidth", a);
    return Variant::Int32(width_);
  });
  AddProperty("Pel_GetBrushHeight", [this](std::span<const Variant> a) {
    Log("Pel_GetBrushHeight", a);
    return Variant::Int32(height_);
  });
  for (const PlaneMember& m : {PlaneMember{kRed, "Pel_GetBrushrBuffer"},
                               {kGreen, "Pel_GetBrushgBuffer"},
                               {kBlue, "Pel_GetBrushbBuffer"},
                               {kAlpha, "Pel_GetBrushABuffer"}}) {
    AddProperty(m.name,
                [this, m](std::span<const Variant> a) { return ReadPlane(m.channel, m.name, a); });
  }
  AddMethod("Pel_SendFormObject", [this](std::span<const Variant> a) {
    Log("Pel_SendFormObject", a);
    window_ = ToObject(Arg(a, 0));
    // The host loads and shows the window; the plug-in never shows it itself.
    Call(*window_, "Show");
    if (loseBrushAfterHandOver_) ClearBrush();
    return Variant();
  });
  AddMethod("pel_messagebox", [this](std::span<const Variant> a) {
    Log("pel_messagebox", a);
    const std::string text = ToText(Arg(a, 0));
    if (onMessage) onMessage(text);
    return Variant();
  });
  AddMethod("pel_createEmptybrush", [this](std::span<const Variant> a) {
    Log("pel_createEmptybrush", a);
    const int32_t w = ToInt32(Arg(a, 0));
    const int32_t h = ToInt32(Arg(a, 1));
    if (w < 0 || h < 0) {
      throw AutomationError::WithDetail(kErrInvalidCall, "pel_createEmptybrush: a brush of width " +
                                                             std::to_string(w) + " and height " +
                                                             std::to_string(h) + " cannot be made");
    }
    width_ = w;
    height_ = h;
    for (SafeArrayPtr& p : planes_) p = ZeroPlane(w, h);
    if (onBrushChanged) onBrushChanged(*this);
    return Variant();
  });
  for (const PlaneMember& m : {PlaneMember{kRed, "pel_SetBrushRBuffer"},
                               {kGreen, "pel_SetBrushGBuffer"},
                               {kBlue, "pel_SetBrushBBuffer"},
                               {kAlpha, "pel_SetBrushABuffer"}}) {
    AddMethod(m.name, [this, m](std::span<const Variant> a) {
      WritePlane(m.channel, m.name, a);
      return Variant();
    });
  }
  AddProperty("Pel_WallpaperFilename", [this](std::span<const Variant> a) {
    Log("Pel_WallpaperFilename", a);
    return Variant::Text(wallpaper_);
  });
}

void StandinHost::Log(const std::string& member, std::span<const Variant> args) {
  std::string entry = member;
  if (!args.empty()) {
    entry += "(";
    for (size_t i = 0; i < args.size(); ++i) {
      if (i) entry += ", ";
      entry += Describe(args[i]);
    }
    entry += ")";
  }
  log_.push_back(std::move(entry));
}

Variant StandinHost::ReadPlane(Channel c, const char* member, std::span<const Variant> args) {
  Log(member, args);
  if (!HasPlanes()) throw AutomationError(kErrInvalidCall, std::string(member) + ": no brush");
  return Variant::Array(planes_[c]);
}

void StandinHost::WritePlane(Channel c, const char* member, std::span<const Variant> args) {
  Log(member, args);
  // The plane must fit the current brush; a refused plane leaves the brush as it was.
  SafeArrayPtr plane =
      CheckedPlane(Arg(args, 0), std::string(member) + ": the plug-in sent", width_, height_);
  if (planes_[c] && planes_[c]->bytes == plane->bytes) return;
  planes_[c] = std::move(plane);
  if (onBrushChanged) onBrushChanged(*this);
}

void StandinHost::SetBrush(const Picture& image) {
  if (image.width < 1 || image.height < 1) {
    ClearBrush();
    return;
  }
  width_ = image.width - 1;
  height_ = image.height - 1;
  std::array<std::shared_ptr<SafeArray>, 4> planes;
  for (auto& p : planes) p = ZeroPlane(width_, height_);
  // Entry (x, y) of a plane sits at x + y * width, where the pixel does.
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    const uint32_t px = image.pixels[i];
    planes[kRed]->bytes[i] = static_cast<uint8_t>(px >> 16);
    planes[kGreen]->bytes[i] = static_cast<uint8_t>(px >> 8);
    planes[kBlue]->bytes[i] = static_cast<uint8_t>(px);
    planes[kAlpha]->bytes[i] = static_cast<uint8_t>(px >> 24);
  }
  for (size_t c = 0; c < planes.size(); ++c) planes_[c] = std::move(planes[c]);
}

void StandinHost::ClearBrush() {
  width_ = 0;
  height_ = 0;
  for (SafeArrayPtr& p : planes_) p.reset();
}

Picture StandinHost::BrushImage() const {
  Picture image;
  if (!HasPlanes()) return image;
  image.width = width_ + 1;
  image.height = height_ + 1;
  image.pixels.resize(static_cast<size_t>(image.width) * image.height);
  const std::vector<uint8_t>& r = planes_[kRed]->bytes;
  const std::vector<uint8_t>& g = planes_[kGreen]->bytes;
  const std::vector<uint8_t>& b = planes_[kBlue]->bytes;
  const std::vector<uint8_t>& a = planes_[kAlpha]->bytes;
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    image.pixels[i] =
        (uint32_t{a[i]} << 24) | (uint32_t{r[i]} << 16) | (uint32_t{g[i]} << 8) | b[i];
  }
  return image;
}

}  // namespace bt
