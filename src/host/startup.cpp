#include "host/startup.h"

#include <array>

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
  // The arrays as the host handed them over, all checked before any plane is replaced, and
  // a channel's second read held once when it gives the bytes of the first: then a fetch
  // holds at most four planes beside the store's, or none where the host shares its own
  // arrays (the stand-in does).
  std::array<SafeArrayPtr, 8> arrays;
  try {
    for (size_t i = 0; i < arrays.size(); ++i) {
      const char* member = kReads[i % 4];
      arrays[i] = CheckedPlane(Get(*store.Host, member), std::string(member) + " returned",
                               store.BrushWidth, store.BrushHeight);
      if (i >= 4 && arrays[i] != arrays[i - 4] && arrays[i]->bytes == arrays[i - 4]->bytes) {
        arrays[i] = arrays[i - 4];
      }
    }
  } catch (...) {
    // The arrays read so far are dropped with the error: the store stays whole and
    // consistent with its size.
    store.BrushWidth = oldWidth;
    store.BrushHeight = oldHeight;
    throw;
  }
  // Each plane lets its storage go before its new one is made: the store never holds more
  // than its eight planes.
  const std::array<BrushPlane*, 8> planes = {&store.BrushR, &store.BrushG, &store.BrushB,
                                             &store.BrushA, &store.OrigR,  &store.OrigG,
                                             &store.OrigB,  &store.OrigA};
  for (size_t i = 0; i < planes.size(); ++i) {
    *planes[i] = BrushPlane();
    *planes[i] = PlaneOf(*arrays[i]);
    arrays[i].reset();
  }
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
  // Both arguments point at locals, which have to outlive the call; the plug-in's own reference to
  // the window is dropped afterwards.
  Call(*store.Host, "Pel_SendFormObject", {Variant::RefObject(&window), Variant::RefInt16(&zero)});
  window.reset();
  return true;
}

}  // namespace bt
