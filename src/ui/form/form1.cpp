#include "ui/form/form1.h"

#include "automation/automation_error.h"
#include "automation/control_kinds.h"
#include "automation/conversions.h"
#include "host/startup.h"
#include "host/write_back.h"
#include "theme/prefs_callback.h"
#include "ui/form/picker.h"
#include "ui/form/pictures.h"
#include "ui/form/preview.h"
#include "ui/form/wallpaper.h"

namespace bt {

namespace {

// Design geometry in twips.
struct Twips {
  int32_t left, top, width, height;
};
Rect ToPixels(const Units& u, Twips t) {
  return Rect{u.Px(t.left), u.Px(t.top), u.Px(t.width), u.Px(t.height)};
}

void NoArguments(std::span<const Variant> args) {
  if (!args.empty()) throw AutomationError(kErrWrongArgCount);
}
const Variant& OneArgument(std::span<const Variant> args) {
  if (args.size() != 1) throw AutomationError(kErrWrongArgCount);
  return args[0];
}

}  // namespace

Form1::Form1(BrushStore& store, TextRenderer& text, PictureLoader& loader, SettingsStore& settings,
             Units units)
    : Window("Brush transparency", units.Px(6600), units.Px(2835), text),
      store_(store),
      loader_(loader),
      settings_(settings) {
  SetBackColor(0x808080);
  RegisterMembers();
  CreateControls(units);
  BindEvents();
}

void Form1::CreateControls(const Units& u) {
  hprop1_ = std::make_shared<HProp>("HProp1", ToPixels(u, {1170, 2040, 1785, 285}));
  Put(*hprop1_, "Max", Variant::Text("8"));  // the design stores the maximum as text
  hprop1_->SetBackColor(0x9E958F);
  hprop1_->SetForeColor(0xE0E0E0);
  hprop1_->SetTabIndex(11);

  auto bar = [&](const char* name, int32_t left, int32_t value, int32_t tab) {
    auto b = std::make_shared<VScrollBar>(name, ToPixels(u, {left, 120, 285, 1815}));
    b->SetRange(0, 255);
    b->SetValue(value);  // before the events are bound: design values raise nothing
    b->SetSmallChange(1);
    b->SetLargeChange(1);
    b->SetTabIndex(tab);
    return b;
  };
  vscroll2_ = bar("VScroll2", 3000, 255, 10);
  vscroll1_ = bar("VScroll1", 840, 0, 9);

  auto button = [&](int number, Twips t, int32_t tab, std::string caption = "") {
    auto b = std::make_shared<KvButton>("kv_button" + std::to_string(number), ToPixels(u, t),
                                        std::move(caption));
    b->SetTabIndex(tab);
    buttons_[number - 1] = b;
    return b;
  };
  auto preset = [&](int number, int32_t left, int32_t top, int32_t tab, PresetFace face) {
    auto b = button(number, {left, top, 645, 555}, tab);
    b->SetPicture(PresetPicture(face));
    return b;
  };

  picture8_ = std::make_shared<PictureBox>("Picture8", ToPixels(u, {4140, 120, 2295, 1755}));
  picture8_->SetBackColor(0x000000);
  picture8_->SetTabIndex(1);
  picture1_ = std::make_shared<PictureBox>("Picture1", ToPixels(u, {1170, 120, 1785, 1785}));
  picture1_->SetPicture(SpherePicture());
  picture1_->SetTabIndex(0);

  label1_ = std::make_shared<Label>("Label1", ToPixels(u, {90, 2070, 1005, 225}), "Softness",
                                    Alignment::kRight);
  label1_->SetTabIndex(12);

  image1_ = std::make_shared<ImageControl>("Image1", ToPixels(u, {1410, 3570, 1170, 840}));
  image1_->SetVisible(false);

  // The order of the control collection, which the theme walks.
  AddControl(hprop1_);
  AddControl(vscroll2_);
  AddControl(vscroll1_);
  AddControl(preset(5, 150, 120, 3, PresetFace::kOpaque));
  AddControl(picture8_);
  AddControl(picture1_);
  AddControl(button(3, {2490, 2520, 1665, 285}, 2, "Get current brush"));
  AddControl(preset(6, 150, 735, 4, PresetFace::kHalfCentre));
  AddControl(preset(7, 150, 1350, 5, PresetFace::kClearCentre));
  AddControl(preset(8, 3330, 120, 6, PresetFace::kOpaque));
  AddControl(preset(9, 3330, 735, 7, PresetFace::kHalfRim));
  AddControl(preset(10, 3330, 1350, 8, PresetFace::kClearRim));
  AddControl(button(1, {30, 2520, 1665, 285}, 13, "Apply to brush"));
  AddControl(button(2, {4890, 2520, 1665, 285}, 14, "Restore brush"));
  AddControl(label1_);
  // Two etched separators, each a dark line with a light one two pixels below; all four run
  // past the right edge and are cut there.
  AddControl(
      std::make_shared<LineControl>("Line4", u.Px(0), u.Px(30), u.Px(9030), u.Px(30), 0xC0C0C0));
  AddControl(
      std::make_shared<LineControl>("Line3", u.Px(0), u.Px(0), u.Px(9030), u.Px(0), 0x404040));
  AddControl(std::make_shared<LineControl>("Line2", u.Px(0), u.Px(2430), u.Px(9030), u.Px(2430),
                                           0x404040));
  AddControl(std::make_shared<LineControl>("Line1", u.Px(-30), u.Px(2460), u.Px(9000), u.Px(2460),
                                           0xC0C0C0));
  AddControl(image1_);
}

void Form1::BindEvents() {
  hprop1_->onChange = [this] { Recompute(); };
  hprop1_->onScroll = [this] { Recompute(); };
  vscroll1_->onChange = [this] { Recompute(); };
  vscroll1_->onScroll = [this] { Recompute(); };
  vscroll2_->onChange = [this] { Recompute(); };
  vscroll2_->onScroll = [this] { Recompute(); };

  // Presets only assign; the bar's own Change recomputes when the value really changes.
  Button(5).onClick = [this] { vscroll1_->SetValue(0); };
  Button(6).onClick = [this] { vscroll1_->SetValue(128); };
  Button(7).onClick = [this] { vscroll1_->SetValue(255); };
  Button(8).onClick = [this] { vscroll2_->SetValue(0); };
  Button(9).onClick = [this] { vscroll2_->SetValue(128); };
  Button(10).onClick = [this] { vscroll2_->SetValue(255); };

  // The three commands call the host, which may take long: the wait cursor shows meanwhile.
  Button(1).onClick = [this] {
    const BusyScope busy(*this);
    ApplyToBrush(store_);
  };
  Button(2).onClick = [this] {
    const BusyScope busy(*this);
    RestoreBrush(store_);
  };
  Button(3).onClick = [this] {
    const BusyScope busy(*this);
    kv_button3_Click();
  };

  picture1_->onMouseMove = [this](int16_t buttons, int16_t shift, float x, float y) {
    Picture1_MouseMove(buttons, shift, x, y);
  };
  picture1_->onPaint = [this] { Picture1_Paint(); };
}

void Form1::RegisterMembers() {
  AddProperty(
      "EdgeLevel", [this](auto) { return Variant::Int32(state_.EdgeLevel); },
      [this](auto, const Variant& v) { state_.EdgeLevel = ToInt32(v); });
  AddProperty(
      "CenterLevel", [this](auto) { return Variant::Int32(state_.CenterLevel); },
      [this](auto, const Variant& v) { state_.CenterLevel = ToInt32(v); });
  auto op = [this](const char* name, void (Form1::*f)()) {
    AddMethod(name, [this, f](std::span<const Variant> args) {
      NoArguments(args);
      (this->*f)();
      return Variant();
    });
  };
  auto opOn = [this](const char* name, void (Form1::*f)(const Variant&)) {
    AddMethod(name, [this, f](std::span<const Variant> args) {
      (this->*f)(OneArgument(args));
      return Variant();
    });
  };
  op("DoTransparency", &Form1::DoTransparency);
  op("DoFinalMap", &Form1::DoFinalMap);
  op("DoRespect", &Form1::DoRespect);
  op("BlurMap", &Form1::BlurMap);
  op("DoTransparencyMap", &Form1::DoTransparencyMap);
  op("DrawThumb", &Form1::DrawThumb);
  opOn("PrefsCallback", &Form1::PrefsCallback);
  opOn("Draw_Pattern", &Form1::Draw_Pattern);
  op("GenerateGrad_H", &Form1::GenerateGrad_H);
  op("GenerateGrad_V", &Form1::GenerateGrad_V);
}

KvButton& Form1::Button(int number) {
  if (number < 1 || number > 10) throw AutomationError(kErrSubscript);
  return *buttons_[number - 1];
}

// --- load and show ---------------------------------------------------------------------

void Form1::Show() {
  try {
    Load();
  } catch (AutomationError& e) {
    if (!onLoadFailed) throw;
    if (e.Member().empty()) e.SetMember("Show");
    onLoadFailed(e);
    throw;  // a handler that returned
  }
  Window::Show();
  if (onShow) onShow();
}

void Form1::Load() {
  if (loaded_) return;
  loaded_ = true;
  Form_Load();
}

void Form1::Form_Load() {
  PrefsCallback(Variant::Object(shared_from_this()));
  LoadWallpaper();
  state_.CenterX = 0.5f;
  state_.CenterY = 0.5f;
  state_.ProfileH.fill(0);
  state_.ProfileV.fill(0);
  Picture1_Paint();
  DoTransparency();
  DrawThumb();
}

void Form1::LoadWallpaper() {
  try {
    if (!store_.Host) throw AutomationError(kErrObjectNotSet);
    const std::string path = ToText(Get(*store_.Host, "Pel_WallpaperFilename"));
    image1_->SetPicture(loader_.Load(path));
  } catch (const AutomationError&) {
    // No wallpaper: the window shows its background colour, and says nothing.
  }
}

void Form1::OnPaint() {
  Draw_Pattern(Variant::Object(shared_from_this()));
}

// --- events ----------------------------------------------------------------------------

void Form1::Recompute() {
  DoTransparency();
  DrawThumb();
}

void Form1::kv_button3_Click() {
  FetchBrush(store_);
  DoTransparency();
  DrawThumb();
}

void Form1::Picture1_MouseMove(int16_t button, int16_t /*shift*/, float x, float y) {
  if (button == 0) return;
  const float sw = picture1_->ScaleWidth();
  const float sh = picture1_->ScaleHeight();
  x = ClampToPicker(x, sw);
  y = ClampToPicker(y, sh);
  state_.CenterX = PickerFraction(x, sw);
  state_.CenterY = PickerFraction(y, sh);
  // The marker shows before the recompute, so it follows the pointer even while that lags.
  Picture1_Paint();
  picture1_->Refresh();
  DoTransparency();
  DrawThumb();
}

void Form1::Picture1_Paint() {
  const MarkerSquare m = MarkerCorners(picture1_->ScaleWidth(), picture1_->ScaleHeight(),
                                       state_.CenterX, state_.CenterY);
  picture1_->Cls();
  picture1_->Box(m.left, m.top, m.right, m.bottom, kMarkerColor);
}

// --- engine inputs -----------------------------------------------------------------------

int32_t Form1::EdgeBarValue() {
  return vscroll2_->Value();
}
int32_t Form1::CenterBarValue() {
  return vscroll1_->Value();
}
int32_t Form1::SoftnessRadius() {
  return ToInt32(hprop1_->Invoke(kinds::kHPropValueDispId, InvokeKind::PropertyGet, {}));
}

// --- public operations -----------------------------------------------------------------

void Form1::DoTransparency() {
  ++pipelineRuns_;
  ::bt::DoTransparency(state_, *this, store_.BrushWidth, store_.BrushHeight, store_.OrigA,
                       store_.BrushA, store_.generation);
}

void Form1::DoFinalMap() {
  ::bt::DoFinalMap(state_, store_.BrushWidth, store_.BrushHeight, store_.BrushA);
}
void Form1::DoRespect() {
  ::bt::DoRespect(state_, store_.BrushWidth, store_.BrushHeight, store_.OrigA, store_.BrushA);
}
void Form1::BlurMap() {
  ::bt::BlurMap(state_, *this, store_.BrushWidth, store_.BrushHeight, store_.BrushA);
}
void Form1::DoTransparencyMap() {
  ::bt::DoTransparencyMap(state_, store_.BrushWidth, store_.BrushHeight, store_.OrigA,
                          store_.generation);
}
void Form1::GenerateGrad_H() {
  ::bt::GenerateGrad_H(state_, *this);
}
void Form1::GenerateGrad_V() {
  ::bt::GenerateGrad_V(state_, *this);
}

void Form1::DrawThumb() {
  ++previewRuns_;
  RenderPreview(picture8_->Backing(), picture8_->ScaleWidth(), picture8_->ScaleHeight(), store_);
  picture8_->Refresh();
}

void Form1::PrefsCallback(const Variant& target) {
  ::bt::PrefsCallback(target, settings_);
}

void Form1::Draw_Pattern(const Variant& target) {
  Variant picture;
  if (image1_->HasPicture()) picture = Get(*image1_, "Picture");
  const Rect& r = image1_->Bounds();
  ::bt::Draw_Pattern(target, picture, static_cast<float>(r.width), static_cast<float>(r.height));
}

}  // namespace bt
