#pragma once
// The classic sunken 3-D border, two pixels wide: grey over white outside, black over light
// grey inside (the top and left edges dark, the bottom and right light).

#include "ui/toolkit/canvas.h"

namespace bt {

inline constexpr uint32_t kFaceGrey = 0xC0C0C0;
inline constexpr uint32_t kEdgeGrey = 0x808080;
inline constexpr uint32_t kEdgeWhite = 0xFFFFFF;
inline constexpr uint32_t kEdgeBlack = 0x000000;

// A one-pixel edge of r: topLeft on the top and left sides, bottomRight on the bottom and
// right (the corners top-right and bottom-left go to bottomRight). Light over dark looks
// raised, dark over light sunken.
inline void DrawEdge(Canvas& c, const Rect& r, uint32_t topLeft, uint32_t bottomRight) {
  if (r.width <= 0 || r.height <= 0) return;
  c.FillRect(Rect{r.x, r.y, r.width, 1}, topLeft);
  c.FillRect(Rect{r.x, r.y, 1, r.height}, topLeft);
  c.FillRect(Rect{r.x, r.y + r.height - 1, r.width, 1}, bottomRight);
  c.FillRect(Rect{r.x + r.width - 1, r.y, 1, r.height}, bottomRight);
}

inline void DrawSunkenBorder(Canvas& c, const Rect& r) {
  DrawEdge(c, r, kEdgeGrey, kEdgeWhite);
  DrawEdge(c, Rect{r.x + 1, r.y + 1, r.width - 2, r.height - 2}, kEdgeBlack, kFaceGrey);
}

inline void DrawRaisedBorder(Canvas& c, const Rect& r) {
  DrawEdge(c, r, kFaceGrey, kEdgeBlack);
  DrawEdge(c, Rect{r.x + 1, r.y + 1, r.width - 2, r.height - 2}, kEdgeWhite, kEdgeGrey);
}

}  // namespace bt
