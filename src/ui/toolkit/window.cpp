#include "ui/toolkit/window.h"

#include <algorithm>

#include "automation/automation_error.h"
#include "automation/conversions.h"

namespace bt {

namespace {

// The control collection as the window hands it out: "Count", "Item"(i) counted from 0, and
// Item as the default member (dispatch identifier 0), so that Controls(i) works on it too.
// It holds the controls themselves, so it stays valid whatever happens to the window.
class ControlCollection : public DispatchObject {
 public:
  explicit ControlCollection(std::vector<std::shared_ptr<Control>> controls)
      : controls_(std::move(controls)) {
    AddProperty("Count",
                [this](auto) { return Variant::Int32(static_cast<int32_t>(controls_.size())); });
    AddProperty("Item", [this](std::span<const Variant> args) { return Item(args); });
  }

  Variant Invoke(DispId id, InvokeKind kind, std::span<const Variant> args) override {
    if (id == kDefaultMember && kind != InvokeKind::PropertyPut) return Item(args);
    return DispatchObject::Invoke(id, kind, args);
  }

 private:
  static constexpr DispId kDefaultMember = 0;
  Variant Item(std::span<const Variant> args) const {
    if (args.size() != 1) throw AutomationError(kErrWrongArgCount);
    return ControlAt(controls_, ToInt32(args[0]));
  }

 public:
  static Variant ControlAt(const std::vector<std::shared_ptr<Control>>& controls, int32_t i) {
    if (i < 0 || static_cast<size_t>(i) >= controls.size()) throw AutomationError(kErrSubscript);
    return Variant::Object(controls[static_cast<size_t>(i)]);
  }

 private:
  std::vector<std::shared_ptr<Control>> controls_;
};

}  // namespace

PictureObject::PictureObject(Picture picture) : picture_(std::move(picture)) {
  AddProperty("Width", [this](auto) { return Variant::Int32(picture_.width); });
  AddProperty("Height", [this](auto) { return Variant::Int32(picture_.height); });
}

const Picture* PictureOf(const Variant& v) {
  const Variant value = v.Deref();
  const DispatchPtr* object = value.IfObject();
  if (!object || !*object) return nullptr;
  const auto* picture = dynamic_cast<const PictureObject*>(object->get());
  return picture ? &picture->Get() : nullptr;
}

Window::Window(std::string caption, int32_t clientWidth, int32_t clientHeight, TextRenderer& text)
    : caption_(std::move(caption)),
      clientWidth_(clientWidth),
      clientHeight_(clientHeight),
      text_(text),
      surface_(clientWidth, clientHeight, RgbFromColorRef(backColor_)),
      frame_(clientWidth, clientHeight) {
  RegisterMembers();
}

Window::~Window() {
  for (auto& c : controls_) c->owner_ = nullptr;
}

void Window::RegisterMembers() {
  DispId id = kWindowDispIdBase;
  AddProperty(
      "BackColor", [this](auto) { return Variant::Int32(backColor_); },
      [this](auto, const Variant& v) { SetBackColor(ToInt32(v)); }, id++);
  AddProperty(
      "Caption", [this](auto) { return Variant::Text(caption_); },
      [this](auto, const Variant& v) { SetCaption(ToText(v)); }, id++);
  AddProperty(
      "Controls",
      [this](std::span<const Variant> args) {
        if (args.empty()) return Variant::Object(std::make_shared<ControlCollection>(controls_));
        if (args.size() != 1) throw AutomationError(kErrWrongArgCount);
        return ControlCollection::ControlAt(controls_, ToInt32(args[0]));
      },
      nullptr, id++);
  AddProperty(
      "ScaleWidth", [this](auto) { return Variant::Single(static_cast<float>(clientWidth_)); },
      nullptr, id++);
  AddProperty(
      "ScaleHeight", [this](auto) { return Variant::Single(static_cast<float>(clientHeight_)); },
      nullptr, id++);
  AddProperty(
      "Visible", [this](auto) { return Variant::Bool(visible_); },
      [this](auto, const Variant& v) { ToBool(v) ? Show() : Hide(); }, id++);
  AddMethod(
      "PaintPicture",
      [this](std::span<const Variant> args) {
        if (args.size() != 3) throw AutomationError(kErrWrongArgCount);
        const Picture* picture = PictureOf(args[0]);
        if (!picture) throw AutomationError(kErrTypeMismatch);
        PaintPicture(*picture, ToInt32(args[1]), ToInt32(args[2]));
        return Variant();
      },
      id++);
  AddMethod(
      "Show",
      [this](auto) {
        Show();
        return Variant();
      },
      id++);
  AddMethod(
      "Hide",
      [this](auto) {
        Hide();
        return Variant();
      },
      id++);
  AddMethod(
      "Refresh",
      [this](auto) {
        Paint();
        PresentNow();
        return Variant();
      },
      id++);
}

void Window::AddControl(std::shared_ptr<Control> control) {
  if (!control || control->owner_) throw AutomationError(kErrInvalidCall);
  control->owner_ = this;
  controls_.push_back(std::move(control));
  Invalidate();
}

Control* Window::Find(std::string_view name) const {
  for (const auto& c : controls_) {
    if (SameName(c->Name(), name)) return c.get();
  }
  return nullptr;
}

void Window::SetBackColor(ColorRef c) {
  backColor_ = c;
  surface_.Fill(RgbFromColorRef(c));
  paintPending_ = true;
  Invalidate();
}

void Window::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  if (shell_) shell_->CaptionChanged();
}

void Window::Show() {
  const bool was = visible_;
  visible_ = true;
  paintPending_ = true;
  if (!focused_) MoveFocus(false);
  Invalidate();
  if (shell_ && !was) shell_->VisibilityChanged();
}

void Window::Hide() {
  const bool was = visible_;
  visible_ = false;
  Invalidate();
  if (shell_ && was) shell_->VisibilityChanged();
}

void Window::PresentNow() {
  if (shell_) shell_->PresentNow();
}

void Window::AttachShell(ShellHook* shell) {
  shell_ = shell;
  if (shell_ && busy_ > 0) shell_->BusyChanged(true);
}

Window::BusyScope::BusyScope(Window& window) : window_(window) {
  window_.PresentNow();
  if (window_.busy_++ == 0 && window_.shell_) window_.shell_->BusyChanged(true);
}

Window::BusyScope::~BusyScope() {
  if (--window_.busy_ == 0 && window_.shell_) window_.shell_->BusyChanged(false);
}

void Window::PaintPicture(const Picture& picture, int32_t x, int32_t y) {
  surface_.DrawPicture(picture, x, y);
  Invalidate();
}

void Window::SetFocus(Control* control) {
  if (control == focused_) return;
  Control* old = focused_;
  focused_ = control;
  if (old) old->OnFocusChanged();
  if (control) control->OnFocusChanged();
  Invalidate();
}

Control* Window::HitTest(int32_t x, int32_t y) const {
  for (bool windowless : {false, true}) {
    for (const auto& c : controls_) {
      if (c->Visible() && c->Windowless() == windowless && c->Bounds().Contains(x, y))
        return c.get();
    }
  }
  return nullptr;
}

void Window::MoveFocus(bool backwards) {
  std::vector<Control*> order;
  for (const auto& c : controls_) {
    if (c->Visible() && c->CanFocus() && c->TabIndex() >= 0) order.push_back(c.get());
  }
  if (order.empty()) return;
  std::stable_sort(order.begin(), order.end(),
                   [](Control* a, Control* b) { return a->TabIndex() < b->TabIndex(); });
  const auto at = std::find(order.begin(), order.end(), focused_);
  size_t next;
  if (at == order.end()) {
    next = backwards ? order.size() - 1 : 0;
  } else {
    const size_t i = static_cast<size_t>(at - order.begin());
    next = backwards ? (i + order.size() - 1) % order.size() : (i + 1) % order.size();
  }
  SetFocus(order[next]);
}

void Window::MouseDown(int16_t button, int16_t shift, int32_t x, int32_t y) {
  if (heldButtons_ == 0) capture_ = HitTest(x, y);
  heldButtons_ = static_cast<int16_t>(heldButtons_ | button);
  if (!capture_) return;
  if (capture_->CanFocus()) SetFocus(capture_);
  const Rect& b = capture_->Bounds();
  capture_->OnMouseDown(button, shift, x - b.x, y - b.y);
}

void Window::MouseUp(int16_t button, int16_t shift, int32_t x, int32_t y) {
  Control* target = capture_;
  heldButtons_ = static_cast<int16_t>(heldButtons_ & ~button);
  if (heldButtons_ == 0) capture_ = nullptr;
  if (!target) return;
  const Rect& b = target->Bounds();
  target->OnMouseUp(button, shift, x - b.x, y - b.y);
}

void Window::MouseMove(int16_t buttons, int16_t shift, int32_t x, int32_t y) {
  Control* target = heldButtons_ != 0 ? capture_ : HitTest(x, y);
  if (!target) return;
  const Rect& b = target->Bounds();
  target->OnMouseMove(buttons, shift, x - b.x, y - b.y);
}

void Window::MouseWheel(int32_t notches, int16_t shift, int32_t x, int32_t y) {
  if (Control* target = HitTest(x, y)) target->OnMouseWheel(notches, shift);
}

void Window::KeyDown(Key key, int16_t shift) {
  if (key == Key::kTab) {
    MoveFocus((shift & kShiftKey) != 0);
    return;
  }
  if (focused_) focused_->OnKeyDown(key, shift);
}

bool Window::TimerWanted() const {
  return std::any_of(controls_.begin(), controls_.end(),
                     [](const auto& c) { return c->Visible() && c->WantsTimer(); });
}

void Window::Tick(uint64_t nowMs) {
  for (size_t i = 0; i < controls_.size(); ++i) {
    Control& c = *controls_[i];
    if (c.Visible() && c.WantsTimer()) c.OnTick(nowMs);
  }
}

bool Window::BlinkWanted() const {
  return std::any_of(controls_.begin(), controls_.end(),
                     [](const auto& c) { return c->Visible() && c->WantsBlink(); });
}

void Window::Blink() {
  for (size_t i = 0; i < controls_.size(); ++i) {
    Control& c = *controls_[i];
    if (c.Visible() && c.WantsBlink()) c.OnBlink();
  }
}

void Window::Paint() {
  paintPending_ = false;
  surface_.Fill(RgbFromColorRef(backColor_));
  OnPaint();
  for (size_t i = 0; i < controls_.size(); ++i) controls_[i]->OnWindowPaint();
  Invalidate();
}

const Canvas& Window::Frame() {
  if (paintPending_) Paint();
  if (composedSerial_ == serial_) return frame_;
  frame_ = surface_;
  for (bool windowless : {true, false}) {
    for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
      Control& c = **it;
      if (c.Visible() && c.Windowless() == windowless) c.Render(frame_, text_);
    }
  }
  composedSerial_ = serial_;
  return frame_;
}

}  // namespace bt
