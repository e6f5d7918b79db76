#pragma once
// Small builders for the stand-ins' own screens (test ads, the banner strip,
// the consent form): objects at the top of the scene, drawn over the app.
#include <functional>
#include <initializer_list>
#include <string>

#include "engine/core/scene_object.h"
#include "engine/core/rect_layout.h"
#include "engine/ui/widgets.h"

namespace engine {
class World;
}

namespace sdk::overlay {

struct Place {
  engine::Vec2 anchor_min{0, 0};
  engine::Vec2 anchor_max{1, 1};
  engine::Vec2 position{};
  engine::Vec2 size{};
  engine::Vec2 pivot{0.5f, 0.5f};
};
inline Place Whole() { return {}; }
// w x h centred on a point of the parent (fractions 0 to 1).
inline Place At(float ax, float ay, float w, float h) { return {{ax, ay}, {ax, ay}, {0, 0}, {w, h}}; }
// A band across the parent, `top` units down, `height` tall.
inline Place Band(float top, float height, float margin = 0) {
  return {{0, 0}, {1, 0}, {0, top}, {-2 * margin, height}, {0.5f, 0}};
}

// The text in the app's display language (the source text where the table
// has none): the stand-ins' screens speak the user's language.
std::string Local(const char* source);

// A new object at the top of the world's scene.
engine::SceneObject* Root(engine::World& world, const std::string& name, const Place& place);
engine::SceneObject* Child(engine::SceneObject* parent, const std::string& name, const Place& place);
engine::Image* Fill(engine::SceneObject* object, engine::Color color, bool takes_presses = true);
engine::Text* Caption(engine::SceneObject* object, std::string text, float size, engine::Color color, bool bold = false);
// A button: a coloured box with a caption; `click` runs when it is clicked.
engine::SceneObject* ButtonBox(engine::SceneObject* parent, const std::string& name, const Place& place,
                              engine::Color color, const std::string& caption, float size,
                              std::function<void()> click);
// Moves the named top-level objects of the world, where they exist, to the
// end of its scene so they are drawn over everything else (full-screen
// layers over a banner that appeared later).
void RaiseToTop(engine::World& world, std::initializer_list<const char*> names);
// Destroys the object at the end of the frame, if it still exists.
void Remove(engine::Ref<engine::SceneObject>& object);

}  // namespace sdk::overlay
