#include "host/write_back.h"

#include "automation/conversions.h"
#include "host/startup.h"

namespace bt {

namespace {

// A fetch that found no brush left the previous brush's planes, which fit no brush of
// width 0: the host hears "No brush" again instead.
bool SaidNoBrush(const BrushStore& store) {
  if (store.BrushWidth != 0) return false;
  SayNoBrush(*store.Host);
  return true;
}

bool SizeChanged(const BrushStore& store) {
  // Both are always read; the second read does not depend on the first comparison.
  const int32_t width = ToInt32(Get(*store.Host, "Pel_GetBrushWidth"));
  const int32_t height = ToInt32(Get(*store.Host, "Pel_GetBrushHeight"));
  return width != store.BrushWidth || height != store.BrushHeight;
}

void CreateEmptyBrush(BrushStore& store) {
  Call(*store.Host, "pel_createEmptybrush",
       {Variant::RefInt32(&store.BrushWidth), Variant::RefInt32(&store.BrushHeight)});
}

void SendPlane(BrushStore& store, const char* member, const BrushPlane& plane) {
  SafeArrayPtr array = PlaneToArray(plane);
  Call(*store.Host, member, {Variant::RefArray(&array)});
}

}  // namespace

void ApplyToBrush(BrushStore& store) {
  if (SaidNoBrush(store)) return;
  if (SizeChanged(store)) {
    CreateEmptyBrush(store);
    SendPlane(store, "pel_SetBrushRBuffer", store.BrushR);
    SendPlane(store, "pel_SetBrushGBuffer", store.BrushG);
    SendPlane(store, "pel_SetBrushBBuffer", store.BrushB);
  }
  SendPlane(store, "pel_SetBrushABuffer", store.BrushA);
}

void RestoreBrush(BrushStore& store) {
  if (SaidNoBrush(store)) return;
  if (SizeChanged(store)) CreateEmptyBrush(store);
  SendPlane(store, "pel_SetBrushRBuffer", store.OrigR);
  SendPlane(store, "pel_SetBrushGBuffer", store.OrigG);
  SendPlane(store, "pel_SetBrushBBuffer", store.OrigB);
  SendPlane(store, "pel_SetBrushABuffer", store.OrigA);
}

}  // namespace bt
