#pragma once
// What a shown test ad looks like: a full-screen layer, clearly labelled as
// a test ad, with the creative (or a plain card), a status line (a rewarded
// ad's countdown) and a close control in the top-right corner; and the
// banner strip along the bottom edge.
//
// Every text in the app's language; the kind of ad is named on the plain
// card ("TestAd/Creative/Title") or over the ad server's picture
// ("TestAd/Kind").
//
// Objects (scenario targets): "TestAd" with "TestAd/Close" and
// "TestAd/Creative"; "TestBanner".
#include <functional>
#include <string>

#include "engine/core/scene_object.h"
#include "sdk/ads/ad_network.h"

namespace sdk::ads {

// Canvas units per density-independent pixel (1080 units are 360 dp).
inline constexpr float kUnitsPerDp = 3.0f;

class TestAdView {
public:
  // In `world` (nullptr: nothing is shown).
  TestAdView(engine::World* world, AdKind kind, const std::string& unit, const AdCreative& creative,
             std::function<void()> clicked, std::function<void()> close);
  ~TestAdView();
  TestAdView(const TestAdView&) = delete;
  TestAdView& operator=(const TestAdView&) = delete;

  void SetStatus(const std::string& text);
  void SetCloseCaption(const std::string& text);

private:
  engine::Ref<engine::SceneObject> root_;
  engine::Ref<engine::SceneObject> status_;
  engine::Ref<engine::SceneObject> close_label_;
};

class TestBannerStrip {
public:
  // In `world` (nullptr: nothing is shown).
  TestBannerStrip(engine::World* world, const std::string& unit, AdSize size, AdPosition position,
                  const AdCreative& creative, std::function<void()> clicked);
  ~TestBannerStrip();
  TestBannerStrip(const TestBannerStrip&) = delete;
  TestBannerStrip& operator=(const TestBannerStrip&) = delete;
  void SetVisible(bool visible);

private:
  engine::Ref<engine::SceneObject> root_;
};

}  // namespace sdk::ads
