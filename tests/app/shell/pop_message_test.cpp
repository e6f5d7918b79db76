#include <gtest/gtest.h>

#include "app/shell/pop_message.h"
#include "app/app_harness.h"
#include "engine/ui/layout_math.h"
#include "engine/ui/widgets.h"

namespace {

using app::PopMessage;
using testing_app::AppHarness;

// Toast copies under the host that are up (the template itself is the first
// child), in child order.
std::vector<engine::SceneObject*> Copies() {
  std::vector<engine::SceneObject*> copies;
  engine::SceneObject& host = PopMessage::Instance->sceneObject();
  for (std::size_t i = 1; i < host.childCount(); ++i)
    if (host.GetChild(i)->activeSelf()) copies.push_back(host.GetChild(i));
  return copies;
}

std::vector<std::string> Toasts() {
  std::vector<std::string> texts;
  for (engine::SceneObject* copy : Copies()) texts.push_back(copy->GetComponentInChildren<engine::Text>(true)->text());
  return texts;
}

TEST(PopMessageTest, ThreeToastsInOneFrameShowTogetherAndGoTogether) {
  AppHarness app;
  app.RunUntil(1);
  PopMessage::Instance->Show("one");
  PopMessage::Instance->Show("two");
  PopMessage::Instance->Show("three");
  app.RunUntil(1.01);
  EXPECT_EQ(Toasts(), (std::vector<std::string>{"one", "two", "three"}));
  // Shown at 1 with a life of 2 seconds, all three are due to go at 3; the checks sit 10 ms either
  // side.
  app.RunUntil(2.99);
  EXPECT_EQ(Toasts().size(), 3u);
  app.RunUntil(3.01);
  EXPECT_TRUE(Toasts().empty());
}

TEST(PopMessageTest, TwoToastsOneSecondApartOverlapForOneSecond) {
  AppHarness app;
  app.At(1, "call PopMessage.Show first");
  app.At(2, "call PopMessage.Show second");
  app.RunUntil(2.5);
  // The first lives from 1 to 3 and the second from 2 to 4, so both are up at 2.5.
  EXPECT_EQ(Toasts(), (std::vector<std::string>{"first", "second"}));
  app.RunUntil(3.01);
  EXPECT_EQ(Toasts(), (std::vector<std::string>{"second"}));
  app.RunUntil(4.01);
  EXPECT_TRUE(Toasts().empty());
}

TEST(PopMessageTest, ToastsUpTogetherAreStackedApartAndNeverMove) {
  AppHarness app;
  app.At(1, "call PopMessage.Show first");
  app.At(1.5, "call PopMessage.Show second");
  app.At(2, "call PopMessage.Show third");
  app.RunUntil(2.1);
  std::vector<engine::Rect> rects;
  for (engine::SceneObject* copy : Copies()) rects.push_back(engine::WorldRect(*copy));
  ASSERT_EQ(rects.size(), 3u);
  for (std::size_t i = 0; i < rects.size(); ++i)
    for (std::size_t j = i + 1; j < rects.size(); ++j) {
      const engine::Rect overlap = engine::Intersect(rects[i], rects[j]);
      EXPECT_TRUE(overlap.w <= 0 || overlap.h <= 0) << "toasts " << i << " and " << j << " overlap";
    }
  // The first goes; the others stay where they were, and a new one takes
  // the row that was freed, where the first toast was.
  app.At(3.1, "call PopMessage.Show fourth");
  app.RunUntil(3.2);
  ASSERT_EQ(Toasts(), (std::vector<std::string>{"second", "third", "fourth"}));
  const auto copies = Copies();
  EXPECT_EQ(engine::WorldRect(*copies[0]).y, rects[1].y);
  EXPECT_EQ(engine::WorldRect(*copies[1]).y, rects[2].y);
  EXPECT_EQ(engine::WorldRect(*copies[2]).y, rects[0].y);
}

// More toasts than rows fit: every one is drawn in the frame of its Show,
// the later ones in layers over the rows, each with a part of it in sight
// (no later toast hides it whole) and on the screen, and all go 2 s later.
TEST(PopMessageTest, SixToastsInOneFrameAreAllDrawnAndAllGoTwoSecondsLater) {
  AppHarness app;
  app.RunUntil(1);
  const std::vector<std::string> texts{"one", "two", "three", "four", "five", "six"};
  for (const std::string& text : texts) PopMessage::Instance->Show(text);
  // In the same frame, before any routine ran.
  EXPECT_EQ(Toasts(), texts);
  const engine::Rect screen = engine::WorldRect(app.world().root());
  const auto copies = Copies();
  ASSERT_EQ(copies.size(), texts.size());
  for (std::size_t i = 0; i < copies.size(); ++i) {
    const engine::Rect r = engine::WorldRect(*copies[i]);
    const engine::Rect on_screen = engine::Intersect(r, screen);
    EXPECT_TRUE(on_screen.w == r.w && on_screen.h == r.h) << texts[i] << " is off the screen";
    for (std::size_t j = i + 1; j < copies.size(); ++j) {
      const engine::Rect later = engine::WorldRect(*copies[j]);
      const engine::Rect overlap = engine::Intersect(r, later);
      EXPECT_FALSE(overlap.w == r.w && overlap.h == r.h) << texts[j] << " hides " << texts[i];
    }
  }
  app.RunUntil(2.99);
  EXPECT_EQ(Toasts(), texts);
  app.RunUntil(3.0);
  EXPECT_TRUE(Toasts().empty());
}

// A burst of any size: each toast is up from its Show to 2 s later, the
// ones after it too, and the stack starts from the lowest row once all
// have gone.
TEST(PopMessageTest, ABurstShowsEveryToastAtOnceAndALaterOneStillGetsItsTwoSeconds) {
  AppHarness app;
  app.RunUntil(1);
  for (int i = 0; i < 10'000; ++i) PopMessage::Instance->Show("burst " + std::to_string(i));
  EXPECT_EQ(Toasts().size(), 10'000u);
  app.RunUntil(1.5);
  PopMessage::Instance->Show("late");
  app.RunUntil(2.99);
  EXPECT_EQ(Toasts().size(), 10'001u);
  EXPECT_EQ(app.Traces("toast burst ").size(), 10'000u);
  app.RunUntil(3.01);
  EXPECT_EQ(Toasts(), (std::vector<std::string>{"late"}));
  app.RunUntil(3.49);
  EXPECT_EQ(Toasts(), (std::vector<std::string>{"late"}));
  app.RunUntil(3.51);
  EXPECT_TRUE(Toasts().empty());
  // Everything gone: the next toast takes the template's own place again.
  PopMessage::Instance->Show("alone");
  EXPECT_EQ(Copies().back()->rect().position, PopMessage::Instance->popup_prefab->rect().position);
}

TEST(PopMessageTest, AToastKeepsTheTemplatesLocalPlacementAndAnEmptyTextIsFine) {
  AppHarness app;
  app.RunUntil(0.5);
  engine::SceneObject* prefab = PopMessage::Instance->popup_prefab.Get();
  PopMessage::Instance->Show("");
  engine::SceneObject& host = PopMessage::Instance->sceneObject();
  engine::SceneObject* copy = host.GetChild(host.childCount() - 1);
  EXPECT_TRUE(copy->activeSelf());
  EXPECT_EQ(copy->rect().position, prefab->rect().position);
  EXPECT_EQ(copy->rect().size, prefab->rect().size);
  EXPECT_EQ(Toasts(), (std::vector<std::string>{""}));
}

TEST(PopMessageTest, ToastsGoWithTheirHost) {
  AppHarness app;
  app.RunUntil(1);
  for (int i = 0; i < 6; ++i) PopMessage::Instance->Show("t");
  engine::SceneObject& host = PopMessage::Instance->sceneObject();
  host.SetActive(false);
  app.RunUntil(1.5);
  host.SetActive(true);
  app.RunUntil(1.6);
  EXPECT_TRUE(Toasts().empty());
  PopMessage::Instance->Show("again");
  app.RunUntil(3.5);
  EXPECT_EQ(Toasts(), (std::vector<std::string>{"again"}));
  app.RunUntil(3.7);
  EXPECT_TRUE(Toasts().empty());
}

}  // namespace
