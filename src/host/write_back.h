#pragma once
// The two sending commands. Both start with the size test: the host's width and height are
// read, and the brush counts as changed when either differs from the store's. Neither
// changes the store.
//
// While the store holds no brush (a fetch found width 0), both only say "No brush" through
// the host and make no other call: the planes kept from the previous brush do not fit a
// brush of width 0, and sending them would only make the host refuse them.

#include "host/brush_store.h"

namespace bt {

// "Apply to brush": with a changed size the host gets an empty brush of the store's size and
// the working colour planes; in every case the computed alpha plane.
void ApplyToBrush(BrushStore& store);

// "Restore brush": with a changed size an empty brush first; then the four planes as fetched.
void RestoreBrush(BrushStore& store);

}  // namespace bt
