#pragma once
// FrameWatchingClient: a form seen through a shell, for tests of what reaches the screen
// when. It forwards everything to the form and notes each frame the shell takes, with the
// number of pipeline runs so far and the picker's pixels as they stood then.

#include <vector>

#include "ui/form/form1.h"
#include "ui/toolkit/shell_client.h"

namespace bt {

class FrameWatchingClient : public ShellClient {
 public:
  explicit FrameWatchingClient(Form1& form) : form_(form) {}
  struct Taken {
    int pipelineRuns;
    std::vector<uint32_t> picker;
  };
  std::vector<Taken> taken;

  void AttachShell(ShellHook* shell) override { form_.AttachShell(shell); }
  std::string Caption() const override { return form_.Caption(); }
  bool Visible() const override { return form_.Visible(); }
  int32_t ClientWidth() const override { return form_.ClientWidth(); }
  int32_t ClientHeight() const override { return form_.ClientHeight(); }
  void MouseDown(int16_t b, int16_t s, int32_t x, int32_t y) override {
    form_.MouseDown(b, s, x, y);
  }
  void MouseUp(int16_t b, int16_t s, int32_t x, int32_t y) override { form_.MouseUp(b, s, x, y); }
  void MouseMove(int16_t b, int16_t s, int32_t x, int32_t y) override {
    form_.MouseMove(b, s, x, y);
  }
  void MouseWheel(int32_t n, int16_t s, int32_t x, int32_t y) override {
    form_.MouseWheel(n, s, x, y);
  }
  void KeyDown(Key k, int16_t s) override { form_.KeyDown(k, s); }
  bool TimerWanted() const override { return form_.TimerWanted(); }
  void Tick(uint64_t now) override { form_.Tick(now); }
  bool BlinkWanted() const override { return form_.BlinkWanted(); }
  void Blink() override { form_.Blink(); }
  void Paint() override { form_.Paint(); }
  const Canvas& Frame() override {
    const Canvas& f = form_.Frame();
    taken.push_back({form_.PipelineRuns(), PickerOf(f)});
    return f;
  }
  uint64_t FrameSerial() const override { return form_.FrameSerial(); }
  void Closed() override {}

  static std::vector<uint32_t> PickerOf(const Canvas& f) {
    std::vector<uint32_t> px;
    for (int32_t y = 8; y < 8 + 119; ++y)
      for (int32_t x = 78; x < 78 + 119; ++x) px.push_back(f.At(x, y));
    return px;
  }

 private:
  Form1& form_;
};

}  // namespace bt
