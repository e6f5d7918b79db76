#include "sdk/ads/test_ad_view.h"

#include "sdk/common/overlay_kit.h"

namespace sdk::ads {
namespace {

using engine::Color;
using namespace sdk::overlay;

constexpr Color kShade = Color::Rgba(12, 14, 24);
constexpr Color kCard = Color::Rgba(236, 240, 247);
constexpr Color kInk = Color::Rgba(30, 36, 52);
constexpr Color kBadge = Color::Rgba(255, 196, 0);
constexpr Color kAccent = Color::Rgba(26, 115, 232);
constexpr Color kWhite = Color::Rgba(255, 255, 255);

// The card's title and its kind line, in the source language (each is a
// string of the localization table).
const char* TitleOf(AdKind kind) {
  switch (kind) {
    case AdKind::Banner: return "Test banner ad";
    case AdKind::Interstitial: return "Test interstitial ad";
    case AdKind::Rewarded: return "Test rewarded ad";
    case AdKind::AppOpen: return "Test app-open ad";
  }
  return "Test ad";
}

const char* KindLineOf(AdKind kind) {
  switch (kind) {
    case AdKind::Banner: return "Kind: banner";
    case AdKind::Interstitial: return "Kind: interstitial";
    case AdKind::Rewarded: return "Kind: rewarded";
    case AdKind::AppOpen: return "Kind: app-open";
  }
  return "Kind: ?";
}

}  // namespace

TestAdView::TestAdView(engine::World* world, AdKind kind, const std::string& unit, const AdCreative& creative,
                       std::function<void()> clicked, std::function<void()> close) {
  if (!world) return;
  engine::SceneObject* root = Root(*world, "TestAd", Whole());
  root_ = root;
  Fill(root, kShade);  // covers the app and takes every press

  // Wide enough for the longest language's words, clear of the close
  // control.
  engine::SceneObject* badge = Child(root, "Badge", At(0.5f, 0, 500, 90));
  badge->SetPosition({0, 120});
  Fill(badge, kBadge, false);
  Caption(Child(badge, "Label", Whole()), Local("TEST AD"), 40, kInk, true);

  engine::SceneObject* card = Child(root, "Creative", At(0.5f, 0.5f, 900, 1180));
  auto* picture = Fill(card, kCard);
  if (creative.image) {
    picture->SetSprite(creative.image);
    picture->SetColor(kWhite);
    picture->SetPreserveAspect(true);
    // The ad server's picture says nothing of the kind: the layer does.
    Caption(Child(root, "Kind", Band(210, 80, 60)), Local(TitleOf(kind)), 44, kWhite, true);
  } else {
    engine::SceneObject* title = Child(card, "Title", Band(380, 120, 40));
    // The ad server's headline where it gave one; else what this ad is, so
    // the title and the kind line always agree.
    Caption(title, creative.headline.empty() ? Local(TitleOf(kind)) : creative.headline, 64, kInk, true);
    engine::SceneObject* kind_line = Child(card, "Kind", Band(520, 80, 40));
    Caption(kind_line, Local(KindLineOf(kind)), 44, kAccent);
    engine::SceneObject* unit_line = Child(card, "Unit", Band(610, 80, 40));
    Caption(unit_line, Local("Unit:") + (" " + unit), 40, kInk);
  }
  auto* button = card->AddComponent<engine::Button>();
  button->onClick.AddListener(std::move(clicked));

  engine::SceneObject* status = Child(root, "Status", Band(1640, 90, 60));
  Caption(status, "", 48, kWhite, true);
  status_ = status;

  engine::SceneObject* close_button =
      ButtonBox(root, "Close", At(1, 0, 220, 110), Color::Rgba(60, 64, 78), Local("Close"), 44, std::move(close));
  close_button->SetPosition({-150, 120});
  close_label_ = close_button->GetChild(0);
}

TestAdView::~TestAdView() { Remove(root_); }

void TestAdView::SetStatus(const std::string& text) {
  if (status_)
    if (auto* label = status_->GetComponent<engine::Text>()) label->SetText(text);
}

void TestAdView::SetCloseCaption(const std::string& text) {
  if (close_label_)
    if (auto* label = close_label_->GetComponent<engine::Text>()) label->SetText(text);
}

TestBannerStrip::TestBannerStrip(engine::World* world, const std::string& unit, AdSize size, AdPosition position,
                                 const AdCreative& creative, std::function<void()> clicked) {
  if (!world) return;
  const float height = static_cast<float>(size.height) * kUnitsPerDp;
  const float y = position == AdPosition::Bottom ? 1.0f : 0.0f;
  Place place{{0, y}, {1, y}, {0, 0}, {0, height}, {0.5f, y}};
  engine::SceneObject* root = Root(*world, "TestBanner", place);
  root_ = root;
  auto* picture = Fill(root, kCard);
  if (creative.image) {
    picture->SetSprite(creative.image);
    picture->SetColor(kWhite);
  } else {
    engine::SceneObject* label = Child(root, "Label", {{0, 0}, {1, 1}, {90, 0}, {-200, 0}});
    Caption(label, Local(TitleOf(AdKind::Banner)) + "  " + unit, 40, kInk, true);
  }
  // Over the creative too: every test ad says it is one.
  engine::SceneObject* badge = Child(root, "Badge", {{0, 0}, {0, 1}, {20, 0}, {150, -40}, {0, 0.5f}});
  Fill(badge, kBadge, false);
  Caption(Child(badge, "Label", Whole()), Local("TEST AD"), 26, kInk, true);
  root->AddComponent<engine::Button>()->onClick.AddListener(std::move(clicked));
  root->SetActive(false);
  // A full-screen ad or the consent form on screen stays over the banner.
  RaiseToTop(*world, {"TestAd", "ConsentForm"});
}

TestBannerStrip::~TestBannerStrip() { Remove(root_); }

void TestBannerStrip::SetVisible(bool visible) {
  if (root_) root_->SetActive(visible);
}

}  // namespace sdk::ads
