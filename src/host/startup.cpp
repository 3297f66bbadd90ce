#include "host/startup.h"

#include <array>
#include <utility>

#include "automation/automation_error.h"
#include "automation/conversions.h"
#include "automation/create_object.h"

namespace bt {

namespace {

void ReadSize(BrushStore& store) {
  store.BrushWidth = ToInt32(Get(*store.Host, "Pel_GetBrushWidth"));
  store.BrushHeight = ToInt32(Get(*store.Host, "Pel_GetBrushHeight"));
}

}  // namespace

void SayNoBrush(Dispatch& host) {
  Call(host, "pel_messagebox", {Variant::Text("No brush")});
}

void FetchBrush(BrushStore& store) {
  const int32_t oldWidth = store.BrushWidth;
  const int32_t oldHeight = store.BrushHeight;
  ReadSize(store);
  if (store.BrushWidth == 0) {
    SayNoBrush(*store.Host);
    return;
  }
  static constexpr std::array<const char*, 4> kReads = {
      "Pel_GetBrushrBuffer", "Pel_GetBrushgBuffer", "Pel_GetBrushbBuffer", "Pel_GetBrushABuffer"};
  std::array<BrushPlane, 8> planes;
  try {
    for (size_t i = 0; i < planes.size(); ++i) {
      const char* member = kReads[i % 4];
      planes[i] = PlaneFromVariant(Get(*store.Host, member), std::string(member) + " returned",
                                   store.BrushWidth, store.BrushHeight);
    }
  } catch (...) {
    // The planes read so far are dropped with the error: the store stays whole and
    // consistent with its size.
    store.BrushWidth = oldWidth;
    store.BrushHeight = oldHeight;
    throw;
  }
  store.BrushR = std::move(planes[0]);
  store.BrushG = std::move(planes[1]);
  store.BrushB = std::move(planes[2]);
  store.BrushA = std::move(planes[3]);
  store.OrigR = std::move(planes[4]);
  store.OrigG = std::move(planes[5]);
  store.OrigB = std::move(planes[6]);
  store.OrigA = std::move(planes[7]);
  ++store.generation;
}

bool StartPlugin(BrushStore& store, const std::function<DispatchPtr()>& obtainWindow) {
  store.Host = CreateObject(kHostProgId);
  ReadSize(store);
  if (store.BrushWidth == 0) {
    SayNoBrush(*store.Host);
    return false;
  }
  FetchBrush(store);
  DispatchPtr window = obtainWindow();
  int16_t zero = 0;
  Call(*store.Host, "Pel_SendFormObject", {Variant::RefObject(&window), Variant::RefInt16(&zero)});
  window.reset();
  return true;
}

}  // namespace bt
