#pragma once
// StandinHost: an automation object that takes the host painting program's place. It offers
// every member the plug-in calls, by the host's own names, backed by one brush kept as the
// protocol keeps it: a width, a height and four planes of (width + 1) x (height + 1) bytes,
// each held as the array a read hands out, so that a read copies nothing.
//
// Brush images map to the protocol without loss: an image of w x h pixels is the brush of
// width w - 1 and height h - 1, whose planes hold exactly w x h entries (x = column,
// y = row from the top). An image one pixel wide therefore reads as "no brush" (width 0).
//
// Every call is logged ("Pel_GetBrushWidth", "pel_SetBrushABuffer(BYREF ARRAY UI1 (0..63,
// 0..63))") so tests and the Windows log can check the exact sequence a client made.

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "automation/dispatch.h"
#include "engine/grid.h"
#include "engine/picture.h"
#include "host/brush_store.h"

namespace bt {

class StandinHost : public DispatchObject {
 public:
  enum Channel { kRed = 0, kGreen = 1, kBlue = 2, kAlpha = 3 };

  StandinHost();

  // The brush: from an image, or none (width and height 0, no planes).
  void SetBrush(const Picture& image);
  void ClearBrush();
  // The brush goes once the window has been handed over, as when the user closes it in the
  // host while the plug-in runs: the next fetch finds no brush.
  void LoseBrushAfterHandOver() { loseBrushAfterHandOver_ = true; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  // A copy of one plane (empty when there is none).
  BrushPlane Plane(Channel c) const { return planes_[c] ? PlaneOf(*planes_[c]) : BrushPlane(); }
  bool HasPlanes() const {
    return std::ranges::all_of(planes_, [](const SafeArrayPtr& p) { return p != nullptr; });
  }
  // The brush as an image of (width + 1) x (height + 1) pixels.
  Picture BrushImage() const;

  void SetWallpaper(std::string path) { wallpaper_ = std::move(path); }

  // pel_messagebox's text goes here (the stand-in programs show it to the user).
  std::function<void(const std::string& text)> onMessage;
  // Called after a write-back call changed the brush.
  std::function<void(const StandinHost& host)> onBrushChanged;

  const std::vector<std::string>& CallLog() const { return log_; }
  // The window handed over by Pel_SendFormObject, kept while the host shows it.
  const DispatchPtr& Window() const { return window_; }
  void ReleaseWindow() { window_.reset(); }

 private:
  void Log(const std::string& member, std::span<const Variant> args);
  Variant ReadPlane(Channel c, const char* member, std::span<const Variant> args);
  void WritePlane(Channel c, const char* member, std::span<const Variant> args);

  int32_t width_ = 0;
  int32_t height_ = 0;
  bool loseBrushAfterHandOver_ = false;
  std::array<SafeArrayPtr, 4> planes_;
  std::string wallpaper_;
  DispatchPtr window_;
  std::vector<std::string> log_;
};

}  // namespace bt
