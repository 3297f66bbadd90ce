#pragma once
// The plug-in's window started as the program starts it: a recording fake host registered
// under the host's identifier, StartPlugin handing the window over, and the host showing it
// by name ("Show") while Pel_SendFormObject is in progress. Input goes through the window's
// shell interface, at client coordinates.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "automation/automation_error.h"
#include "automation/conversions.h"
#include "automation/create_object.h"
#include "host/startup.h"
#include "support/fake_host.h"
#include "support/fake_text_renderer.h"
#include "theme/settings_store.h"
#include "ui/form/form1.h"

namespace bt {

// A shared record of what the host, the settings store and the loader were asked, in order.
using EventLog = std::vector<std::string>;

class FakePictureLoader : public PictureLoader {
 public:
  explicit FakePictureLoader(EventLog& log) : log_(log) {}
  std::map<std::string, Picture> files;  // files that are pictures
  std::vector<std::string> otherFiles;   // files that exist but are no pictures
  Picture Load(const std::string& path) override {
    log_.push_back("load " + path);
    if (auto it = files.find(path); it != files.end()) return it->second;
    for (const std::string& f : otherFiles)
      if (f == path) throw AutomationError(kErrInvalidPicture);
    throw AutomationError(kErrFileNotFound);
  }

 private:
  EventLog& log_;
};

class LoggingSettings : public SettingsStore {
 public:
  explicit LoggingSettings(EventLog& log) : log_(log) {}
  std::optional<std::string> Find(const std::string& app, const std::string& section,
                                  const std::string& key) override {
    log_.push_back("setting " + key);
    return values.Find(app, section, key);
  }
  MemorySettingsStore values;

 private:
  EventLog& log_;
};

// A picture of one colour.
inline Picture Plain(int32_t w, int32_t h, uint32_t argb) {
  return Picture{w, h,
                 std::vector<uint32_t>(static_cast<size_t>(w) * static_cast<size_t>(h), argb)};
}

// The brush shape of most tests: a filled ellipse in a 40 x 30 brush.
inline BrushPlane EllipseAlpha(int32_t w, int32_t h) {
  return MakePlane(w, h, [w, h](int32_t x, int32_t y) {
    const double dx = (x - w / 2.0) / (w / 2.0), dy = (y - h / 2.0) / (h / 2.0);
    return static_cast<uint8_t>(dx * dx + dy * dy <= 1 ? 255 - (x % 7) : 0);
  });
}

class FormFixture {
 public:
  // Client-area points of the controls (their design positions in pixels).
  static constexpr int kPickerLeft = 80, kPickerTop = 10;  // Picture1's drawable area
  struct Point {
    int32_t x, y;
  };
  static Point ButtonCentre(int number) {
    static const std::map<int, Point> centres = {{1, {57, 177}}, {2, {381, 177}}, {3, {221, 177}},
                                                 {5, {31, 26}},  {6, {31, 67}},   {7, {31, 108}},
                                                 {8, {243, 26}}, {9, {243, 67}},  {10, {243, 108}}};
    return centres.at(number);
  }

  FormFixture() {
    host->onCall = [this](const std::string& member, std::span<const Variant> args) {
      log.push_back("host " + member);
      if (member == "Pel_SendFormObject" && showOnHandOver) Call(*ToObject(args[0]), "Show");
    };
  }

  // Starts the plug-in with the host's current brush; returns whether a window was handed over.
  bool Start() {
    return StartPlugin(store, [this] {
      form = std::make_shared<Form1>(store, text, loader, settings);
      return form;
    });
  }
  void StartWithBrush(int32_t w = 40, int32_t h = 30) {
    host->SetBrush(w, h, EllipseAlpha(w, h));
    ASSERT_TRUE(Start());
    ASSERT_TRUE(form && form->Loaded());
  }

  void Click(int number) {
    const Point p = ButtonCentre(number);
    form->MouseDown(kLeftButton, 0, p.x, p.y);
    form->MouseUp(kLeftButton, 0, p.x, p.y);
  }

  // The engine run directly on a copy of the store, with the window's current inputs.

  BrushPlane ExpectedAlpha() const {
    EngineState s;
    s.CenterX = form->State().CenterX;
    s.CenterY = form->State().CenterY;
    FixedEngineInputs in(form->VScroll2().Value(), form->VScroll1().Value(),
                         form->HProp1().Value());
    BrushPlane a = store.BrushA;
    DoTransparency(s, in, store.BrushWidth, store.BrushHeight, store.OrigA, a);
    return a;
  }

  EventLog log;
  std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
  ScopedClass cls{kHostProgId, [this] { return host; }};
  BrushStore store;
  FakeTextRenderer text;
  FakePictureLoader loader{log};
  LoggingSettings settings{log};
  std::shared_ptr<Form1> form;
  bool showOnHandOver = true;
};

}  // namespace bt
