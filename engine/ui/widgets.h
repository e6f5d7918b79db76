#pragma once
// The user-interface model: images, text labels, buttons, pointer triggers,
// sliders, scroll views, input fields and layout groups. Drawing is the
// window host's; everything here works headless.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/rect_transform.h"
#include "engine/ui/sprite.h"
#include "engine/ui/ui_event.h"

namespace engine {

class World;

class Image : public Component {
public:
  CT_COMPONENT_COPYABLE(Image)
  enum class Fill { None, Horizontal, Vertical, Radial };

  Sprite sprite;
  Color color{};
  Fill fill = Fill::None;
  float fill_amount = 1;  // 0 to 1, used when fill is not None
  bool preserve_aspect = false;
  bool raycast_target = true;  // takes pointer input, hiding what lies below
};

class Text : public Component {
public:
  CT_COMPONENT_COPYABLE(Text)
  enum class Align { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

  std::string text;  // UTF-8
  float font_size = 48;  // user-interface units
  Color color = Color::Rgba(43, 33, 64);
  Align align = Align::Center;
  bool bold = false;
  bool wrap = true;
};

class Button : public Component {
public:
  CT_COMPONENT_COPYABLE(Button)
  bool interactable = true;
  UiEvent onClick;
  // For the drawing: whether the pointer holds it down now.
  bool pressed = false;
  // Space and Enter press it when no control has the keyboard focus and it
  // lies in the topmost layer (see keyboard_focus.h).
  bool keyboard_default = false;

  // A click: fires onClick when the button can take it. Returns whether it
  // did.
  bool Click();
};

// Pointer press and release listeners (an event trigger). Blocked when the
// component is disabled.
class EventTrigger : public Component {
public:
  CT_COMPONENT_COPYABLE(EventTrigger)
  UiEvent onPointerDown;
  UiEvent onPointerUp;
  bool PointerDown();
  bool PointerUp();
};

class Slider : public Component {
public:
  CT_COMPONENT_COPYABLE(Slider)
  float min_value = 0;
  float max_value = 1;
  bool interactable = false;
  Ref<GameObject> fill;    // its image's fill amount follows the value
  Ref<GameObject> handle;  // moved along the track, if any

  float value() const { return value_; }
  // Clamped into [min_value, max_value].
  void SetValue(float value);
  float normalized() const;

private:
  float value_ = 0;
};

class ScrollRect : public Component {
public:
  CT_COMPONENT_COPYABLE(ScrollRect)
  Ref<GameObject> content;
  bool horizontal = false;
  bool vertical = true;
  // 0 to 1; vertical 1 is the top, horizontal 0 the left edge.
  Vec2 normalizedPosition{0, 1};
  float verticalNormalizedPosition() const { return normalizedPosition.y; }
  void SetVerticalNormalizedPosition(float v);
  void SetHorizontalNormalizedPosition(float v);
};

class InputField : public Component {
public:
  CT_COMPONENT_COPYABLE(InputField)
  std::string text;
  std::string placeholder;
  bool multiline = false;
  bool interactable = true;
  int character_limit = 0;  // 0: none (counted in UTF-8 code points)
  UiEvent onValueChanged;
  bool focused = false;

  // Appends typed text (as a keyboard would), respecting the limit.
  bool Type(std::string_view typed);
  void SetText(std::string value);
};

// Places the children of its object. Inactive children take no place.
class LayoutGroup : public Component {
public:
  CT_COMPONENT_COPYABLE(LayoutGroup)
  enum class Kind { Vertical, Horizontal, Grid };
  Kind kind = Kind::Vertical;
  float spacing = 0;
  float padding_left = 0, padding_top = 0, padding_right = 0, padding_bottom = 0;
  Vec2 cell_size{200, 200};  // grid cells
  int columns = 0;           // grid: 0 fits as many as the width allows
  bool fit_content = false;  // grows its own size to its children
  bool center = true;        // centre rows/columns across

  // Returns whether it moved or resized anything.
  bool Apply();
};

// Applies every active layout group of the world, parents before children.
void ApplyLayouts(GameObject& root);

// ApplyLayouts for a world's frames without walking the whole tree: the
// groups are looked up again only after the tree changed shape, and a frame
// with no activity (activity.h) since a pass that moved nothing is skipped.
class LayoutPass {
public:
  explicit LayoutPass(World& world) : world_(world) {}
  void Run();

private:
  World& world_;
  std::uint64_t seen_version_ = 0;
  bool found_ = false;
  std::uint64_t settled_at_ = ~std::uint64_t{0};  // the activity count after a pass that moved nothing
  std::vector<Ref<LayoutGroup>> groups_;  // parents before children
};

}  // namespace engine
