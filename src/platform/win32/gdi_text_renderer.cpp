/*
 * Measures text and draws it into a coverage map of one byte per pixel, using a font that stays
 * selected in a memory device context between calls. Rasterize takes its bitmap size from Measure,
 * lends the context a temporary bitmap, draws white on zeroed pixels and reads them back. Both
 * methods share that one context and Rasterize changes its state, so calls on one renderer must
 * not overlap.
 */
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
  // Last, so it goes first: the font is out of the device context before either is deleted.
  unique_select_object fontSelected;
};

GdiTextRenderer::GdiTextRenderer(int dpi) : state_(std::make_unique<State>()) {
  state_->dc.reset(CreateCompatibleDC(nullptr));
  // The negative height asks for character height rather than cell height: at 96 dpi, 825 * 96 /
  // 7200 gives 11 pixels.
  state_->font.reset(CreateFontW(-MulDiv(825, dpi, 7200), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                 DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                 ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Arial"));
  if (!state_->dc || !state_->font) throw std::runtime_error("cannot create the window's font");
  state_->fontSelected = SelectInto(state_->dc.get(), state_->font.get());
}

GdiTextRenderer::~GdiTextRenderer() = default;

TextSize GdiTextRenderer::Measure(const std::string& utf8) {
  const std::wstring text = Utf8ToWide(utf8);
  SIZE size{};
  TEXTMETRICW metrics{};
  GetTextMetricsW(state_->dc.get(), &metrics);
  // Empty text keeps width 0 but still reports the font's line height.
  if (!text.empty())
    GetTextExtentPoint32W(state_->dc.get(), text.c_str(), static_cast<int>(text.size()), &size);
  return {size.cx, metrics.tmHeight};
}

Coverage GdiTextRenderer::Rasterize(const std::string& utf8) {
  const std::wstring text = Utf8ToWide(utf8);
  const TextSize size = Measure(utf8);
  if (text.empty() || size.width <= 0 || size.height <= 0) return {};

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
  const size_t count = static_cast<size_t>(size.width) * static_cast<size_t>(size.height);
  auto* pixels = static_cast<const uint32_t*>(bits);
  std::fill(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + count, 0u);
  // Declared after bitmap, so it is destroyed first: a bitmap should leave the context before it
  // is deleted.
  const unique_select_object selected = SelectInto(state_->dc.get(), bitmap.get());
  SetBkMode(state_->dc.get(), TRANSPARENT);
  SetTextColor(state_->dc.get(), RGB(255, 255, 255));
  TextOutW(state_->dc.get(), 0, 0, text.c_str(), static_cast<int>(text.size()));
  // GDI may batch drawing calls; the flush completes them before the pixels are read directly.
  GdiFlush();

  // White on black: every channel holds the coverage; green is read.
  Coverage out{size.width, size.height, std::vector<uint8_t>(count)};
  // A pixel of 0x00808080 gives 0x80. Rows of 32-bit pixels have no padding, so i runs straight
  // through the bitmap.
  for (size_t i = 0; i < count; ++i) out.levels[i] = static_cast<uint8_t>(pixels[i] >> 8);
  return out;
}

}  // namespace bt
