// Every test ad says it is one: the full-screen ad and the banner strip,
// with a creative picture of the ad server's or the plain card.
#include "sdk/ads/test_ad_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/i18n/localization.h"
#include "engine/platform/application.h"
#include "engine/ui/widgets.h"
#include "sdk/sdk_fixture.h"

namespace {

class TestAdViewTest : public sdk_test::SdkWorld {
protected:
  std::string BadgeText(const std::string& root) {
    engine::SceneObject* badge = world_.FindPath(root + "/Badge/Label");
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
      // Which kind it is, over the ad server's picture or on the card.
      engine::SceneObject* kind = world_.FindPath(picture ? "TestAd/Kind" : "TestAd/Creative/Title");
      ASSERT_NE(kind, nullptr);
      EXPECT_EQ(kind->GetComponent<engine::Text>()->text(), "Test interstitial ad");
    }
    sdk::ads::TestBannerStrip banner(&world_, "unit", sdk::ads::AdSize{320, 50}, sdk::ads::AdPosition::Bottom, creative, [] {});
    banner.SetVisible(true);
    EXPECT_EQ(BadgeText("TestBanner"), "TEST AD");
    // Drawn over the creative: after it among the strip's children.
    engine::SceneObject* strip = world_.FindPath("TestBanner");
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->GetChild(strip->childCount() - 1)->name(), "Badge");
  }
}

// The plain card speaks the app's language, and its title and kind line
// name the kind of ad it is.
TEST_F(TestAdViewTest, ThePlainCardIsLabelledInTheUsersLanguage) {
  engine::Localization& table = engine::Localization::Current();
  ASSERT_TRUE(table.LoadFile(engine::Application::AssetsDir() + "/i18n/strings.json"));
  struct Case {
    const char* language;
    sdk::ads::AdKind kind;
    const char* badge;
    const char* title;
    const char* kind_line;
    const char* unit_line;
    const char* close;
  } cases[] = {
      {"English", sdk::ads::AdKind::AppOpen, "TEST AD", "Test app-open ad", "Kind: app-open", "Unit: u-linux", "Close"},
      {"English", sdk::ads::AdKind::Interstitial, "TEST AD", "Test interstitial ad", "Kind: interstitial",
       "Unit: u-linux", "Close"},
      {"Portuguese", sdk::ads::AdKind::AppOpen, "ANÚNCIO DE TESTE", "Anúncio de teste: abertura do app",
       "Tipo: abertura do app", "Unidade: u-linux", "Fechar"},
      {"Spanish", sdk::ads::AdKind::Rewarded, "ANUNCIO DE PRUEBA", "Anuncio de prueba: con premio",
       "Tipo: con premio", "Unidad: u-linux", "Cerrar"},
  };
  auto text = [this](const std::string& path) {
    engine::SceneObject* o = world_.FindPath(path);
    return o ? o->GetComponent<engine::Text>()->text() : std::string("(none)");
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    table.SetLanguage(c.language);
    sdk::ads::TestAdView ad(&world_, c.kind, "u-linux", {}, [] {}, [] {});
    EXPECT_EQ(BadgeText("TestAd"), c.badge);
    EXPECT_EQ(text("TestAd/Creative/Title"), c.title);
    EXPECT_EQ(text("TestAd/Creative/Kind"), c.kind_line);
    EXPECT_EQ(text("TestAd/Creative/Unit"), c.unit_line);
    EXPECT_EQ(text("TestAd/Close/Label"), c.close);
  }
  table.SetLanguage("English");
}

}  // namespace
