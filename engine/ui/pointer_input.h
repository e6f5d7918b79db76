#pragma once
// Pointer input on the canvas: which object a point hits, and the routing
// of presses, releases, clicks, drags, the wheel and text focus to the
// controls. Points are canvas units (see layout_math.h).
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/life.h"
#include "engine/core/rect_layout.h"

namespace engine {

class Button;
class EventTrigger;
class SceneObject;
class InputField;
class ScrollRect;

// Whether the object itself takes pointer input: it has an enabled Image
// with raycast_target, or an enabled Button, EventTrigger, InputField or
// ScrollRect.
bool TakesPointerInput(const SceneObject& object);

// The topmost active object under `point` that takes pointer input, or
// nullptr. Later siblings lie over earlier ones and children over their
// parent; a scroll view's children are hit only inside its rectangle.
// Rotation is ignored.
SceneObject* HitTest(SceneObject& root, Vec2 point);

// The object that handles a press at `hit`: it or its nearest ancestor with
// an enabled Button, EventTrigger or InputField (nullptr: none).
SceneObject* PressHandler(SceneObject* hit);

// Scrolls by a pointer movement in canvas units: the content follows the
// pointer; positions stay within 0 to 1. Nothing when the content fits.
void ScrollBy(ScrollRect& scroll, Vec2 delta);

// One pointer (mouse or first finger) delivered to the controls of a scene:
//  - a press goes to PointerDown of the press handler's EventTrigger and
//    shows its Button pressed while the pointer stays over it;
//  - the release goes to PointerUp of that same object, wherever it is;
//  - a click goes to its Button when the release lands on the same press
//    handler and the press did not turn into a drag (Button::Click checks
//    interactable); disabled triggers and non-interactable buttons still
//    catch the pointer but deliver nothing;
//  - a press that moves drag_threshold away drags the nearest scroll view
//    (ScrollBy) and gives no click;
//  - a press on an interactable InputField focuses it and every other
//    field loses focus; a press anywhere else unfocuses them all.
// Objects may be destroyed at any time: the router holds only references.
class PointerRouter {
public:
  explicit PointerRouter(SceneObject& root);

  // Canvas units. A Down while a press is held is ignored; Move and Up
  // without a press do nothing. Non-finite points are ignored.
  void Down(Vec2 point);
  void Move(Vec2 point);
  void Up(Vec2 point);
  void Tap(Vec2 point) {
    Down(point);
    Up(point);
  }
  // Ends the press without a click (the pointer was lost); the pressed
  // object still gets PointerUp.
  void Cancel();
  // Wheel notches over `point`: positive scrolls the scroll view under it
  // towards its top (a horizontal-only one towards its left edge).
  void Wheel(Vec2 point, float notches);

  bool IsPressing() const { return down_; }
  // The press handler being held, if it still exists.
  SceneObject* pressed_object() const { return press_.Get(); }

  // The focused field while it is active, enabled and interactable.
  InputField* focused() const;
  // Typed text (UTF-8) for the focused field; false when none is focused.
  bool TypeText(std::string_view utf8);
  // Removes the last code point of the focused field's text.
  bool Backspace();
  void Unfocus();
  // Focuses an interactable field (the keyboard moved there); every other
  // field loses focus. nullptr: Unfocus.
  void FocusField(InputField* field);

  float drag_threshold = 20;  // canvas units
  float wheel_step = 100;     // canvas units per notch

private:
  SceneObject& root_;
  Ref<SceneObject> press_;
  Ref<Button> button_;
  Ref<EventTrigger> trigger_;
  Ref<ScrollRect> drag_;
  Ref<InputField> focus_;
  std::vector<Ref<InputField>> fields_;  // every field under root_, at fields_version_
  std::uint64_t fields_version_ = ~std::uint64_t{0};
  Vec2 down_point_{};
  Vec2 last_point_{};
  bool down_ = false;
  bool dragging_ = false;
};

}  // namespace engine
