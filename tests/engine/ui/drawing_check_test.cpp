// The drawing check: a frame that stands because the model's version did
// not move is compared with the model listed from scratch. A value written
// around the model (here the pixels of a picture whose data the image
// shares with a careless owner) leaves the screen stale, and the check says
// so; one written through the model is drawn and the check has nothing to
// say.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/host/headless_host.h"
#include "engine/host/screenshot.h"
#include "engine/ui/widgets.h"

namespace {

using engine::Color;

// A 4 x 4 picture of one colour.
std::shared_ptr<engine::PixelImage> Plain(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  auto pixels = std::make_shared<engine::PixelImage>();
  pixels->width = pixels->height = 4;
  for (int i = 0; i < 16; ++i) pixels->rgba.insert(pixels->rgba.end(), {r, g, b, 255});
  return pixels;
}

struct Scene {
  engine::World world;
  engine::Image* image = nullptr;
  std::shared_ptr<engine::SpriteData> shared;  // what a careless owner keeps
  Scene() {
    engine::SceneObject* box = world.CreateObject("Box");
    box->SetSize({400, 400});
    image = box->AddComponent<engine::Image>();
    shared = std::make_shared<engine::SpriteData>();
    shared->name = "red";
    shared->pixels = Plain(255, 0, 0);
    image->SetSprite(shared);
  }
};

TEST(DrawingCheckTest, AValueWrittenAroundTheModelIsFoundAndOneWrittenThroughItIsNot) {
  Scene scene;
  engine::OffscreenView view(270, 480);
  ASSERT_TRUE(view.IsValid()) << view.error();
  std::vector<std::string> stale;
  view.SetStaleHandler([&](const std::string& where) { stale.push_back(where); });
  view.DrawFollowingModel(scene.world, 0);
  view.DrawFollowingModel(scene.world, 0);
  EXPECT_TRUE(stale.empty()) << stale.front();

  scene.image->SetColor(Color::Rgba(0, 255, 0));  // through the model
  view.DrawFollowingModel(scene.world, 0);
  view.DrawFollowingModel(scene.world, 0);
  EXPECT_TRUE(stale.empty()) << stale.front();

  scene.shared->pixels = Plain(0, 0, 255);  // around it: blue should show
  view.DrawFollowingModel(scene.world, 0);
  ASSERT_EQ(stale.size(), 1u) << "the stale frame went unnoticed";
  EXPECT_NE(stale[0].find("the model draws"), std::string::npos) << stale[0];
}

TEST(DrawingCheckDeathTest, AHeadlessRunUnderTheCheckEndsAtAStaleFrame) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        ::setenv("CATTRANSLATOR_CHECK_DRAWING", "1", 1);
        Scene scene;
        engine::HeadlessHost host(scene.world, engine::FrameStep{1, 60}, nullptr);
        host.RunUntil(100'000'000);
        scene.shared->pixels = Plain(0, 0, 255);
        host.RunUntil(200'000'000);
      },
      "drawing check \\(headless\\): frame [0-9]+ at 0\\.1[0-9]+ s stands by the model's version, but the model draws "
      "otherwise");
}

}  // namespace
