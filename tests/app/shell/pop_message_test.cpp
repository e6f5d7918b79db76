#include <gtest/gtest.h>

#include "app/shell/pop_message.h"
#include "app/app_harness.h"
#include "engine/ui/widgets.h"

namespace {

using app::PopMessage;
using testing_app::AppHarness;

// Toast copies under the host (the template itself is its first child).
std::vector<std::string> Toasts() {
  std::vector<std::string> texts;
  engine::GameObject& host = PopMessage::Instance->gameObject();
  for (std::size_t i = 1; i < host.childCount(); ++i)
    texts.push_back(host.GetChild(i)->GetComponentInChildren<engine::Text>(true)->text);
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
  EXPECT_EQ(Toasts(), (std::vector<std::string>{"first", "second"}));
  app.RunUntil(3.01);
  EXPECT_EQ(Toasts(), (std::vector<std::string>{"second"}));
  app.RunUntil(4.01);
  EXPECT_TRUE(Toasts().empty());
}

TEST(PopMessageTest, AToastKeepsTheTemplatesLocalPlacementAndAnEmptyTextIsFine) {
  AppHarness app;
  app.RunUntil(0.5);
  engine::GameObject* prefab = PopMessage::Instance->popup_prefab.Get();
  PopMessage::Instance->Show("");
  engine::GameObject& host = PopMessage::Instance->gameObject();
  engine::GameObject* copy = host.GetChild(host.childCount() - 1);
  EXPECT_TRUE(copy->activeSelf());
  EXPECT_EQ(copy->rect().position, prefab->rect().position);
  EXPECT_EQ(copy->rect().size, prefab->rect().size);
  EXPECT_EQ(Toasts(), (std::vector<std::string>{""}));
}

}  // namespace
