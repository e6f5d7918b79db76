#pragma once
// Small builders for the authored scene: placements, pictures, labels,
// buttons bound to operations, tweens, and the palette of the art.
#include <string>
#include <utility>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/core/rect_layout.h"
#include "engine/core/world.h"
#include "engine/tween/tween.h"
#include "engine/ui/bound_call.h"
#include "engine/ui/widgets.h"

namespace app::scene {

// The palette of assets/art (see its README).
namespace palette {
inline constexpr engine::Color kOrange = engine::Color::Rgba(255, 138, 61);
inline constexpr engine::Color kPurple = engine::Color::Rgba(59, 42, 90);
inline constexpr engine::Color kCream = engine::Color::Rgba(255, 244, 230);
inline constexpr engine::Color kTeal = engine::Color::Rgba(46, 196, 182);
inline constexpr engine::Color kText = engine::Color::Rgba(43, 33, 64);
inline constexpr engine::Color kGold = engine::Color::Rgba(255, 201, 60);
inline constexpr engine::Color kPink = engine::Color::Rgba(255, 122, 154);
inline constexpr engine::Color kWhite = engine::Color::Rgba(255, 255, 255);
inline constexpr engine::Color kLilac = engine::Color::Rgba(206, 196, 232);
inline constexpr engine::Color kMuted = engine::Color::Rgba(120, 106, 150);
// Behind modal panels.
inline constexpr engine::Color kDim = engine::Color::Rgba(20, 12, 36, 170);
}  // namespace palette

// A placement in the parent's rectangle, in canvas units (see
// engine/core/rect_layout.h).
struct Place {
  engine::Vec2 anchor_min{0.5f, 0.5f};
  engine::Vec2 anchor_max{0.5f, 0.5f};
  engine::Vec2 position{};
  engine::Vec2 size{100, 100};
  engine::Vec2 pivot{0.5f, 0.5f};
};
// The whole parent rectangle.
inline Place Fill() { return {{0, 0}, {1, 1}, {0, 0}, {0, 0}}; }
// The parent rectangle less `margin` units on every side.
inline Place Inset(float margin) { return {{0, 0}, {1, 1}, {0, 0}, {-2 * margin, -2 * margin}}; }
// A box of w x h centred on a point of the parent (fractions 0 to 1).
inline Place At(float ax, float ay, float w, float h) { return {{ax, ay}, {ax, ay}, {0, 0}, {w, h}}; }
// A box of w x h whose top-left corner is (x, y) units from the parent's
// top-left corner.
inline Place Box(float x, float y, float w, float h) { return {{0, 0}, {0, 0}, {x, y}, {w, h}, {0, 0}}; }
// A box of w x h centred (cx, cy) units from the parent's top-left corner.
inline Place Centred(float cx, float cy, float w, float h) { return {{0, 0}, {0, 0}, {cx, cy}, {w, h}}; }
// A band across the parent's width, `top` units down, `height` tall,
// `margin` units in from each side.
inline Place Band(float top, float height, float margin = 0) {
  return {{0, 0}, {1, 0}, {0, top}, {-2 * margin, height}, {0.5f, 0}};
}

engine::SceneObject* Object(engine::World& world, engine::SceneObject* parent, std::string name, const Place& place);
engine::Image* AddImage(engine::SceneObject* object, const std::string& sprite_path, engine::Color color = {});
// An image that keeps the picture's proportions.
engine::Image* Picture(engine::SceneObject* object, const std::string& sprite_path, engine::Color color = {});
// Decoration: lets presses through to the control below or around it.
engine::Image* Passive(engine::Image* image);
engine::Text* AddText(engine::SceneObject* object, std::string text, float size, engine::Color color = palette::kText,
                      engine::Text::Align align = engine::Text::Align::Center, bool bold = false);
// A text the user reads: `source` in the localization table's source
// language, shown in the current language from the object's first frame
// on (LocalizedText).
engine::Text* AddLocalizedText(engine::SceneObject* object, const std::string& source, float size,
                               engine::Color color = palette::kText,
                               engine::Text::Align align = engine::Text::Align::Center, bool bold = false);
engine::SceneObject* Label(engine::World& world, engine::SceneObject* parent, std::string name, const Place& place,
                          const std::string& source, float size, engine::Color color = palette::kText,
                          bool bold = false, engine::Text::Align align = engine::Text::Align::Center);
// A button with a picture and, when `source` is not empty, a localized
// white bold label filling it.
engine::SceneObject* ButtonObject(engine::World& world, engine::SceneObject* parent, std::string name,
                                 const Place& place, const std::string& sprite_path, engine::Color color,
                                 const std::string& source = {}, float label_size = 48);
// A button that is only an icon (its picture keeps its proportions).
engine::SceneObject* IconButton(engine::World& world, engine::SceneObject* parent, std::string name,
                               const Place& place, const std::string& sprite_path,
                               engine::Color color = palette::kWhite);
// A round translucent button with a white icon `icon_size` units wide.
engine::SceneObject* RoundButton(engine::World& world, engine::SceneObject* parent, std::string name,
                                const Place& place, const std::string& icon, float icon_size);
// A round close control in the top-right corner of a panel.
engine::SceneObject* CloseButton(engine::World& world, engine::SceneObject* panel, std::string name = "CloseButton");
// A full-screen layer that dims what lies below and catches every press.
engine::SceneObject* Dimmer(engine::World& world, engine::SceneObject* parent, std::string name);
// A panel card: an object at `place` whose first children are a soft
// shadow and the card's picture; what is added to it afterwards lies on
// the card.
engine::SceneObject* Card(engine::World& world, engine::SceneObject* parent, std::string name, const Place& place,
                         const std::string& sprite_path = "art/panel_wide.png", engine::Color color = palette::kCream);

engine::UiEvent& OnClick(engine::SceneObject* button);
// A button's click calls an operation of a component of its world:
// Bind<&APPManager::PlaySound>(tile, "Happy").
template <auto Operation, typename... A>
void Bind(engine::SceneObject* button, A&&... args) {
  OnClick(button).Add(engine::Call<Operation>(std::forward<A>(args)...));
}

// Tweens the scene attaches to objects.
engine::Tween* Spin(engine::SceneObject* object, float seconds_per_turn, bool autoplay);
// A gentle endless pulse of the scale between 1 and `peak`.
engine::Tween* Pulse(engine::SceneObject* object, float peak, float seconds);
// A pop-in of the scale from `from` to 1 with a small overshoot.
engine::Tween* PopIn(engine::SceneObject* object, float from, float seconds);

}  // namespace app::scene
