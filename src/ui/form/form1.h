#pragma once
// Form1: the plug-in's window, "Brush transparency". It carries the controls that set the
// engine's inputs (two level bars with three presets each, the centre-point picker, the
// Softness slider), the preview, and the three commands that exchange the brush with the
// host; it holds the engine state and feeds the engine its inputs.
//
//   std::shared_ptr<Form1> form;
//   bool shown = false;
//   StartPlugin(store, [&] {  // the host calls "Show" on the window it is handed
//     form = std::make_shared<Form1>(store, text, loader, settings);
//     form->onShow = [&] { shown = true; };
//     return form;
//   });
//   if (shown) RunShell(*form);  // the platform's shell
//
// Every input change runs the pipeline and then the preview, synchronously, before its
// handler returns; nothing is coalesced. A preset only assigns its bar's value and the bar's
// own Change (nested inside the Click) recomputes, so a preset equal to the bar's value runs
// nothing. Errors propagate to the caller (the shell, then the program's entry point),
// except in the two guarded places: the wallpaper load and the tiling, which end quietly.
//
// Automation interface, by dispatch identifier (from 0x60030000, ahead of the window's own
// members at kWindowDispIdBase and up): "EdgeLevel", "CenterLevel" (read/write integers),
// "DoTransparency", "DoFinalMap", "DoRespect", "BlurMap", "DoTransparencyMap", "DrawThumb",
// "PrefsCallback"(target), "Draw_Pattern"(target), "GenerateGrad_H", "GenerateGrad_V". The
// host shows the window through the window's own "Show" (or "Visible" = True), which loads
// it first.
//
// Must be owned by a shared_ptr: it hands itself to the theme and the tiling as an object.

#include <functional>
#include <memory>

#include "automation/automation_error.h"
#include "engine/engine.h"
#include "formats/picture_loader.h"
#include "host/brush_store.h"
#include "theme/settings_store.h"
#include "ui/toolkit/hprop.h"
#include "ui/toolkit/image_control.h"
#include "ui/toolkit/kv_button.h"
#include "ui/toolkit/label.h"
#include "ui/toolkit/line_control.h"
#include "ui/toolkit/picture_box.h"
#include "ui/toolkit/units.h"
#include "ui/toolkit/vscroll_bar.h"
#include "ui/toolkit/window.h"

namespace bt {

class Form1 : public Window, public EngineInputs, public std::enable_shared_from_this<Form1> {
 public:
  Form1(BrushStore& store, TextRenderer& text, PictureLoader& loader, SettingsStore& settings,
        Units units = {});

  // The public operations of the window's interface.
  void DoTransparency();
  void DoFinalMap();
  void DoRespect();
  void BlurMap();
  void DoTransparencyMap();
  void DrawThumb();
  void PrefsCallback(const Variant& target);
  void Draw_Pattern(const Variant& target);
  void GenerateGrad_H();
  void GenerateGrad_V();

  // Loads the window if it is not loaded yet (the load sequence runs once), shows it and
  // tells the program (onShow) so that its shell opens it.
  void Show() override;
  void Load();
  bool Loaded() const { return loaded_; }
  std::function<void()> onShow;
  // The host calls Show, so an error of the load would go back to the host, which may ignore
  // it and leave the plug-in running without a window. Instead it comes here, naming "Show":
  // the program reports it with the platform's error report and ends, before the host hears
  // of it. Without a handler it goes back to the caller.
  std::function<void(const AutomationError& error)> onLoadFailed;

  // EngineInputs: VScroll2, VScroll1, and HProp1 read late-bound by its value identifier.
  int32_t EdgeBarValue() override;
  int32_t CenterBarValue() override;
  int32_t SoftnessRadius() override;

  const EngineState& State() const { return state_; }
  // At most this many engine threads (0: the default count), for benchmarks and tests.
  void SetEngineThreads(int32_t threads) { state_.threads = threads; }
  // How often the pipeline and the preview ran, for tests that count recomputes.
  int PipelineRuns() const { return pipelineRuns_; }
  int PreviewRuns() const { return previewRuns_; }

  HProp& HProp1() { return *hprop1_; }
  VScrollBar& VScroll1() { return *vscroll1_; }
  VScrollBar& VScroll2() { return *vscroll2_; }
  PictureBox& Picture1() { return *picture1_; }
  PictureBox& Picture8() { return *picture8_; }
  ImageControl& Image1() { return *image1_; }
  KvButton& Button(int number);  // kv_button1 .. kv_button10

 protected:
  void OnPaint() override;  // Form_Paint

 private:
  void CreateControls(const Units& u);
  void BindEvents();
  void RegisterMembers();

  void Form_Load();
  void LoadWallpaper();
  void Recompute();  // the handlers of the bars and the slider
  void Picture1_MouseMove(int16_t button, int16_t shift, float x, float y);
  void Picture1_Paint();
  void kv_button3_Click();

  BrushStore& store_;
  PictureLoader& loader_;
  SettingsStore& settings_;
  EngineState state_;
  bool loaded_ = false;
  int pipelineRuns_ = 0;
  int previewRuns_ = 0;

  std::shared_ptr<class HProp> hprop1_;
  std::shared_ptr<VScrollBar> vscroll2_, vscroll1_;
  std::shared_ptr<PictureBox> picture8_, picture1_;
  std::shared_ptr<KvButton> buttons_[10];
  std::shared_ptr<Label> label1_;
  std::shared_ptr<ImageControl> image1_;
};

}  // namespace bt
