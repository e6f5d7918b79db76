#pragma once
// The user-interface model: images, text labels, buttons, pointer triggers,
// sliders, scroll views, input fields and layout groups. Drawing is the
// window host's; everything here works headless.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/rect_layout.h"
#include "engine/ui/sprite.h"
#include "engine/ui/ui_event.h"

namespace engine {

class World;

// The widgets' drawn fields (and what places them) are read with getters and
// written with setters; a setter that gives a field a new value moves the
// world's model version (World::model_version), which is how the layout
// pass and the window know that the picture may have changed. Fields that
// are not drawn (listeners, hit testing, limits) stay plain.

class Image : public Component {
public:
  CT_COMPONENT_COPYABLE(Image)
  enum class Fill { None, Horizontal, Vertical, Radial };

  bool raycast_target = true;  // takes pointer input, hiding what lies below

  const Sprite& sprite() const { return sprite_; }
  void SetSprite(Sprite sprite);
  Color color() const { return color_; }
  void SetColor(Color color);
  Fill fill() const { return fill_; }
  void SetFill(Fill fill);
  float fill_amount() const { return fill_amount_; }  // 0 to 1, used when fill is not None
  void SetFillAmount(float amount);
  bool preserve_aspect() const { return preserve_aspect_; }
  void SetPreserveAspect(bool preserve);

private:
  Sprite sprite_;
  Color color_{};
  Fill fill_ = Fill::None;
  float fill_amount_ = 1;
  bool preserve_aspect_ = false;
};

class Text : public Component {
public:
  CT_COMPONENT_COPYABLE(Text)
  enum class Align { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

  const std::string& text() const { return text_; }  // UTF-8
  void SetText(std::string text);
  float font_size() const { return font_size_; }  // user-interface units
  void SetFontSize(float size);
  Color color() const { return color_; }
  void SetColor(Color color);
  Align align() const { return align_; }
  void SetAlign(Align align);
  bool bold() const { return bold_; }
  void SetBold(bool bold);
  bool wrap() const { return wrap_; }
  void SetWrap(bool wrap);

private:
  std::string text_;
  float font_size_ = 48;
  Color color_ = Color::Rgba(43, 33, 64);
  Align align_ = Align::Center;
  bool bold_ = false;
  bool wrap_ = true;
};

class Button : public Component {
public:
  CT_COMPONENT_COPYABLE(Button)
  UiEvent onClick;
  // Space and Enter press it when no control has the keyboard focus and it
  // lies in the topmost layer (see keyboard_focus.h).
  bool keyboard_default = false;

  // Drawn greyed when it cannot be clicked.
  bool interactable() const { return interactable_; }
  void SetInteractable(bool interactable);
  // Whether the pointer holds it down now (drawn darker).
  bool pressed() const { return pressed_; }
  void SetPressed(bool pressed);

  // A click: fires onClick when the button can take it. Returns whether it
  // did.
  bool Click();

private:
  bool interactable_ = true;
  bool pressed_ = false;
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
  bool interactable = false;

  float min_value() const { return min_value_; }
  float max_value() const { return max_value_; }
  // The value is clamped into the new range.
  void SetRange(float min_value, float max_value);
  // Its image's fill amount follows the value.
  SceneObject* fill() const { return fill_.Get(); }
  void SetFillObject(SceneObject* fill);
  // Moved along the track, if any.
  SceneObject* handle() const { return handle_.Get(); }
  void SetHandle(SceneObject* handle);

  float value() const { return value_; }
  // Clamped into [min_value, max_value].
  void SetValue(float value);
  float normalized() const;

private:
  float min_value_ = 0;
  float max_value_ = 1;
  Ref<SceneObject> fill_;
  Ref<SceneObject> handle_;
  float value_ = 0;
};

class ScrollRect : public Component {
public:
  CT_COMPONENT_COPYABLE(ScrollRect)

  SceneObject* content() const { return content_.Get(); }
  void SetContent(SceneObject* content);
  bool horizontal() const { return horizontal_; }
  bool vertical() const { return vertical_; }
  void SetDirections(bool horizontal, bool vertical);
  // 0 to 1; vertical 1 is the top, horizontal 0 the left edge.
  Vec2 normalizedPosition() const { return normalized_position_; }
  float verticalNormalizedPosition() const { return normalized_position_.y; }
  void SetNormalizedPosition(Vec2 position);
  void SetVerticalNormalizedPosition(float v);
  void SetHorizontalNormalizedPosition(float v);

private:
  Ref<SceneObject> content_;
  bool horizontal_ = false;
  bool vertical_ = true;
  Vec2 normalized_position_{0, 1};
};

class InputField : public Component {
public:
  CT_COMPONENT_COPYABLE(InputField)
  int character_limit = 0;  // 0: none (counted in UTF-8 code points)
  UiEvent onValueChanged;

  const std::string& text() const { return text_; }
  // Replaces the text (as a program would) and tells onValueChanged.
  void SetText(std::string value);
  const std::string& placeholder() const { return placeholder_; }
  void SetPlaceholder(std::string placeholder);
  bool multiline() const { return multiline_; }
  void SetMultiline(bool multiline);
  bool interactable() const { return interactable_; }
  void SetInteractable(bool interactable);
  // Drawn with a blinking caret.
  bool focused() const { return focused_; }
  void SetFocused(bool focused);

  // Appends typed text (as a keyboard would), respecting the limit.
  bool Type(std::string_view typed);

private:
  std::string text_;
  std::string placeholder_;
  bool multiline_ = false;
  bool interactable_ = true;
  bool focused_ = false;
};

// Places the children of its object. Inactive children take no place.
class LayoutGroup : public Component {
public:
  CT_COMPONENT_COPYABLE(LayoutGroup)
  enum class Kind { Vertical, Horizontal, Grid };
  // What decides the placement (all of it drawn through the children).
  struct Shape {
    Kind kind = Kind::Vertical;
    float spacing = 0;
    float padding_left = 0, padding_top = 0, padding_right = 0, padding_bottom = 0;
    Vec2 cell_size{200, 200};  // grid cells
    int columns = 0;           // grid: 0 fits as many as the width allows
    bool fit_content = false;  // grows its own size to its children
    bool center = true;        // centre rows/columns across
    bool operator==(const Shape&) const = default;
  };

  const Shape& shape() const { return shape_; }
  void SetShape(const Shape& shape);

  // Returns whether it moved or resized anything.
  bool Apply();

private:
  Shape shape_;
};

// Applies every active layout group of the world, parents before children.
void ApplyLayouts(SceneObject& root);

// ApplyLayouts for a world's frames without walking the whole tree: the
// groups are looked up again only after the tree changed shape, and a frame
// whose model version is the one a pass that moved nothing left is skipped.
class LayoutPass {
public:
  explicit LayoutPass(World& world) : world_(world) {}
  void Run();

private:
  World& world_;
  std::uint64_t seen_version_ = 0;
  bool found_ = false;
  std::uint64_t settled_at_ = ~std::uint64_t{0};  // the model version after a pass that moved nothing
  std::vector<Ref<LayoutGroup>> groups_;  // parents before children
};

}  // namespace engine
