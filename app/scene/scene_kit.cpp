#include "app/scene/scene_kit.h"

namespace app::scene {

engine::GameObject* Object(engine::World& world, engine::GameObject* parent, std::string name, const Place& place) {
  engine::GameObject* o = world.CreateObject(std::move(name), parent);
  engine::RectTransform& r = o->rect();
  r.anchor_min = place.anchor_min;
  r.anchor_max = place.anchor_max;
  r.position = place.position;
  r.size = place.size;
  r.pivot = place.pivot;
  return o;
}

engine::Image* AddImage(engine::GameObject* object, const std::string& sprite_path, engine::Color color) {
  auto* image = object->AddComponent<engine::Image>();
  if (!sprite_path.empty()) image->sprite = engine::SpriteFromAsset(sprite_path);
  image->color = color;
  return image;
}

engine::Text* AddText(engine::GameObject* object, std::string text, float size, engine::Color color,
                      engine::Text::Align align, bool bold) {
  auto* label = object->AddComponent<engine::Text>();
  label->text = std::move(text);
  label->font_size = size;
  label->color = color;
  label->align = align;
  label->bold = bold;
  return label;
}

engine::GameObject* Label(engine::World& world, engine::GameObject* parent, std::string name, const Place& place,
                          std::string text, float size, engine::Color color) {
  engine::GameObject* o = Object(world, parent, std::move(name), place);
  AddText(o, std::move(text), size, color);
  return o;
}

engine::GameObject* ButtonObject(engine::World& world, engine::GameObject* parent, std::string name,
                                 const Place& place, const std::string& sprite_path, engine::Color color,
                                 std::string label, float label_size) {
  engine::GameObject* o = Object(world, parent, std::move(name), place);
  AddImage(o, sprite_path, color);
  o->AddComponent<engine::Button>();
  if (!label.empty()) {
    engine::GameObject* text = Object(world, o, "Label", Fill());
    AddText(text, std::move(label), label_size, engine::Color::Rgba(255, 255, 255), engine::Text::Align::Center, true);
    text->GetComponent<engine::Text>()->wrap = true;
  }
  return o;
}

void Bind(engine::GameObject* button, const std::string& component, const std::string& operation,
          std::vector<std::string> args) {
  if (auto* b = button->GetComponent<engine::Button>()) b->onClick.AddCall(component, operation, std::move(args));
}

}  // namespace app::scene
