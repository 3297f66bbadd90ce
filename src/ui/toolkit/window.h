#pragma once
// Window: the toolkit-free model of one top-level window, the base of the plug-in's form.
//
// It owns its controls (in the order of its control collection), a non-persistent surface
// (cleared to BackColor at the start of every paint cycle, then painted by OnPaint), and the
// composed frame that a shell shows. It routes input as a platform would:
//  - z-order: windowed controls lie above windowless ones; within each layer the first
//    control of the collection is the topmost (it is drawn last and hit first);
//  - a press captures the mouse for the control under the pointer until every button is
//    up: that control gets every move and the release, in its own coordinates, even far
//    outside it; moves with no button held go to the control under the pointer;
//  - a click on a focusable control focuses it; Tab and Shift+Tab cycle the focus by
//    TabIndex among visible focusable controls; other keys go to the focused control;
//  - the wheel goes to the control under the pointer; Tick goes to controls that want it,
//    and so does Blink (the focused scroll bar's blinking thumb).
// Frame() composes: the surface of the last paint cycle (BackColor where nothing was
// painted), windowless controls, then windowed controls. FrameSerial() moves on whenever
// anything visible changed.
//
// Automation members, by name: "BackColor" (get/put, ColorRef), "Caption", "Controls"
// (without an argument a collection with "Count", "Item"(i) and Item as its default member;
// with an index the control at that index, counted from 0; out of range is error 9),
// "ScaleWidth", "ScaleHeight" (client size in pixels, Single), "Visible" (Boolean),
// "PaintPicture"(picture, x, y) (onto the surface, at the picture's own size), "Show", "Hide"
// and "Refresh" (runs a paint cycle now and puts the frame on screen). These carry fixed dispatch
// identifiers of their own (kWindowDispIdBase and up), so a derived window's own members, added
// with the default numbering, are numbered from the first identifier of its interface.
//
//   class Form1 : public Window {
//    public:
//     Form1(TextRenderer& t) : Window("Brush transparency", 440, 189, t) { ... AddControl(...); }
//     void OnPaint() override { /* tile the wallpaper with PaintPicture */ }
//   };

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "automation/dispatch.h"
#include "engine/picture.h"
#include "ui/toolkit/canvas.h"
#include "ui/toolkit/control.h"
#include "ui/toolkit/shell_client.h"
#include "ui/toolkit/text_renderer.h"

namespace bt {

inline constexpr DispId kWindowDispIdBase = 0x68010000;

// A picture passed as an automation object (the value of an image's "Picture", the first
// argument of "PaintPicture").
class PictureObject : public DispatchObject {
 public:
  explicit PictureObject(Picture picture);
  const Picture& Get() const { return picture_; }

 private:
  Picture picture_;
};

// The picture a Variant holds (by value or by reference), or nullptr when it holds no
// PictureObject.
const Picture* PictureOf(const Variant& v);

class Window : public DispatchObject, public ShellClient {
 public:
  Window(std::string caption, int32_t clientWidth, int32_t clientHeight, TextRenderer& text);
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Controls, in the order of the control collection.
  void AddControl(std::shared_ptr<Control> control);
  const std::vector<std::shared_ptr<Control>>& Controls() const { return controls_; }
  Control* Find(std::string_view name) const;  // nullptr when there is none of that name

  ColorRef BackColor() const { return backColor_; }
  void SetBackColor(ColorRef c);  // clears the surface; a paint cycle follows before the next frame
  void SetCaption(std::string caption);  // the shell's title bar follows
  // Visible; the focus goes to the first control in tab order if none has it. A window that
  // must load before it first shows overrides Show and calls this one. The shell shows or
  // hides its platform window with it.
  virtual void Show();
  void Hide();

  // Paints a picture onto the surface at its own size, top-left at (x, y).
  void PaintPicture(const Picture& picture, int32_t x, int32_t y);
  const Canvas& Surface() const { return surface_; }

  Control* FocusedControl() const { return focused_; }
  void SetFocus(Control* control);  // nullptr clears the focus

  // Moves the frame serial on (controls call it through Control::Invalidate).
  void Invalidate() { ++serial_; }
  // Puts the frame on screen at once when a shell shows the window (a picture box's Refresh).
  void PresentNow();

  // For work that takes no input while it runs, such as a call to the host: the frame as it
  // stands goes on screen first (a button drawn released), then the wait cursor shows until
  // the scope ends, however it ends.
  class BusyScope {
   public:
    explicit BusyScope(Window& window);
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

   private:
    Window& window_;
  };
  bool Busy() const { return busy_ > 0; }

  // ShellClient
  void AttachShell(ShellHook* shell) override;
  std::string Caption() const override { return caption_; }
  bool Visible() const override { return visible_; }
  int32_t ClientWidth() const override { return clientWidth_; }
  int32_t ClientHeight() const override { return clientHeight_; }
  void MouseDown(int16_t button, int16_t shift, int32_t x, int32_t y) override;
  void MouseUp(int16_t button, int16_t shift, int32_t x, int32_t y) override;
  void MouseMove(int16_t buttons, int16_t shift, int32_t x, int32_t y) override;
  void MouseWheel(int32_t notches, int16_t shift, int32_t x, int32_t y) override;
  void KeyDown(Key key, int16_t shift) override;
  bool TimerWanted() const override;
  void Tick(uint64_t nowMs) override;
  bool BlinkWanted() const override;
  void Blink() override;
  // One paint cycle: the surface is cleared to BackColor, OnPaint runs, controls repaint.
  void Paint() override;
  const Canvas& Frame() override;  // runs a pending paint cycle first
  uint64_t FrameSerial() const override { return serial_; }
  void Closed() override {}

 protected:
  // The window's paint event; draws on the surface (PaintPicture).
  virtual void OnPaint() {}
  TextRenderer& Text() { return text_; }

 private:
  Control* HitTest(int32_t x, int32_t y) const;
  void MoveFocus(bool backwards);
  void RegisterMembers();

  std::string caption_;
  int32_t clientWidth_;
  int32_t clientHeight_;
  TextRenderer& text_;
  ShellHook* shell_ = nullptr;
  ColorRef backColor_ = 0x808080;
  bool visible_ = false;
  std::vector<std::shared_ptr<Control>> controls_;
  Canvas surface_;
  Canvas frame_;
  uint64_t serial_ = 1;
  uint64_t composedSerial_ = 0;
  bool paintPending_ = true;
  int16_t heldButtons_ = 0;
  Control* capture_ = nullptr;
  Control* focused_ = nullptr;
  int busy_ = 0;  // busy scopes open, nested ones included
};

}  // namespace bt
