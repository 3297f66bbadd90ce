#pragma once
// Start-up and fetch: connect to the host, read its brush into the store and hand the window
// over. All host traffic is synchronous late-bound calls; no error is caught here.

#include <functional>

#include "host/brush_store.h"

namespace bt {

// Creates the host object, reads the brush size and, with a brush, fetches it and hands the
// window returned by obtainWindow to the host with Pel_SendFormObject (window and a 16-bit
// 0, both by reference). With width 0 the host says "No brush" and no window is obtained.
// Returns whether the window was handed over.
bool StartPlugin(BrushStore& store, const std::function<DispatchPtr()>& obtainWindow);

// Reads width and height again; with width 0 the host says "No brush" and the planes stay;
// otherwise all eight planes are read (every channel twice) and replace the store's together.
// A refused plane leaves the whole store, size included, as it was.
void FetchBrush(BrushStore& store);

// "No brush", shown through the host's pel_messagebox, never by a box of the plug-in's own.
void SayNoBrush(Dispatch& host);

}  // namespace bt
