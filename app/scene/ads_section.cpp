// The advertising panels: the reward offer (its component, RewardVideo,
// goes on the panel's own object and binds to slider, nothanks and
// continueBT) and the overlay of the second before an interstitial
// (AdmobManager's ADLOAD).
#include "app/ads/reward_video.h"
#include "app/scene/scene_kit.h"
#include "app/shell/bellwick_manager.h"
#include "app/scene/sections.h"
#include "app/translator/app_manager.h"

namespace app::scene {
namespace {

using engine::Color;
using engine::SceneObject;
using engine::World;
using namespace palette;

// Leaving the offer: the panel goes and the screen under it is the screen
// again.
void Leave(SceneObject* button, SceneObject* panel) {
  OnClick(button).AddSetActive(panel, false);
  Bind<&BellwickManager::SetAppStates>(button, AppState::Game);
}

// Taking the offer: the panel goes, then the first still-locked sound goes
// the way of a tap on it, which shows the rewarded ad.
void Accept(SceneObject* button, SceneObject* panel) {
  Leave(button, panel);
  Bind<&APPManager::UnlockNextSound>(button);
}

}  // namespace

SceneObject* BuildRewardPanel(World& world, const SceneParts& parts) {
  SceneObject* panel = Dimmer(world, parts.canvas, "RewardPanel");
  SceneObject* card = Card(world, panel, "Panel", Centred(540, 900, 900, 1120));
  Label(world, card, "Title", Band(64, 90, 130), "Free unlock!", 62, kText, true);

  SceneObject* gift = IconButton(world, card, "Gift", Centred(450, 340, 300, 300), "art/gift_big.png");
  Bind<&RewardVideo::RewardButton>(gift);
  Accept(gift, panel);
  SceneObject* text = Label(world, card, "Text", Band(510, 130, 120), "Watch a short video to unlock a sound.", 44,
                           kMuted);
  text->GetComponent<engine::Text>()->SetWrap(true);

  // The countdown: a bar over its track that empties from green to red.
  SceneObject* track = Object(world, card, "Track", Box(90, 676, 720, 44));
  Passive(AddImage(track, "art/slider_track.png", Color{kLilac.r, kLilac.g, kLilac.b, 0.7f}));
  SceneObject* bar = Object(world, track, "slider", Fill());
  engine::Image* fill = Passive(AddImage(bar, "art/slider_track.png", Color::Rgba(0, 255, 0)));
  fill->SetFill(engine::Image::Fill::Horizontal);
  fill->SetFillAmount(1);

  SceneObject* watch =
      ButtonObject(world, card, "continueBT", Centred(450, 850, 560, 130), "art/button.png", kOrange, "Watch", 50);
  Passive(Picture(Object(world, watch, "Icon", {{0, 0.5f}, {0, 0.5f}, {84, 0}, {64, 64}}), "art/icon_play.png", kWhite));
  Pulse(watch, 1.06f, 0.6f);
  Bind<&RewardVideo::ContinueButton>(watch);
  Accept(watch, panel);

  SceneObject* no_thanks = Object(world, card, "nothanks", Centred(450, 1010, 460, 90));
  no_thanks->AddComponent<engine::Button>();
  Label(world, no_thanks, "Label", Fill(), "No, thanks", 42, kMuted, true);
  PopIn(no_thanks, 0.6f, 0.35f);
  Leave(no_thanks, panel);
  no_thanks->SetActive(false);

  auto* offer = panel->AddComponent<RewardVideo>();
  offer->slider = bar;
  offer->nothanks = no_thanks;
  offer->continueBT = watch;
  panel->SetActive(false);
  return panel;
}

SceneObject* BuildAdOverlay(World& world, const SceneParts& parts) {
  SceneObject* overlay = Object(world, parts.canvas, "ADLOAD", Fill());
  AddImage(overlay, "", Color::Rgba(14, 8, 26, 215));
  SceneObject* spinner = Object(world, overlay, "Spinner", Centred(540, 880, 220, 220));
  Passive(AddImage(spinner, "art/rotator.png", kGold));
  Spin(spinner, 1.2f, true);
  Label(world, overlay, "Label", Centred(540, 1060, 960, 80), "Loading ad...", 50, kWhite, true);
  overlay->SetActive(false);
  return overlay;
}

}  // namespace app::scene
