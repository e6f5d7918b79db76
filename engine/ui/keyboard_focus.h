#pragma once
// Keyboard use of the controls: a focus that Tab and Shift+Tab move over
// the controls of the topmost layer in reading order, Space and Enter
// pressing and releasing the focused control as a pointer would, arrow
// keys moving a slider or scrolling a scroll view, and typing into a
// focused input field. Works on the user-interface model only: both hosts
// feed it keys, the window host draws its ring.
//
// The topmost layer: the last object in drawing order that covers the
// whole canvas and takes pointer input (a dimmer behind a modal panel, a
// splash), with what is drawn after it; or the whole canvas when there is
// none. What lies below it cannot be reached, as no pointer reaches it, so
// a modal panel keeps the focus inside itself.
//
// The controls: active objects with an enabled, interactable Button,
// Slider or InputField, or an enabled EventTrigger (when the object's
// Button, if any, is interactable), lying on the canvas or in a scroll
// view on it. A control inside another one is not a stop of its own (an
// icon button on a settings row does what the row does), but for the
// controls on a layer that is a control itself (a full-screen
// advertisement: its close button is a stop before the advertisement).
//
// Reading order: rows from top to bottom, left to right within a row; two
// controls share a row when the centre of the later lies within the
// vertical extent of the row's first.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/life.h"
#include "engine/core/rect_layout.h"

namespace engine {

class Button;
class EventTrigger;
class SceneObject;
class PointerRouter;

enum class NavKey { Tab, Space, Enter, Up, Down, Left, Right, PageUp, PageDown, Home, End, Backspace };

// The keys' names, one each: "Tab", "Space", "Enter", "Up", "Down",
// "Left", "Right", "PageUp", "PageDown", "Home", "End", "Backspace".
// NavKeyFromName gives nullopt for any other text.
std::optional<NavKey> NavKeyFromName(std::string_view name);
std::string_view NavKeyName(NavKey key);

class KeyboardFocus {
public:
  // The router holds the input field focus that typed text goes to.
  KeyboardFocus(SceneObject& root, PointerRouter& pointer);

  // A key went down (a held key's repeats are not new presses: hosts do not
  // pass them). Returns whether it was used.
  //  - Tab / Shift+Tab: the next / previous control, wrapping around; from
  //    no focus the first / last. A control in a scroll view is scrolled
  //    into view. An input field taking the focus takes typed text too.
  //  - Space, Enter: the focused control, or without one the layer's
  //    keyboard-default button (Button::keyboard_default), is pressed: its
  //    trigger's PointerDown, the button shown pressed. One press at a time;
  //    nothing while the pointer holds one. On a focused input field Enter
  //    ends a single line's editing (a multi-line field takes a new line)
  //    and Space is left to the typed text.
  //  - Up/Down/Left/Right on a focused slider: a tenth of its range down or
  //    up; Home/End: its ends. Otherwise they scroll the scroll view holding
  //    the focus (or the layer's first one) by one wheel step; PageUp and
  //    PageDown by its height; Home and End to its ends.
  //  - Backspace: the last character of the focused input field.
  bool KeyDown(NavKey key, bool shift);
  // A key went up: the release of a Space or Enter press (PointerUp, then
  // the button's click while it is still there to take it).
  void KeyUp(NavKey key);
  // Ends a press without a click (the window lost the focus).
  void Cancel();
  // Typed text (UTF-8) for the focused input field; false when none.
  bool TypeText(std::string_view utf8);

  // The pointer was pressed: the keyboard focus and its ring go.
  void PointerUsed();
  // Drops the focus when its control has left the layer or stopped being
  // a control (every key does it first; both hosts after every frame, so
  // the ring never shows on a closed panel and "focus none" comes in the
  // same frame in a window and headless).
  void Validate();

  // The focused control, if it is one now.
  SceneObject* focused() const;
  bool IsHolding() const { return held_key_.has_value(); }
  // The focused control's rectangle (canvas units), which the ring
  // surrounds; nullopt without a focus.
  std::optional<Rect> RingRect() const;

  // The controls of the topmost layer in focus order.
  std::vector<SceneObject*> Controls() const;
  // The object that starts the topmost layer (nullptr: the whole canvas).
  SceneObject* Layer() const;

private:
  void SetFocus(SceneObject* control);
  bool Press(SceneObject* control, NavKey key);
  bool Arrow(NavKey key);

  SceneObject& root_;
  PointerRouter& pointer_;
  Ref<SceneObject> focus_;
  Ref<Button> held_button_;
  Ref<EventTrigger> held_trigger_;
  std::optional<NavKey> held_key_;
  bool has_focus_ = false;  // focus_ was set and has not been dropped (it may be gone)
};

}  // namespace engine
