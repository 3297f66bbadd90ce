#pragma once
// Control: one child of a Window, with its design properties, its look and its input.
//
// Geometry is in pixels of the parent window's client area. A control draws itself at its
// Bounds() into the window's frame (Render) and gets input in its own pixel coordinates
// (origin at its top-left corner; while a button is held the coordinates may lie outside
// it, even be negative). Windowless controls (labels, lines, images) are drawn on the
// window's surface layer, under every windowed control.
//
// Each control is also an automation object. The members common to a control kind are
// registered by the base: "Name", "Visible" and, for controls with a rectangle,
// "Left", "Top", "Width", "Height" (pixels, read as Single, written rounded to the nearest
// pixel). A member that a kind does not have is simply absent (error 438 when asked for).
//
// Anything that changes the look calls Invalidate(), which moves the owning window's frame
// serial on, so the shell shows a new frame.

#include <cstdint>
#include <string>
#include <utility>

#include "automation/dispatch.h"
#include "ui/toolkit/canvas.h"
#include "ui/toolkit/shell_client.h"
#include "ui/toolkit/text_renderer.h"

namespace bt {

class Window;

struct ControlTraits {
  bool windowless = false;
  bool canFocus = false;
  bool hasRectMembers = true;  // "Left", "Top", "Width", "Height"
};

class Control : public DispatchObject {
 public:
  Control(std::string name, Rect bounds, ControlTraits traits);
  ~Control() override;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const std::string& Name() const { return name_; }
  const Rect& Bounds() const { return bounds_; }
  void SetBounds(const Rect& r);
  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  int32_t TabIndex() const { return tabIndex_; }  // -1: not in the tab order
  void SetTabIndex(int32_t i) { tabIndex_ = i; }
  bool CanFocus() const { return traits_.canFocus; }
  bool Windowless() const { return traits_.windowless; }
  bool Focused() const;
  Window* Owner() const { return owner_; }

  // Draws the control at Bounds() into the window's frame.
  virtual void Render(Canvas& frame, TextRenderer& text) = 0;

  // Input, in control-local pixels. button: the one button that went down or up;
  // buttons: every button held during a move.
  virtual void OnMouseDown(int16_t button, int16_t shift, int32_t x, int32_t y);
  virtual void OnMouseUp(int16_t button, int16_t shift, int32_t x, int32_t y);
  virtual void OnMouseMove(int16_t buttons, int16_t shift, int32_t x, int32_t y);
  virtual void OnMouseWheel(int32_t notches, int16_t shift);  // > 0: away from the user
  virtual void OnKeyDown(Key key, int16_t shift);
  virtual void OnFocusChanged();  // after the control gained or lost the focus
  virtual bool WantsTimer() const { return false; }
  virtual void OnTick(uint64_t nowMs);
  // A focus cue that blinks at the platform's caret blink rate: OnBlink turns it over once
  // per blink interval while WantsBlink().
  virtual bool WantsBlink() const { return false; }
  virtual void OnBlink();
  // The window's paint cycle runs (the platform repaints): persistent controls show what
  // they hold, non-persistent ones raise their paint event.
  virtual void OnWindowPaint();

  // Something visible changed: the owner's frame serial moves on.
  void Invalidate();

 protected:
  // The size changed (SetBounds, "Width", "Height").
  virtual void OnResized() {}
  // Colour properties take a 32-bit integer ColorRef; an empty value is 0 (black).
  void AddColorProperty(const std::string& name, ColorRef& field);
  // Stores a new value of something the look depends on, and invalidates.
  template <typename T, typename V>
  void SetAndInvalidate(T& field, V&& value) {
    field = std::forward<V>(value);
    Invalidate();
  }

 private:
  friend class Window;
  std::string name_;
  Rect bounds_;
  ControlTraits traits_;
  bool visible_ = true;
  int32_t tabIndex_ = -1;
  Window* owner_ = nullptr;
};

}  // namespace bt
