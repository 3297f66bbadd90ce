// Host data: a host whose brush size and planes come from the input, through start-up, the
// window's load, the pipeline and the preview, and a second fetch of other data. Whatever the
// host returns, the program either runs or stops with an AutomationError; it never reads or
// writes outside a plane (the sanitizers watch that).
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "automation/automation_error.h"
#include "automation/conversions.h"
#include "automation/create_object.h"
#include "host/startup.h"
#include "support/fake_host.h"
#include "support/fake_text_renderer.h"
#include "theme/settings_store.h"
#include "ui/form/form1.h"

namespace {

class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Next() { return pos_ < size_ ? data_[pos_++] : 0; }
  bool Empty() const { return pos_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

class NoPictures : public bt::PictureLoader {
 public:
  bt::Picture Load(const std::string&) override { throw bt::AutomationError(bt::kErrFileNotFound); }
};

// A size as the host might report it: mostly small, sometimes negative, fractional or text.
bt::Variant Size(Bytes& in) {
  const uint8_t kind = in.Next();
  const int32_t value = in.Next() % 24;
  switch (kind % 8) {
    case 0:
      return bt::Variant::Int32(-value);
    case 1:
      return bt::Variant::Double(value + 0.5);
    case 2:
      return bt::Variant::Text(std::to_string(value));
    case 3:
      return bt::Variant::Int32(0);
    default:
      return bt::Variant::Int32(value);
  }
}

// A plane near the reported size: bounds off by -1..1, sometimes of another shape or type.
bt::Variant Plane(Bytes& in, int32_t width, int32_t height) {
  const uint8_t shape = in.Next();
  auto a = std::make_shared<bt::SafeArray>();
  const auto columns =
      static_cast<uint32_t>(std::max(0, width + 1 + (shape % 3 == 0 ? (shape / 3) % 3 - 1 : 0)));
  const auto rows =
      static_cast<uint32_t>(std::max(0, height + 1 + (shape % 5 == 0 ? (shape / 5) % 3 - 1 : 0)));
  a->elementType = shape % 17 == 0 ? bt::vt::kI4 : bt::vt::kUi1;
  a->dims = {{0, columns}, {0, rows}};
  if (shape % 19 == 0) a->dims.pop_back();
  if (shape % 23 == 0) a->dims[0].lower = 1;
  a->bytes.resize(a->ElementCount() * bt::SafeArray::ElementSize(a->elementType));
  for (uint8_t& b : a->bytes) b = in.Next();
  return bt::Variant::Array(a);
}

void ProgramHost(bt::FakeHost& host, Bytes& in) {
  const bt::Variant width = Size(in);
  const bt::Variant height = Size(in);
  host.Returns("Pel_GetBrushWidth", {width});
  host.Returns("Pel_GetBrushHeight", {height});
  int32_t w = 0, h = 0;
  try {
    w = bt::ToInt32(width);
    h = bt::ToInt32(height);
  } catch (const bt::AutomationError&) {
  }
  for (const char* member : {"Pel_GetBrushrBuffer", "Pel_GetBrushgBuffer", "Pel_GetBrushbBuffer",
                             "Pel_GetBrushABuffer"}) {
    host.Returns(member, {Plane(in, w, h)});
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes in(data, size);
  auto host = std::make_shared<bt::FakeHost>();
  host->onCall = [](const std::string& member, std::span<const bt::Variant> args) {
    if (member == "Pel_SendFormObject") bt::Call(*bt::ToObject(args[0]), "Show");
  };
  bt::ScopedClass cls(bt::kHostProgId, [&] { return host; });
  bt::BrushStore store;
  bt::FakeTextRenderer text;
  NoPictures pictures;
  bt::MemorySettingsStore settings;
  std::shared_ptr<bt::Form1> form;
  try {
    ProgramHost(*host, in);
    bt::StartPlugin(store, [&] {
      form = std::make_shared<bt::Form1>(store, text, pictures, settings);
      return form;
    });
    if (!form) return 0;
    form->VScroll1().SetValue(in.Next());
    form->VScroll2().SetValue(in.Next());
    form->HProp1().SetValue(in.Next() % 9);
    // "Get current brush" against other data, then the pipeline and preview again.
    ProgramHost(*host, in);
    bt::FetchBrush(store);
    form->DoTransparency();
    form->DrawThumb();
    form->Frame();
  } catch (const bt::AutomationError&) {
  }
  return 0;
}
