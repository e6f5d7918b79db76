/*
 * Plays a scenario by turning its events into queued SDL input for a live window. The window's run
 * loop calls an event source, which passes due events to the player; the player acts through a
 * WindowHand, whose methods push events or call the window. Waiting on web requests and mail is
 * switched off before the run.
 */
#include "engine/host/window/window_scenario.h"

#include <cmath>
#include <cstdint>
#include <set>

#include "engine/core/time.h"
#include "engine/host/scenario_player.h"
#include "engine/host/window/window_host.h"
#include "engine/mail/mail_client.h"
#include "engine/net/web_transfers.h"
#include "engine/ui/keyboard_focus.h"
#include "engine/ui/pointer_input.h"

namespace engine {
namespace {

// SDL's name of a key named as a scenario names it: the same, but for
// Enter and Shift.
std::string SdlKeyName(std::string_view name) {
  if (name == "Enter") return "Return";
  if (name == "Shift") return "Left Shift";
  return std::string(name);
}

// Points come in canvas coordinates and are rounded to whole window coordinates. `held_` remembers
// the keys that are down, to tell a repeat from a first press.
class WindowHand final : public ScenarioHand {
public:
  explicit WindowHand(WindowHost& window) : window_(window) {}

  void PointerDown(Vec2 point) override { Button(point, true); }
  void PointerUp(Vec2 point) override { Button(point, false); }
  void PointerMove(Vec2 point) override {
    const Vec2 p = window_.CanvasToWindow(point);
    window_.PushMouseMotion(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)), true);
  }
  void Wheel(Vec2 point, float notches) override {
    const Vec2 p = window_.CanvasToWindow(point);
    // The wheel call takes no position, so a motion with no button held first brings the pointer
    // to the point.
    window_.PushMouseMotion(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)), false);
    window_.PushMouseWheel(static_cast<int>(std::lround(notches)));
  }
  void KeyEvent(NavKey key, bool down, bool shift) override {
    const std::string sdl = SdlKeyName(NavKeyName(key));
    if (down)
      window_.PushKeyDown(sdl, shift);
    else
      window_.PushKeyUp(sdl);
  }
  void WindowSize(int width, int height) override {
    // Starts from the present box, so only the size changes and the position is passed back as it
    // was.
    WindowBox box = window_.Geometry();
    box.w = width;
    box.h = height;
    window_.SetGeometry(box);
  }
  // The real clock stalls by itself or not at all.
  void StallTo(std::int64_t) override {}
  void TypeText(const std::string& utf8) override { window_.PushText(utf8); }
  void Back() override { window_.PushKey("Escape"); }
  // As a keyboard: the key's events, and the text a printable key types.
  void Key(const std::string& name, bool down) override {
    // A one-byte name goes out as text alone, without a key event. A second "a" down before its
    // release types nothing, as the insert finds it already held.
    if (name.size() == 1 && name != " ") {
      if (down && held_.insert(name).second) window_.PushText(name);
      if (!down) held_.erase(name);
      return;
    }
    const std::string sdl = SdlKeyName(name);
    if (!down) {
      held_.erase(name);
      window_.PushKeyUp(sdl);
      return;
    }
    // Inserted before the Shift lookup, so the press of Shift itself already carries the modifier.
    const bool repeat = !held_.insert(name).second;
    window_.PushKeyDown(sdl, held_.contains("Shift"), repeat);
    // A real Space types a blank into a focused field.
    if (name == "Space" && !repeat && window_.router() && window_.router()->focused()) window_.PushText(" ");
  }
  void SetPaused(bool paused) override { window_.PushFocus(!paused); }
  bool Screenshot(const std::string& path, std::string* error) override {
    return window_.SaveScreenshot(path, error);
  }
  void Quit() override {
    // Set at once, so the event source delivers nothing more even when further events are due in
    // the same frame.
    quit_ = true;
    window_.RequestQuit();
  }
  bool quitting() const { return quit_; }

private:
  void Button(Vec2 canvas, bool down) {
    const Vec2 p = window_.CanvasToWindow(canvas);
    const int x = static_cast<int>(std::lround(p.x)), y = static_cast<int>(std::lround(p.y));
    // The motion shows the button as it was before the change: free ahead of a press, held ahead
    // of a release.
    window_.PushMouseMotion(x, y, !down);
    window_.PushMouseButton(x, y, down);
  }
  WindowHost& window_;
  std::set<std::string> held_;
  bool quit_ = false;
};

}  // namespace

int RunScenarioInWindow(WindowHost& window, World& world, const Scenario& scenario) {
  // The requests and mails keep the charges of a headless run, but a slow
  // server never holds the window's frames.
  WebTransfers::SetFramesWait(false);
  if (MailClient* mail = MailClient::Installed()) mail->SetFramesWait(false);
  WindowHand hand(window);
  ScenarioPlayer player(world, hand);
  HandOverOpenings(scenario);
  std::size_t next = 0;
  const auto& events = scenario.events;
  // Events due together go out in one call, in list order. The second callback gives the next due
  // time, or INT64_MAX when none is left.
  window.SetEventSource([&] {
    while (next < events.size() && events[next].time_ns <= Time::timeNs() && !hand.quitting()) player.Deliver(events[next++]);
    if (next >= events.size()) window.RequestQuit();
  }, [&] { return next < events.size() ? events[next].time_ns : INT64_MAX; });
  const int status = window.Run(world);
  // The callbacks refer to locals of this function, so they are removed before it returns.
  window.SetEventSource({});
  WebTransfers::SetFramesWait(true);
  return status != 0 ? status : player.failed() ? 1 : 0;
}

}  // namespace engine
