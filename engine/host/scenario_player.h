#pragma once
// Plays scenario events into a world as a user's hand would. Pointer events
// (press, release, tap, and the tap that focuses a field before `type`)
// land at the target's centre, after layout, and go to whatever is topmost
// there; keys and text go to the app as a keyboard's would. `call`, the
// network, dumps and screenshots act directly.
//
// Every event writes its trace line: "input tap TARGET", with a note when
// the target itself does not get it:
//   (hidden)           the target is not shown: nothing is sent
//   (off screen)       its centre lies outside the screen or its scroll
//                      view: nothing is sent
//   (covered by PATH)  the object at PATH lies over its centre and gets the
//                      pointer instead
//   (blocked)          it is under the pointer but takes nothing now (a
//                      disabled trigger, a button that is not interactable,
//                      or no control at all)
#include <cstdint>
#include <string>

#include "engine/core/rect_layout.h"
#include "engine/host/scenario.h"
#include "engine/ui/keyboard_focus.h"

namespace engine {

class SceneObject;
class World;

// What a host offers a scenario: its pointer, keys and own effects. The
// headless host feeds a pointer router; the window host queues real window
// events.
class ScenarioHand {
public:
  virtual ~ScenarioHand() = default;
  // Canvas units.
  virtual void PointerDown(Vec2 point) = 0;
  virtual void PointerUp(Vec2 point) = 0;
  virtual void PointerMove(Vec2 point) = 0;
  virtual void Wheel(Vec2 point, float notches) = 0;
  // One navigation key as the window gets it (no text of its own).
  virtual void KeyEvent(NavKey key, bool down, bool shift) = 0;
  // The window's size (window coordinates); what a host without one draws
  // its screenshots at.
  virtual void WindowSize(int width, int height) = 0;
  // The frame after this one comes at time_ns (a recorded stall).
  virtual void StallTo(std::int64_t time_ns) = 0;
  // Text typed into the focused field (UTF-8).
  virtual void TypeText(const std::string& utf8) = 0;
  virtual void Back() = 0;
  // A key of the keyboard goes down or up (a name IsScenarioKey accepts).
  virtual void Key(const std::string& name, bool down) = 0;
  // The app goes to the background (true) or returns.
  virtual void SetPaused(bool paused) = 0;
  // A PNG of the current frame; false with a message.
  virtual bool Screenshot(const std::string& path, std::string* error) = 0;
  // Ends the run after the current frame.
  virtual void Quit() = 0;
};

class ScenarioPlayer {
public:
  ScenarioPlayer(World& world, ScenarioHand& hand) : world_(world), hand_(hand) {}

  // Delivers one event now (in the frame's input step). A failing event
  // (an unknown target or operation) is an error line and returns false.
  bool Deliver(const ScenarioEvent& event);

  // A line after the run's quit (a recording's quit line comes before what
  // the session's teardown wrote): a mail's outcome goes to the mail
  // client's shutdown, as it came in the session's; the rest is not for a
  // replay.
  void DeliverAfterQuit(const ScenarioEvent& event);

  bool failed() const { return failed_; }

private:
  World& world_;
  ScenarioHand& hand_;
  bool failed_ = false;
};

// Where a pointer aimed at a target lands, and what the trace says of it.
struct PointerAim {
  bool send = false;   // false: hidden or off screen, nothing is sent
  Vec2 point{};        // canvas units: the target's centre
  std::string note;    // "" when the target gets it, else " (covered by ...)" etc.
};
enum class Control { Button, Trigger, Field };
// Lays the world out first. `control`: what the target must offer to take
// the event (a button for taps, a pointer trigger for presses and
// releases, an input field for typing).
[[nodiscard]] PointerAim AimAt(World& world, SceneObject& target, Control control);

// TARGET: a path of names from the scene root ("Canvas/Menu/Rec"), or
// "@Component.field" (the object held by that field of the first live
// component of that type). nullptr with a message when there is none.
SceneObject* ResolveTarget(World& world, const std::string& target, std::string* error);

// The trace line of a recorded session's input event ("input pointer down
// 540 960"); empty for the lines that print none (window, stall, answer,
// mail). The window's recorder prints the same.
std::string RecordedInputTrace(const ScenarioEvent& event);

// A replay's openings (its "opener start" lines), handed to Application
// before the first frame: an address may be opened in a frame's input step
// (a click), before that frame's lines are delivered. Nothing without the
// file's "replay" line.
void HandOverOpenings(const Scenario& scenario);

// One trace line per object, indented by depth.
void DumpTree(World& world);

}  // namespace engine
