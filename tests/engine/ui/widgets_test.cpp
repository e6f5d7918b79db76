/*
 * Tests the interface widgets, layout groups, tweens and button calls by driving the components
 * directly. Each test builds its own world, calls a component and reads its state back, with no
 * drawing and no frame loop. Layouts and tweens therefore move just when a test calls
 * ApplyLayouts, Advance or AdvanceAll itself, which keeps the expected numbers exact.
 */
#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/tween/tween.h"
#include "engine/ui/bound_call.h"
#include "engine/ui/widgets.h"

namespace {

TEST(WidgetsTest, APointerTriggerIsBlockedWhenDisabledOrHidden) {
  engine::World world;
  engine::SceneObject* o = world.CreateObject("o");
  auto* trigger = o->AddComponent<engine::EventTrigger>();
  int downs = 0;
  trigger->onPointerDown.AddListener([&] { ++downs; });
  EXPECT_TRUE(trigger->PointerDown());
  trigger->SetEnabled(false);
  EXPECT_FALSE(trigger->PointerDown());
  trigger->SetEnabled(true);
  o->SetActive(false);
  EXPECT_FALSE(trigger->PointerDown());
  // Neither refused press reached the listener, so the count is still that of the first one.
  EXPECT_EQ(downs, 1);
}

TEST(WidgetsTest, ASliderClampsAndDrivesItsFill) {
  engine::World world;
  engine::SceneObject* fill = world.CreateObject("fill");
  auto* image = fill->AddComponent<engine::Image>();
  auto* slider = world.CreateObject("s")->AddComponent<engine::Slider>();
  slider->SetRange(0, 10);
  slider->SetFillObject(fill);
  struct Case {
    float set, value, fill;
  } cases[] = {{5, 5, 0.5f}, {-3, 0, 0}, {42, 10, 1}, {2.5f, 2.5f, 0.25f}};
  // The fill is the clamped value's share of the 0 to 10 range: 42 is held at 10 and fills 1, -3
  // is held at 0 and fills nothing, 2.5 fills 0.25.
  for (const Case& c : cases) {
    slider->SetValue(c.set);
    EXPECT_FLOAT_EQ(slider->value(), c.value) << c.set;
    EXPECT_FLOAT_EQ(image->fill_amount(), c.fill) << c.set;
  }
}

TEST(WidgetsTest, AnInputFieldKeepsItsLimitAndLineRule) {
  engine::World world;
  auto* field = world.CreateObject("f")->AddComponent<engine::InputField>();
  field->character_limit = 5;
  int changes = 0;
  field->onValueChanged.AddListener([&] { ++changes; });
  // "ação" takes four of the five places although it is six bytes long. The newline is dropped
  // without using a place, so "m" is the fifth and "ais" is cut.
  EXPECT_TRUE(field->Type("ação\nmais"));
  EXPECT_EQ(field->text(), "açãom");  // counted in code points; no newline on one line
  field->SetMultiline(true);
  // Zero lifts the limit: the text grows from five code points to eight.
  field->character_limit = 0;
  field->Type("\nok");
  EXPECT_EQ(field->text(), "açãom\nok");
  // One change for each Type call that altered the text, not one for each character.
  EXPECT_EQ(changes, 2);
  field->SetInteractable(false);
  EXPECT_FALSE(field->Type("x"));
}

TEST(WidgetsTest, LayoutGroupsSkipHiddenChildrenAndFitTheirContent) {
  engine::World world;
  engine::SceneObject* list = world.CreateObject("list");
  list->SetSize({500, 0});
  auto* group = list->AddComponent<engine::LayoutGroup>();
  engine::LayoutGroup::Shape shape;
  shape.spacing = 10;
  shape.padding_top = shape.padding_bottom = 5;
  shape.fit_content = true;
  group->SetShape(shape);
  for (int i = 0; i < 3; ++i) world.CreateObject("row", list)->SetSize({300, 100});
  list->GetChild(1)->SetActive(false);
  // Rows 300 wide are centred in the 500 of the list, so x is (500 - 300) / 2 = 100. The hidden
  // row takes neither height nor spacing: the last one starts at 5 + 100 + 10 = 115, and the
  // fitted height is 115 + 100 + 5 = 220.
  engine::ApplyLayouts(world.root());
  EXPECT_EQ(list->GetChild(0)->rect().position, (engine::Vec2{100, 5}));
  EXPECT_EQ(list->GetChild(2)->rect().position, (engine::Vec2{100, 115}));
  EXPECT_FLOAT_EQ(list->rect().size.y, 220);

  // The same shape is reused, so the spacing, padding and content fitting set above still hold.
  // With two columns the third child opens the second row.
  shape.kind = engine::LayoutGroup::Kind::Grid;
  shape.cell_size = {200, 150};
  shape.columns = 2;
  group->SetShape(shape);
  list->GetChild(1)->SetActive(true);
  engine::ApplyLayouts(world.root());
  EXPECT_EQ(list->GetChild(2)->rect().position.y, 5 + 150 + 10);
  EXPECT_FLOAT_EQ(list->rect().size.y, 5 + 150 + 10 + 150 + 5);
}

TEST(TweenTest, PlayPauseRestartAndBackwardsMoveBetweenTheEnds) {
  engine::World world;
  engine::SceneObject* o = world.CreateObject("o");
  auto* tween = o->AddComponent<engine::Tween>();
  tween->from = {0, 0};
  tween->to = {100, 0};
  tween->duration = 1;
  tween->ease = engine::Tween::Ease::Linear;
  tween->Play();
  tween->Advance(0.25);
  EXPECT_FLOAT_EQ(o->rect().position.x, 25);
  tween->Pause();
  engine::Tween::AdvanceAll(world, 0.5);  // paused: no change
  EXPECT_FLOAT_EQ(o->rect().position.x, 25);
  tween->Play();
  tween->Advance(2);  // runs to the end and stops
  EXPECT_FLOAT_EQ(o->rect().position.x, 100);
  EXPECT_FALSE(tween->IsPlaying());
  // From the end, half of the one-second duration leads back to the middle.
  tween->PlayBackwards();
  tween->Advance(0.5);
  EXPECT_FLOAT_EQ(o->rect().position.x, 50);
  // Restart puts the object back at its start at once, with no Advance, and turns the direction
  // forwards again.
  tween->Restart();
  EXPECT_FLOAT_EQ(o->rect().position.x, 0);
  EXPECT_TRUE(tween->IsPlaying());
  EXPECT_FALSE(tween->IsBackwards());
}

TEST(TweenTest, AnEndlessYoyoKeepsGoingBackAndForth) {
  engine::World world;
  engine::SceneObject* o = world.CreateObject("o");
  auto* tween = o->AddComponent<engine::Tween>();
  tween->kind = engine::Tween::Kind::Scale;
  tween->from = {1, 1};
  tween->to = {2, 2};
  tween->ease = engine::Tween::Ease::Linear;
  tween->loops = -1;
  tween->loop_type = engine::Tween::LoopType::Yoyo;
  tween->Play();
  tween->Advance(1.5);
  EXPECT_FLOAT_EQ(o->rect().scale.x, 1.5f);
  // With loops at -1 even a step this long does not end the play.
  tween->Advance(100);
  EXPECT_TRUE(tween->IsPlaying());
}

// A component with one operation, counting its calls.
class Counter : public engine::Component {
public:
  CT_COMPONENT(Counter)
  int bumps = 0;
  void Bump() { ++bumps; }
  using Operations = engine::Operations<engine::Op<&Counter::Bump>>;
};

TEST(WorldsTest, TwoWorldsKeepTheirOwnTweensAndTheirButtonsCallTheirOwnComponents) {
  struct Side {
    engine::World world;
    engine::Tween* tween = nullptr;
    engine::Button* button = nullptr;
    Counter* counter = nullptr;
  };
  auto make = [](Side& s) {
    engine::SceneObject* o = s.world.CreateObject("o");
    s.tween = o->AddComponent<engine::Tween>();
    s.tween->to = {100, 0};
    s.tween->ease = engine::Tween::Ease::Linear;
    s.button = o->AddComponent<engine::Button>();
    // The call names a method and no object, and the Counter is added after it. The click has to
    // find the Counter of its own side.
    s.button->onClick.Add(engine::Call<&Counter::Bump>());
    s.counter = o->AddComponent<Counter>();
    s.tween->Play();
  };
  // The order matters: a lookup that went to the newest world would pass for b, so the checks
  // below advance and click a.
  Side a, b;  // b is made last
  make(a);
  make(b);
  engine::Tween::AdvanceAll(a.world, 0.5);
  EXPECT_FLOAT_EQ(a.tween->elapsed(), 0.5);
  EXPECT_FLOAT_EQ(b.tween->elapsed(), 0);
  a.button->Click();
  EXPECT_EQ(a.counter->bumps, 1);
  EXPECT_EQ(b.counter->bumps, 0);
}

}  // namespace
