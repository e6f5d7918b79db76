/*
 * Supplies the building blocks from which the scene's sections are put together. Object creates
 * and places a bare object; the other makers add images, text or buttons to one, and the larger
 * ones (buttons, cards, dimmed layers) are composed from the smaller. Each returns what it made or
 * was given, so calls can be nested and the result wired further by the caller. Nothing is kept
 * here between calls. The tween helpers at the end only fill in a Tween's fields.
 */
#include "app/scene/scene_kit.h"

#include "app/scene/localized_text.h"

namespace app::scene {

// A null parent makes a top-level object, as for the canvas and the managers.
engine::SceneObject* Object(engine::World& world, engine::SceneObject* parent, std::string name, const Place& place) {
  engine::SceneObject* o = world.CreateObject(std::move(name), parent);
  // Works on a copy, so fields that Place does not cover keep their values and the object changes
  // only at SetRect.
  engine::RectLayout r = o->rect();
  r.anchor_min = place.anchor_min;
  r.anchor_max = place.anchor_max;
  r.position = place.position;
  r.size = place.size;
  r.pivot = place.pivot;
  o->SetRect(r);
  return o;
}

// An empty path sets no sprite and leaves only the colour; rules and dimmed layers are made that
// way, as are pictures whose sprite is set later.
engine::Image* AddImage(engine::SceneObject* object, const std::string& sprite_path, engine::Color color) {
  auto* image = object->AddComponent<engine::Image>();
  if (!sprite_path.empty()) image->SetSprite(engine::SpriteFromAsset(sprite_path));
  image->SetColor(color);
  return image;
}

// For artwork that must not be stretched when its box has other proportions than the picture.
engine::Image* Picture(engine::SceneObject* object, const std::string& sprite_path, engine::Color color) {
  engine::Image* image = AddImage(object, sprite_path, color);
  image->SetPreserveAspect(true);
  return image;
}

// Lets presses through to what lies behind. Icons on a button need this, or they would take the
// press in place of the button. The pointer must not be null.
engine::Image* Passive(engine::Image* image) {
  image->raycast_target = false;
  return image;
}

// Shows the text as given, with no translation: for names, and for labels filled in later.
engine::Text* AddText(engine::SceneObject* object, std::string text, float size, engine::Color color,
                      engine::Text::Align align, bool bold) {
  auto* label = object->AddComponent<engine::Text>();
  label->SetText(std::move(text));
  label->SetFontSize(size);
  label->SetColor(color);
  label->SetAlign(align);
  label->SetBold(bold);
  return label;
}

// The source text shows until LocalizedText starts and replaces it with the table's entry, so it
// must match the table's wording.
engine::Text* AddLocalizedText(engine::SceneObject* object, const std::string& source, float size,
                               engine::Color color, engine::Text::Align align, bool bold) {
  engine::Text* text = AddText(object, source, size, color, align, bold);
  object->AddComponent<LocalizedText>()->source = source;
  return text;
}

engine::SceneObject* Label(engine::World& world, engine::SceneObject* parent, std::string name, const Place& place,
                          const std::string& source, float size, engine::Color color, bool bold,
                          engine::Text::Align align) {
  engine::SceneObject* o = Object(world, parent, std::move(name), place);
  AddLocalizedText(o, source, size, color, align, bold);
  return o;
}

engine::SceneObject* ButtonObject(engine::World& world, engine::SceneObject* parent, std::string name,
                                 const Place& place, const std::string& sprite_path, engine::Color color,
                                 const std::string& source, float label_size) {
  engine::SceneObject* o = Object(world, parent, std::move(name), place);
  AddImage(o, sprite_path, color);
  o->AddComponent<engine::Button>();
  // The child's name matters: callers reach the text through Find("Label"). With an empty source
  // there is no such child and label_size has no effect.
  if (!source.empty()) Label(world, o, "Label", Inset(12), source, label_size, palette::kWhite, true);
  return o;
}

engine::SceneObject* IconButton(engine::World& world, engine::SceneObject* parent, std::string name,
                               const Place& place, const std::string& sprite_path, engine::Color color) {
  engine::SceneObject* o = Object(world, parent, std::move(name), place);
  // Not made passive: this picture is the button's own surface and has to receive the press.
  Picture(o, sprite_path, color);
  o->AddComponent<engine::Button>();
  return o;
}

engine::SceneObject* RoundButton(engine::World& world, engine::SceneObject* parent, std::string name,
                                const Place& place, const std::string& icon, float icon_size) {
  engine::SceneObject* b =
      ButtonObject(world, parent, std::move(name), place, "art/circle.png", engine::Color{1, 1, 1, 0.16f});
  Passive(Picture(Object(world, b, "Icon", At(0.5f, 0.5f, icon_size, icon_size)), icon, palette::kWhite));
  return b;
}

engine::SceneObject* CloseButton(engine::World& world, engine::SceneObject* panel, std::string name) {
  // Anchored to the panel's top-right corner, so it fits a panel of any size: its centre is 78
  // units in from both edges, which on a 920-wide card is x 842. It has no action until the caller
  // binds one.
  engine::SceneObject* close =
      ButtonObject(world, panel, std::move(name), {{1, 0}, {1, 0}, {-78, 78}, {104, 104}}, "art/circle.png",
                   palette::kPurple);
  Passive(Picture(Object(world, close, "Icon", At(0.5f, 0.5f, 60, 60)), "art/icon_close.png", palette::kWhite));
  return close;
}

engine::SceneObject* Dimmer(engine::World& world, engine::SceneObject* parent, std::string name) {
  engine::SceneObject* o = Object(world, parent, std::move(name), Fill());
  AddImage(o, "", palette::kDim);  // takes presses: nothing below reacts
  return o;
}

engine::SceneObject* Card(engine::World& world, engine::SceneObject* parent, std::string name, const Place& place,
                         const std::string& sprite_path, engine::Color color) {
  engine::SceneObject* card = Object(world, parent, std::move(name), place);
  // 64 larger than the card in both directions and 16 lower, so it shows 32 units at the sides, 16
  // above and 48 below. Added first, it lies under the background.
  Passive(AddImage(Object(world, card, "Shadow", {{0, 0}, {1, 1}, {0, 16}, {64, 64}}), "art/panel_shadow.png",
                   palette::kWhite));
  // Left able to take presses, so a tap on an empty part of the card does not reach what is behind
  // it.
  AddImage(Object(world, card, "Background", Fill()), sprite_path, color);
  return card;
}

// Adds a Button only if there is none, so repeated calls add actions to the same event. The
// reference points into that component and is valid only as long as it lives.
engine::UiEvent& OnClick(engine::SceneObject* button) {
  auto* b = button->GetComponent<engine::Button>();
  if (!b) b = button->AddComponent<engine::Button>();
  return b->onClick;
}

engine::Tween* Spin(engine::SceneObject* object, float seconds_per_turn, bool autoplay) {
  auto* tween = object->AddComponent<engine::Tween>();
  tween->kind = engine::Tween::Kind::Rotate;
  tween->from = {0, 0};
  tween->to = {360, 0};
  tween->duration = seconds_per_turn;
  // A constant speed makes the step from 360 back to 0 invisible; any easing would show as a hitch
  // at each turn.
  tween->ease = engine::Tween::Ease::Linear;
  tween->loops = -1;
  tween->autoplay = autoplay;
  return tween;
}

engine::Tween* Pulse(engine::SceneObject* object, float peak, float seconds) {
  auto* tween = object->AddComponent<engine::Tween>();
  tween->kind = engine::Tween::Kind::Scale;
  tween->from = {1, 1};
  tween->to = {peak, peak};
  tween->duration = seconds;
  tween->ease = engine::Tween::Ease::InOutSine;
  tween->loops = -1;
  // Plays every second pass backwards, so the scale glides back to 1; a plain repeat would jump
  // there from the peak.
  tween->loop_type = engine::Tween::LoopType::Yoyo;
  return tween;
}

engine::Tween* PopIn(engine::SceneObject* object, float from, float seconds) {
  auto* tween = object->AddComponent<engine::Tween>();
  tween->kind = engine::Tween::Kind::Scale;
  tween->from = {from, from};
  tween->to = {1, 1};
  tween->duration = seconds;
  // OutBack runs a little past full size before settling at 1, which gives the pop.
  tween->ease = engine::Tween::Ease::OutBack;
  return tween;
}

}  // namespace app::scene
