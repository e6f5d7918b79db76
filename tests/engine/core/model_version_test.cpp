// The world's model version: every drawn value written through the model
// moves it when the value changes, and only then; the layout pass rests on
// it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/ui/widgets.h"

namespace {

using engine::Color;
using engine::SceneObject;
using engine::Vec2;

// Each case runs its write twice against the same world: the first call has to raise the version,
// the second, with the value already in place, has to leave it alone. For position, the first
// SetPosition({10, 20}) moves the object and counts, and the repeat finds {10, 20} there and does
// not.
TEST(ModelVersionTest, EachDrawnValueMovesTheVersionWhenItChangesAndNotWhenWrittenAgain) {
  engine::World world;
  SceneObject* object = world.CreateObject("Object");
  // A second object for the cases that need a target: it is switched inactive, handed to the
  // slider and the scroll area as a reference, and at the end moved under the first object.
  SceneObject* other = world.CreateObject("Other");
  auto* image = object->AddComponent<engine::Image>();
  auto* text = object->AddComponent<engine::Text>();
  auto* button = object->AddComponent<engine::Button>();
  auto* field = object->AddComponent<engine::InputField>();
  auto* slider = object->AddComponent<engine::Slider>();
  auto* scroll = object->AddComponent<engine::ScrollRect>();
  auto* group = object->AddComponent<engine::LayoutGroup>();
  // Made once, outside the cases, so that both calls of the picture case pass the same sprite.
  const engine::Sprite sprite = engine::SpriteFromAsset("art/icon.png");
  engine::LayoutGroup::Shape grid;
  grid.kind = engine::LayoutGroup::Kind::Grid;

  struct Case {
    const char* what;
    // Called twice, so it must write a fixed value; a toggle or an increment would change the
    // model again on the second call.
    std::function<void()> write;
  };
  // The cases share their objects and run in this order, with nothing put back between them. A new
  // case needs a value that differs from what the object holds by then, or its first write changes
  // nothing and the check fails. The slider's 3, for one, lies within the range 0 to 10 set just
  // before it.
  const std::vector<Case> cases = {
      {"position", [&] { object->SetPosition({10, 20}); }},
      {"size", [&] { object->SetSize({30, 40}); }},
      {"anchors", [&] { object->SetAnchors({0, 0}, {1, 1}); }},
      {"pivot", [&] { object->SetPivot({0, 1}); }},
      {"scale", [&] { object->SetScale({2, 2}); }},
      {"rotation", [&] { object->SetRotation(45); }},
      {"active flag", [&] { other->SetActive(false); }},
      {"enabled flag", [&] { image->SetEnabled(false); }},
      {"image picture", [&] { image->SetSprite(sprite); }},
      {"image colour", [&] { image->SetColor(Color::Rgba(1, 2, 3)); }},
      {"image fill", [&] { image->SetFill(engine::Image::Fill::Radial); }},
      {"image fill amount", [&] { image->SetFillAmount(0.5f); }},
      {"image aspect", [&] { image->SetPreserveAspect(true); }},
      {"label text", [&] { text->SetText("Miau"); }},
      {"label size", [&] { text->SetFontSize(20); }},
      {"label colour", [&] { text->SetColor(Color::Rgba(9, 9, 9)); }},
      {"label alignment", [&] { text->SetAlign(engine::Text::Align::Left); }},
      {"label weight", [&] { text->SetBold(true); }},
      {"label wrapping", [&] { text->SetWrap(false); }},
      {"button usable", [&] { button->SetInteractable(false); }},
      {"button held", [&] { button->SetPressed(true); }},
      {"field text", [&] { field->SetText("ok"); }},
      {"field placeholder", [&] { field->SetPlaceholder("..."); }},
      {"field lines", [&] { field->SetMultiline(true); }},
      {"field usable", [&] { field->SetInteractable(false); }},
      {"field focus", [&] { field->SetFocused(true); }},
      {"slider range", [&] { slider->SetRange(0, 10); }},
      {"slider value", [&] { slider->SetValue(3); }},
      {"slider fill", [&] { slider->SetFillObject(other); }},
      {"slider handle", [&] { slider->SetHandle(other); }},
      {"scroll content", [&] { scroll->SetContent(other); }},
      {"scroll directions", [&] { scroll->SetDirections(true, false); }},
      {"scroll position", [&] { scroll->SetNormalizedPosition({0.5f, 0.5f}); }},
      {"layout shape", [&] { group->SetShape(grid); }},
      {"tree shape", [&] { other->SetParent(object); }},
  };
  for (const Case& c : cases) {
    const std::uint64_t before = world.model_version();
    c.write();
    // Greater, not one more: a single write may move the version by several steps.
    EXPECT_GT(world.model_version(), before) << c.what << " did not move the version";
    if (std::string(c.what) == "tree shape") continue;  // moving to the end again is a change of order
    const std::uint64_t after = world.model_version();
    c.write();
    EXPECT_EQ(world.model_version(), after) << c.what << " written again with the same value moved the version";
  }
}

TEST(ModelVersionTest, TheLayoutPassRunsOnlyAfterAChangeAndUntilItMovesNothing) {
  engine::World world;
  SceneObject* list = world.CreateObject("List");
  // The height starts at 0, so the 100 expected below can only come from the layout pass.
  list->SetSize({500, 0});
  auto* group = list->AddComponent<engine::LayoutGroup>();
  engine::LayoutGroup::Shape shape;
  // With this the list takes its height from its content, here the one row: 100 at first, 250
  // after the row grows.
  shape.fit_content = true;
  group->SetShape(shape);
  SceneObject* row = world.CreateObject("Row", list);
  row->SetSize({300, 100});
  engine::LayoutPass pass(world);

  pass.Run();
  EXPECT_FLOAT_EQ(list->rect().size.y, 100);
  const std::uint64_t placed = world.model_version();
  pass.Run();  // the second pass moves nothing: the version stands from here
  EXPECT_EQ(world.model_version(), placed);

  // A row written around the pass's back is not seen while nothing moves
  // the version; through a setter, the next pass places it.
  row->SetSize({300, 250});
  // A single run has to be enough to carry the row's new height to the list.
  pass.Run();
  EXPECT_FLOAT_EQ(list->rect().size.y, 250);
}

}  // namespace
