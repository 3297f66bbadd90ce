#include "platform/win32/gdi_text_renderer.h"

#include <windows.h>

#include <algorithm>
#include <stdexcept>

#include "platform/win32/com_owner.h"
#include "platform/win32/gdi_owners.h"
#include "platform/win32/utf16.h"

namespace bt {

struct GdiTextRenderer::State {
  unique_memory_dc dc;
  unique_hfont font;
};

int ScreenDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

GdiTextRenderer::GdiTextRenderer(int dpi) : state_(std::make_unique<State>()) {
  state_->dc.reset(CreateCompatibleDC(nullptr));
  state_->font.reset(CreateFontW(-MulDiv(825, dpi, 7200), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                 DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                 ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Arial"));
  if (!state_->dc || !state_->font) throw std::runtime_error("cannot create the window's font");
  SelectObject(state_->dc.get(), state_->font.get());
}

GdiTextRenderer::~GdiTextRenderer() = default;

TextSize GdiTextRenderer::Measure(const std::string& utf8) {
  const std::wstring text = Utf8ToWide(utf8);
  SIZE size{};
  TEXTMETRICW metrics{};
  GetTextMetricsW(state_->dc.get(), &metrics);
  if (!text.empty())
    GetTextExtentPoint32W(state_->dc.get(), text.c_str(), static_cast<int>(text.size()), &size);
  return {size.cx, metrics.tmHeight};
}

void GdiTextRenderer::Draw(Canvas& canvas, int32_t x, int32_t y, const std::string& utf8,
                           uint32_t rgb, const Rect& clip) {
  const std::wstring text = Utf8ToWide(utf8);
  const TextSize size = Measure(utf8);
  if (text.empty() || size.width <= 0 || size.height <= 0) return;

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size.width;
  info.bmiHeader.biHeight = -size.height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  unique_hbitmap bitmap(
      CreateDIBSection(state_->dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap || !bits) throw std::runtime_error("cannot draw text");
  const unique_select_object selected = SelectInto(state_->dc.get(), bitmap.get());
  auto* coverage = static_cast<uint32_t*>(bits);
  std::fill(coverage, coverage + static_cast<size_t>(size.width) * size.height, 0u);
  SetBkMode(state_->dc.get(), TRANSPARENT);
  SetTextColor(state_->dc.get(), RGB(255, 255, 255));
  TextOutW(state_->dc.get(), 0, 0, text.c_str(), static_cast<int>(text.size()));
  GdiFlush();

  const int32_t x0 = std::max({x, clip.x, 0});
  const int32_t y0 = std::max({y, clip.y, 0});
  const int32_t x1 = std::min({x + size.width, clip.x + clip.width, canvas.Width()});
  const int32_t y1 = std::min({y + size.height, clip.y + clip.height, canvas.Height()});
  const uint32_t channels[3] = {(rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF};
  for (int32_t cy = y0; cy < y1; ++cy) {
    for (int32_t cx = x0; cx < x1; ++cx) {
      const uint32_t level =
          coverage[static_cast<size_t>(cy - y) * size.width + (cx - x)] >> 8 & 0xFF;
      if (level == 0) continue;
      const uint32_t under = canvas.At(cx, cy);
      uint32_t out = 0;
      for (int c = 0; c < 3; ++c) {
        const int shift = 16 - 8 * c;
        const uint32_t d = (under >> shift) & 0xFF;
        // d + (s - d) * level / 255, to the nearest: (d * (255 - level) + s * level + 127) / 255.
        const uint32_t v = (d * (255 - level) + channels[c] * level + 127) / 255;
        out |= v << shift;
      }
      canvas.SetPixel(cx, cy, out);
    }
  }
}

}  // namespace bt
