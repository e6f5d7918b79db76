/*
 * Builds the scene objects of the SDK screens from a few pieces: Root and Child create and place
 * an object, Fill and Caption add an image or a text to it, and ButtonBox combines them. The
 * returned pointers don't own anything; a screen keeps its root in a Ref and hands that to Remove
 * when it closes.
 */
#include "sdk/common/overlay_kit.h"

#include "engine/core/world.h"
#include "engine/i18n/localization.h"

namespace sdk::overlay {

namespace {

void Placed(engine::SceneObject* o, const Place& place) {
  // Starts from the object's current layout, so whatever Place does not carry keeps its value.
  engine::RectLayout r = o->rect();
  r.anchor_min = place.anchor_min;
  r.anchor_max = place.anchor_max;
  r.position = place.position;
  r.size = place.size;
  r.pivot = place.pivot;
  o->SetRect(r);
}
}  // namespace

engine::SceneObject* Root(engine::World& world, const std::string& name, const Place& place) {
  engine::SceneObject* o = world.CreateObject(name, nullptr);
  Placed(o, place);
  return o;
}

engine::SceneObject* Child(engine::SceneObject* parent, const std::string& name, const Place& place) {
  engine::SceneObject* o = parent->world().CreateObject(name, parent);
  Placed(o, place);
  return o;
}

engine::Image* Fill(engine::SceneObject* object, engine::Color color, bool takes_presses) {
  auto* image = object->AddComponent<engine::Image>();
  image->SetColor(color);
  // A decoration such as the test ad's badge passes false, so that it does not catch presses
  // itself.
  image->raycast_target = takes_presses;
  return image;
}

std::string Local(const char* source) {
  std::string text = engine::Localization::Current().Lookup(source);
  // An empty lookup result counts as untranslated, so a missing entry shows the source text and
  // not a blank label.
  return text.empty() ? std::string(source) : text;
}

engine::Text* Caption(engine::SceneObject* object, std::string text, float size, engine::Color color, bool bold) {
  auto* label = object->AddComponent<engine::Text>();
  label->SetText(std::move(text));
  label->SetFontSize(size);
  label->SetColor(color);
  label->SetBold(bold);
  label->SetAlign(engine::Text::Align::Center);
  return label;
}

engine::SceneObject* ButtonBox(engine::SceneObject* parent, const std::string& name, const Place& place,
                              engine::Color color, const std::string& caption, float size,
                              std::function<void()> click) {
  engine::SceneObject* o = Child(parent, name, place);
  Fill(o, color);
  auto* button = o->AddComponent<engine::Button>();
  button->onClick.AddListener(std::move(click));
  // The label must stay the box's first child: TestAdView reaches it with GetChild(0) to change
  // the close caption.
  Caption(Child(o, "Label", Whole()), caption, size, engine::Color::Rgba(255, 255, 255), true);
  return o;
}

// Names are raised in list order, so the last one ends on top: {"TestAd", "ConsentForm"} puts the
// form over the ad. An object already being destroyed is passed over, since a live one of the same
// name may follow it.
void RaiseToTop(engine::World& world, std::initializer_list<const char*> names) {
  for (const char* name : names)
    for (const auto& child : world.root().children())
      if (child->name() == name && !child->IsDestroying()) {
        child->SetParent(nullptr);
        // Reparenting changes the list being walked, so the loop must end here; only the first
        // match is moved.
        break;
      }
}

void Remove(engine::Ref<engine::SceneObject>& object) {
  // The Ref gives null once the object is gone, so a second call, or one for a screen never built,
  // does nothing.
  if (engine::SceneObject* o = object.Get())
    if (!o->IsDestroying()) o->world().Destroy(o);
  object.Reset();
}

}  // namespace sdk::overlay
