#include "engine/host/window/window_scenario.h"

#include <cmath>

#include "engine/core/time.h"
#include "engine/host/scenario_player.h"
#include "engine/host/window/window_host.h"

namespace engine {
namespace {

class WindowHand final : public ScenarioHand {
public:
  explicit WindowHand(WindowHost& window) : window_(window) {}

  void PointerDown(Vec2 point) override { Button(point, true); }
  void PointerUp(Vec2 point) override { Button(point, false); }
  void TypeText(const std::string& utf8) override { window_.PushText(utf8); }
  void Back() override { window_.PushKey("Escape"); }
  void SetPaused(bool paused) override { window_.PushFocus(!paused); }
  bool Screenshot(const std::string& path, std::string* error) override {
    return window_.SaveScreenshot(path, error);
  }
  void Quit() override {
    quit_ = true;
    window_.RequestQuit();
  }
  bool quitting() const { return quit_; }

private:
  void Button(Vec2 canvas, bool down) {
    const Vec2 p = window_.CanvasToWindow(canvas);
    const int x = static_cast<int>(std::lround(p.x)), y = static_cast<int>(std::lround(p.y));
    window_.PushMouseMotion(x, y, !down);
    window_.PushMouseButton(x, y, down);
  }
  WindowHost& window_;
  bool quit_ = false;
};

}  // namespace

int RunScenarioInWindow(WindowHost& window, World& world, const Scenario& scenario) {
  WindowHand hand(window);
  ScenarioPlayer player(world, hand);
  std::size_t next = 0;
  const auto& events = scenario.events;
  window.SetEventSource([&] {
    while (next < events.size() && events[next].time_ns <= Time::timeNs() && !hand.quitting()) player.Deliver(events[next++]);
    if (next >= events.size()) window.RequestQuit();
  });
  const int status = window.Run(world);
  window.SetEventSource({});
  return status != 0 ? status : player.failed() ? 1 : 0;
}

}  // namespace engine
