#include "engine/reference_engine.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace bt::reference {
namespace {

int32_t Nearest(double x) {
  return static_cast<int32_t>(std::nearbyint(x));
}

}  // namespace

ProfileWrites BuildProfile(std::array<float, 256>& p, float k, int32_t el, int32_t cl) {
  ProfileWrites writes;
  const float s = static_cast<float>(1.0 / 255.0);
  float d = 0.0f;
  while (d <= 1.0f) {
    const float v = static_cast<float>(static_cast<double>(d) * cl + (1.0 - d) * el);
    const int32_t i = Nearest((static_cast<double>(k) * d) * 255.0);
    assert(i >= 0 && i <= 255);
    p[i] = v;
    ++writes.rising;
    d = static_cast<float>(static_cast<double>(d) + s);
  }
  float e = 1.0f;
  while (e >= 0.0f) {
    const float v = static_cast<float>(static_cast<double>(e) * cl + (1.0 - e) * el);
    const int32_t i = Nearest(255.0 - ((1.0 - k) * static_cast<double>(e)) * 255.0);
    assert(i >= 0 && i <= 255);
    p[i] = v;
    ++writes.falling;
    e = static_cast<float>(static_cast<double>(e) - s);
  }
  return writes;
}

namespace {

int32_t Class(const BrushPlane& a, int32_t x, int32_t y) {
  return a(x, y) != 0 ? 1 : 0;
}

struct Area {
  int32_t maxX;
  int32_t maxY;
};

int32_t RowRunLength(const BrushPlane& a, Area area, int32_t x, int32_t y) {
  const int32_t k = Class(a, x, y);
  int32_t e = x + 1;
  while (e <= area.maxX && Class(a, e, y) == k) e = e + 1;
  return e - x;
}

int32_t ColumnRunLength(const BrushPlane& a, Area area, int32_t x, int32_t y) {
  const int32_t k = Class(a, x, y);
  int32_t e = y + 1;
  while (e <= area.maxY && Class(a, x, e) == k) e = e + 1;
  return e - y;
}

void RampRow(RampMap& ramp, Area area, int32_t start, int32_t y, int32_t length) {
  if (length == 0) return;
  const float r = static_cast<float>(1.0 / length);
  if (start + length > area.maxX) return;
  for (int32_t i = start; i <= start + length; ++i) {
    ramp(i, y) = static_cast<float>(static_cast<double>(i - start) * r);
  }
}

void RampColumn(RampMap& ramp, Area area, int32_t x, int32_t start, int32_t length) {
  if (length == 0) return;
  const float r = static_cast<float>(1.0 / length);
  if (start + length > area.maxY) return;
  for (int32_t i = start; i <= start + length; ++i) {
    ramp(x, i) = static_cast<float>(static_cast<double>(i - start) * r);
  }
}

}  // namespace

void GenerateGrad_H(State& state, EngineInputs& inputs) {
  state.EdgeLevel = 255 - inputs.EdgeBarValue();
  state.CenterLevel = 255 - inputs.CenterBarValue();
  BuildProfile(state.ProfileH, state.CenterX, state.EdgeLevel, state.CenterLevel);
}

void GenerateGrad_V(State& state, EngineInputs& inputs) {
  state.EdgeLevel = 255 - inputs.EdgeBarValue();
  state.CenterLevel = 255 - inputs.CenterBarValue();
  BuildProfile(state.ProfileV, state.CenterY, state.EdgeLevel, state.CenterLevel);
}

void DoTransparencyMap(State& state, int32_t brushWidth, int32_t brushHeight,
                       const BrushPlane& origA) {
  const Area area{std::min(brushWidth, origA.MaxX()), std::min(brushHeight, origA.MaxY())};
  if (area.maxX < 0 || area.maxY < 0) {
    state.RampH = RampMap();
    state.RampV = RampMap();
    return;
  }
  state.RampH = RampMap(area.maxX, area.maxY);
  state.RampV = RampMap(area.maxX, area.maxY);
  for (int32_t y = 0; y <= area.maxY; ++y) {
    int32_t x = 0;
    while (x <= area.maxX) {
      const int32_t length = RowRunLength(origA, area, x, y);
      RampRow(state.RampH, area, x, y, length);
      x = x + length;
    }
  }
  for (int32_t x = 0; x <= area.maxX; ++x) {
    int32_t y = 0;
    while (y <= area.maxY) {
      const int32_t length = ColumnRunLength(origA, area, x, y);
      RampColumn(state.RampV, area, x, y, length);
      y = y + length;
    }
  }
}

uint8_t Compose(int32_t h, int32_t v, bool edgeAbove) {
  const double a = h / 255.0;
  const float b = static_cast<float>(v / 255.0);
  double t;
  if (edgeAbove) {
    const double dist = std::sqrt(a * a + static_cast<double>(b) * b);
    t = dist * dist;
  } else {
    const double dist = std::sqrt((1.0 - a) * (1.0 - a) + (1.0 - b) * (1.0 - b));
    t = 1.0 - dist * dist;
  }
  if (t > 1.0) t = 1.0;
  if (t < 0.0) t = 0.0;
  return static_cast<uint8_t>(Nearest(t * 255.0));
}

uint8_t ComposeInteger(int32_t h, int32_t v, bool edgeAbove) {
  // Rounded halves to even in integers: q = floor(n / 255), then up when the remainder is
  // above half, or exactly half with q odd (which cannot happen for an odd divisor).
  auto nearest = [](int64_t n) {
    int64_t q = n / 255;
    int64_t rem = n % 255;
    if (rem < 0) {
      q -= 1;
      rem += 255;
    }
    return 2 * rem > 255 ? q + 1 : q;
  };
  if (edgeAbove) {
    return static_cast<uint8_t>(std::min<int64_t>(255, nearest(int64_t{h} * h + int64_t{v} * v)));
  }
  const int64_t dh = 255 - h;
  const int64_t dv = 255 - v;
  // 255 - d / 255 = (255 * 255 - d) / 255.
  return static_cast<uint8_t>(
      std::max<int64_t>(0, nearest(int64_t{255} * 255 - (dh * dh + dv * dv))));
}

void DoFinalMap(State& state, int32_t brushWidth, int32_t brushHeight, BrushPlane& brushA) {
  const int32_t maxX =
      std::min({brushWidth, brushA.MaxX(), state.RampH.MaxX(), state.RampV.MaxX()});
  const int32_t maxY =
      std::min({brushHeight, brushA.MaxY(), state.RampH.MaxY(), state.RampV.MaxY()});
  const bool edgeAbove = state.EdgeLevel > state.CenterLevel;
  for (int32_t y = 0; y <= maxY; ++y) {
    for (int32_t x = 0; x <= maxX; ++x) {
      const int32_t iH = Nearest(static_cast<double>(state.RampH(x, y)) * 255.0);
      const int32_t h = Nearest(state.ProfileH[iH]);
      const int32_t iV = Nearest(static_cast<double>(state.RampV(x, y)) * 255.0);
      const int32_t v = Nearest(state.ProfileV[iV]);
      brushA(x, y) = Compose(h, v, edgeAbove);
    }
  }
}

void BlurMap(EngineInputs& inputs, int32_t brushWidth, int32_t brushHeight, BrushPlane& brushA) {
  const int32_t r = inputs.SoftnessRadius();
  const int32_t maxX = std::min(brushWidth, brushA.MaxX());
  const int32_t maxY = std::min(brushHeight, brushA.MaxY());
  if (maxX < 0 || maxY < 0) return;
  BrushPlane t(maxX, maxY);
  for (int32_t y = 0; y <= maxY; ++y) {
    for (int32_t x = 0; x <= maxX; ++x) {
      int32_t sum = 0;
      int32_t n = 0;
      for (int32_t j = y - r; j <= y + r; ++j) {
        for (int32_t i = x - r; i <= x + r; ++i) {
          const int32_t s = brushA(std::clamp(i, 0, maxX), std::clamp(j, 0, maxY));
          if (s > 0) {
            sum = sum + s;
            n = n + 1;
          }
        }
      }
      t(x, y) = n > 0 ? static_cast<uint8_t>(Nearest(static_cast<double>(sum) / n)) : 0;
    }
  }
  for (int32_t y = 0; y <= maxY; ++y) {
    for (int32_t x = 0; x <= maxX; ++x) brushA(x, y) = t(x, y);
  }
}

void DoRespect(int32_t brushWidth, int32_t brushHeight, const BrushPlane& origA,
               BrushPlane& brushA) {
  const int32_t maxX = std::min({brushWidth, brushA.MaxX(), origA.MaxX()});
  const int32_t maxY = std::min({brushHeight, brushA.MaxY(), origA.MaxY()});
  for (int32_t y = 0; y <= maxY; ++y) {
    for (int32_t x = 0; x <= maxX; ++x) {
      brushA(x, y) = static_cast<uint8_t>((brushA(x, y) * origA(x, y)) / 255);
    }
  }
}

void DoTransparency(State& state, EngineInputs& inputs, int32_t brushWidth, int32_t brushHeight,
                    const BrushPlane& origA, BrushPlane& brushA) {
  const int32_t maxX = std::min({brushWidth, origA.MaxX(), brushA.MaxX()});
  const int32_t maxY = std::min({brushHeight, origA.MaxY(), brushA.MaxY()});
  reference::GenerateGrad_H(state, inputs);
  reference::GenerateGrad_V(state, inputs);
  reference::DoTransparencyMap(state, maxX, maxY, origA);
  reference::DoFinalMap(state, maxX, maxY, brushA);
  reference::BlurMap(inputs, maxX, maxY, brushA);
  reference::DoRespect(maxX, maxY, origA, brushA);
}

}  // namespace bt::reference
