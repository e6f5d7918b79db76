// Every test ad says it is one: the full-screen ad and the banner strip,
// with a creative picture of the ad server's or the plain card.
#include "sdk/ads/test_ad_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/ui/widgets.h"
#include "sdk/sdk_fixture.h"

namespace {

class TestAdViewTest : public sdk_test::SdkWorld {
protected:
  std::string BadgeText(const std::string& root) {
    engine::GameObject* badge = world_.FindPath(root + "/Badge/Label");
    if (!badge || !badge->activeInHierarchy()) return "";
    auto* text = badge->GetComponent<engine::Text>();
    return text ? text->text() : "";
  }
};

TEST_F(TestAdViewTest, EveryTestAdIsLabelledWithOrWithoutACreativePicture) {
  auto pixels = std::make_shared<engine::PixelImage>();
  pixels->width = pixels->height = 4;
  pixels->rgba.assign(4 * 4 * 4, 200);
  for (const bool picture : {false, true}) {
    SCOPED_TRACE(picture ? "creative picture" : "plain card");
    sdk::ads::AdCreative creative;
    if (picture) creative.image = engine::SpriteFromPixels("creative", pixels);
    {
      sdk::ads::TestAdView ad(&world_, sdk::ads::AdKind::Interstitial, "unit", creative, [] {}, [] {});
      EXPECT_EQ(BadgeText("TestAd"), "TEST AD");
    }
    sdk::ads::TestBannerStrip banner(&world_, "unit", sdk::ads::AdSize{320, 50}, sdk::ads::AdPosition::Bottom, creative, [] {});
    banner.SetVisible(true);
    EXPECT_EQ(BadgeText("TestBanner"), "TEST AD");
    // Drawn over the creative: after it among the strip's children.
    engine::GameObject* strip = world_.FindPath("TestBanner");
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->GetChild(strip->childCount() - 1)->name(), "Badge");
  }
}

}  // namespace
