// The house banner and interstitial, and the more-apps panel builder, over
// a catalogue put into the controller as a load leaves it.
#include <gtest/gtest.h>

#include <map>

#include "app/crosspromo/crosspromo_support.h"
#include "app/shell/bellwick_manager.h"
#include "engine/ui/layout_math.h"

namespace {

using crosspromo_test::Builder;
using crosspromo_test::ButtonNames;
using crosspromo_test::CountInfo;
using crosspromo_test::Promo;
using engine::Channel;
using testing_app::AppHarness;

// n apps named A, B, C...; icons for those not in missing.
void LoadCatalogue(int n, const std::string& missing = "") {
  // The three lists are parallel, with index i meaning the same app in each, so they are emptied
  // and refilled together. A second call therefore replaces the earlier catalogue instead of
  // adding to it.
  app::Crosspromotion& p = Promo();
  p.data.clear();
  p.sprites.clear();
  p.names.clear();
  for (int i = 0; i < n; ++i) {
    // The name is one letter counted from A, so i = 2 gives "C"; n must stay at 26 or below to
    // remain within the letters.
    const std::string name(1, static_cast<char>('A' + i));
    app::AppData entry;
    entry.icon = "https://h/" + name + ".png";
    entry.link = "https://go.example/" + name;
    entry.name = name;
    p.data.push_back(entry);
    p.names.push_back(name);
    auto pixels = std::make_shared<engine::PixelImage>();
    pixels->width = pixels->height = 1;
    pixels->rgba = {1, 2, 3, 255};
    // missing is read as a set of letters: with "C", the entry at index 2 gets a null sprite. The
    // null is still pushed, because leaving it out would shift every later icon onto the wrong
    // app.
    p.sprites.push_back(missing.find(name) == std::string::npos ? engine::SpriteFromPixels(name, pixels) : nullptr);
  }
}

// Relies on the layout the banner and the interstitial share: child 0 holds the picture, child 1
// the label.
std::string ShownName(const engine::SceneObject& ad) {
  return ad.GetChild(1)->GetComponent<engine::Text>()->text();
}

// GoogleTest builds a new fixture for each test, so each one starts with its own app, log and
// traces, and the counts below begin at zero.
class HouseAdsTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(app.ok());
    app.RunUntil(0.5);  // the real catalogue never comes: its server is a closed port
  }
  AppHarness app;
};

TEST_F(HouseAdsTest, EmptyListsWarnAndChangeNothing) {
  engine::SceneObject* backdrop = app::BellwickManager::Instance->BannerBG.Get();
  ASSERT_NE(backdrop, nullptr);
  // Switched on by hand so that the check below can tell an untouched backdrop from one that a
  // show has hidden.
  backdrop->SetActive(true);
  Promo().ShowBanner();
  Promo().ShowInterstitial();
  EXPECT_EQ(CountInfo(app, Channel::Warning, "NO IMAGE FOR BANNER"), 1);
  EXPECT_EQ(CountInfo(app, Channel::Warning, "NO IMAGE FOR INTERSTITIAL"), 1);
  EXPECT_FALSE(Promo().banner->activeSelf());
  EXPECT_FALSE(Promo().interstitial->activeSelf());
  EXPECT_TRUE(backdrop->activeSelf());
  Promo().HideBanner();  // hidden already: no effect
  EXPECT_FALSE(Promo().banner->activeSelf());
}

TEST_F(HouseAdsTest, ABannerShowsOneAppAndATapOpensIt) {
  LoadCatalogue(1);
  // With a single app the only valid pick is index 0, so repeated shows would expose a pick that
  // runs past the end.
  for (int i = 0; i < 5; ++i) {
    Promo().ShowBanner();
    EXPECT_EQ(ShownName(*Promo().banner), "A");
  }
  EXPECT_FALSE(app::BellwickManager::Instance->BannerBG->activeSelf());
  LoadCatalogue(6);
  Promo().ShowBanner();
  Promo().ShowBanner();  // the second show replaces picture, name and tap target
  const std::string name = ShownName(*Promo().banner);
  // LoadCatalogue names each sprite after its app, so equal names prove that picture and label
  // came from the same index.
  EXPECT_EQ(Promo().banner->GetChild(0)->GetComponent<engine::Image>()->sprite()->name, name);
  Promo().banner->GetComponent<engine::Button>()->Click();
  // The whole trace list is compared: after seven shows one click must open exactly one link, so
  // handlers from earlier shows may not pile up.
  EXPECT_EQ(app.Traces("open URL "), std::vector<std::string>{"open URL https://go.example/" + name});
  EXPECT_TRUE(Promo().banner->activeSelf()) << "a banner stays up until hidden";
  Promo().HideBanner();
  EXPECT_FALSE(Promo().banner->activeSelf());
}

TEST_F(HouseAdsTest, AnInterstitialTapOpensTheLastPickAndClosesIt) {
  LoadCatalogue(6, "C");
  std::map<std::string, int> picks;
  for (int i = 0; i < 300; ++i) {
    Promo().ShowInterstitial();
    ++picks[ShownName(*Promo().interstitial)];
  }
  EXPECT_EQ(picks.size(), 6u) << "every app can be picked";
  // 300 picks over 6 apps average 50 each; the bound of 20 leaves ample room for chance while
  // still catching a strongly uneven pick.
  for (const auto& [name, count] : picks) EXPECT_GT(count, 20) << name;
  // An app whose icon did not load shows its name over an empty image.
  while (ShownName(*Promo().interstitial) != "C") Promo().ShowInterstitial();
  EXPECT_EQ(Promo().interstitial->GetChild(0)->GetComponent<engine::Image>()->sprite(), nullptr);
  Promo().ShowInterstitial();
  const std::string second = ShownName(*Promo().interstitial);
  Promo().interstitial->GetComponent<engine::Button>()->Click();
  EXPECT_EQ(app.Traces("open URL "), std::vector<std::string>{"open URL https://go.example/" + second});
  EXPECT_FALSE(Promo().interstitial->activeSelf());
}

TEST_F(HouseAdsTest, TheOpenersOpenTheCatalogueLinkOfTheirIndex) {
  LoadCatalogue(3);
  Promo().OpenURLBanner(0);
  Promo().OpenURLInter(1);
  Promo().OpenURLSettings(2);
  Promo().OpenURL(1);
  // Five calls but four expected traces: an index past the three entries must open nothing.
  Promo().OpenURL(7);  // no such entry
  EXPECT_EQ(app.Traces("open URL "),
            (std::vector<std::string>{"open URL https://go.example/A", "open URL https://go.example/B",
                                      "open URL https://go.example/C", "open URL https://go.example/B"}));
}

class MoreAppsPanelTest : public HouseAdsTest {
protected:
  // Runs the builder's routine for 0.15 s from the current time, so it can be called repeatedly.
  // That is long enough for the lists to be filled, yet shorter than the 0.2 s before the strip
  // scrolls, which lets a test look at the position in between.
  void Build() {
    Builder().StartRoutine(Builder().GetItems());
    app.RunUntil(app.now() + 0.15);
  }
  std::vector<std::string> Grid() { return ButtonNames(Builder().panelCrossPromo.Get()); }
  std::vector<std::string> Row() { return ButtonNames(Builder().panelCrossButton.Get()); }
};

TEST_F(MoreAppsPanelTest, BuildsBothListsInOneShuffledOrderAndScrolls) {
  // Buttons the scene put there, and below a "cp_panel" object, go at the first build.
  EXPECT_EQ(Grid().size(), 4u);
  engine::SceneObject* cp = app.world().CreateObject("cp", &app.world().root());
  cp->SetTag("cp_panel");
  app.world().CreateObject("old", cp);
  auto* scroll = Builder().buttonScrollRect->GetComponent<engine::ScrollRect>();
  // Starts at the left end, so that the later move to 1 can only come from the build.
  scroll->SetHorizontalNormalizedPosition(0);

  LoadCatalogue(4);
  Build();
  EXPECT_EQ(Grid(), Row());
  EXPECT_EQ(Grid().size(), 4u);
  EXPECT_TRUE(cp->children().empty());
  EXPECT_EQ(CountInfo(app, Channel::Info, "CrossPromo Complete"), 1);
  EXPECT_EQ(CountInfo(app, Channel::Warning, "RETRY CROSSPROMO"), 0);
  EXPECT_FLOAT_EQ(scroll->normalizedPosition().x, 0);
  app.RunUntil(app.now() + 0.25);
  EXPECT_FLOAT_EQ(scroll->normalizedPosition().x, 1) << "scrolled to the right end 0.2 s later";
  // There every tile in view is whole: none cut at the strip's left edge.
  crosspromo_test::ShowWithAncestors(Builder().buttonScrollRect.Get());
  app.RunUntil(app.now() + 0.05);
  const engine::Rect view = engine::WorldRect(*Builder().buttonScrollRect);
  int in_view = 0;
  for (const auto& tile : Builder().panelCrossButton->children()) {
    const engine::Rect r = engine::WorldRect(*tile);
    // Skips tiles entirely outside the view; one that merely touches an edge counts as outside.
    // For a view from 0 to 300, a tile from -100 to 0 is skipped, while one from -50 to 50 is kept
    // and fails the left check.
    if (r.x + r.w <= view.x || r.x >= view.x + view.w) continue;
    ++in_view;
    EXPECT_GE(r.x, view.x - 0.5f) << tile->name() << " is cut at the left";
    EXPECT_LE(r.x + r.w, view.x + view.w + 0.5f) << tile->name() << " is cut at the right";
  }
  // Also keeps the loop honest: if every tile were skipped, the edge checks above would pass
  // without testing anything.
  EXPECT_EQ(in_view, 3);
  // The k-th button of either list opens the link of the name it shows.
  crosspromo_test::ShowWithAncestors(Builder().panelCrossPromo.Get());
  crosspromo_test::ShowWithAncestors(Builder().panelCrossButton.Get());
  for (engine::SceneObject* list : {Builder().panelCrossPromo.Get(), Builder().panelCrossButton.Get()}) {
    for (const auto& child : list->children()) {
      child->GetComponent<engine::Button>()->Click();
      EXPECT_EQ(app.Traces("open URL ").back(), "open URL https://go.example/" + crosspromo_test::FirstLabel(*child)->text());
      EXPECT_NE(child->GetChild(0)->GetChild(0)->GetComponent<engine::Image>()->sprite(), nullptr);
    }
  }
}

TEST_F(MoreAppsPanelTest, EveryOrderComesEquallyOften) {
  LoadCatalogue(3);
  std::map<std::vector<std::string>, int> orders;
  // Three apps have 3! = 6 orders, so 600 builds should give about 100 of each, the expected count
  // in the sum below.
  constexpr int kBuilds = 600;
  for (int i = 0; i < kBuilds; ++i) {
    Build();
    EXPECT_EQ(Grid(), Row());
    ++orders[Grid()];
  }
  // Must hold before the sum: an order that never came up has no map entry and would add nothing
  // to chi2 instead of 100.
  ASSERT_EQ(orders.size(), 6u);
  // Chi-square with 5 degrees of freedom; 20.5 is exceeded with p = 0.001.
  double chi2 = 0;
  // An order seen 110 times adds 10 * 10 / 100 = 1.
  for (const auto& [order, count] : orders) chi2 += (count - 100.0) * (count - 100.0) / 100.0;
  EXPECT_LT(chi2, 20.5);
  LoadCatalogue(1);
  Build();
  EXPECT_EQ(Grid(), std::vector<std::string>{"A"});
}

TEST_F(MoreAppsPanelTest, AMissingIconAsksForAReloadAndTheFirstEntryWithoutIconForNone) {
  LoadCatalogue(4, "B");
  Build();
  // The missing icon does not hold back the build: all four buttons are there even though a reload
  // is requested.
  EXPECT_EQ(Grid().size(), 4u);
  EXPECT_EQ(CountInfo(app, Channel::Warning, "RETRY CROSSPROMO"), 1);
  EXPECT_TRUE(Promo().sprites.empty()) << "the reload waits with empty lists";
  EXPECT_EQ(Promo().data.size(), 4u);
  // The template's picture stays on the app without icon.
  for (const auto& child : Builder().panelCrossPromo->children()) {
    if (crosspromo_test::FirstLabel(*child)->text() != "B") continue;
    EXPECT_EQ(engine::SpriteName(child->GetChild(0)->GetChild(0)->GetComponent<engine::Image>()->sprite()),
              engine::SpriteName(Builder().appbutton->GetChild(0)->GetChild(0)->GetComponent<engine::Image>()->sprite()));
  }

  // Needed because the build above left the sprite list empty.
  LoadCatalogue(3);
  Promo().data[0].icon.reset();  // absent, not empty
  Build();
  EXPECT_EQ(CountInfo(app, Channel::Warning, "DATA NULL"), 1);
  // The four buttons of the previous build are gone too, so a refused catalogue leaves empty
  // lists, not stale ones.
  EXPECT_TRUE(Grid().empty());
  EXPECT_TRUE(Row().empty());
  Promo().data[0].icon = "";  // empty: an entry without icon, built
  Build();
  EXPECT_EQ(Grid().size(), 3u);
  Promo().data.clear();
  Build();
  // The log is not reset between builds, so this is the second warning of the test, not two from
  // one build.
  EXPECT_EQ(CountInfo(app, Channel::Warning, "DATA NULL"), 2);
  EXPECT_TRUE(Grid().empty());
}

}  // namespace
