#pragma once
// Small builders for the authored scene: panels, labels, buttons bound to
// operations by name.
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/rect_transform.h"
#include "engine/core/world.h"
#include "engine/ui/widgets.h"

namespace app::scene {

struct Place {
  engine::Vec2 anchor_min{0.5f, 0.5f};
  engine::Vec2 anchor_max{0.5f, 0.5f};
  engine::Vec2 position{};
  engine::Vec2 size{100, 100};
  engine::Vec2 pivot{0.5f, 0.5f};
};
// The whole parent rectangle.
inline Place Fill() { return {{0, 0}, {1, 1}, {0, 0}, {0, 0}}; }
// A fixed-size box centred on a point of the parent (fractions 0 to 1).
inline Place At(float ax, float ay, float w, float h) { return {{ax, ay}, {ax, ay}, {0, 0}, {w, h}}; }

engine::GameObject* Object(engine::World& world, engine::GameObject* parent, std::string name, const Place& place);
engine::Image* AddImage(engine::GameObject* object, const std::string& sprite_path, engine::Color color = {});
engine::Text* AddText(engine::GameObject* object, std::string text, float size,
                      engine::Color color = engine::Color::Rgba(43, 33, 64),
                      engine::Text::Align align = engine::Text::Align::Center, bool bold = false);
engine::GameObject* Label(engine::World& world, engine::GameObject* parent, std::string name, const Place& place,
                          std::string text, float size, engine::Color color = engine::Color::Rgba(43, 33, 64));
// A button with a picture, a label and persistent calls "Component.Operation".
engine::GameObject* ButtonObject(engine::World& world, engine::GameObject* parent, std::string name,
                                 const Place& place, const std::string& sprite_path, engine::Color color,
                                 std::string label = {}, float label_size = 48);
void Bind(engine::GameObject* button, const std::string& component, const std::string& operation,
          std::vector<std::string> args = {});

}  // namespace app::scene
