// AdmobManager's rewarded ad and the delivery of its reward (a sound or a
// track).
#include "app/ads/admob_manager.h"

#include "app/ads/admob_parts.h"
#include "app/translator/app_manager.h"
#include "engine/base/log.h"
#include "engine/routine/routine.h"
#include "sdk/ads/rewarded_ad.h"

namespace app {
namespace {
using admob::Config;
using admob::ResetPacing;
using admob::Text;
using engine::Log;
}  // namespace

// The consent check comes before the held ad is destroyed, so a refused request keeps an ad that
// is ready. After an allowed one HasVideo is false until the load completes.
void AdmobManager::RequestRewardBasedVideo() {
  if (!IsAdRequestAllowed()) return;
  if (rewardedAd) {
    rewardedAd->Destroy();
    rewardedAd.reset();
  }
  const BellwickConfig* config = Config();
  ad_unit_rewarded = config ? PlatformAdUnits(*config).rewarded : std::string();
  engine::Ref<AdmobManager> self(this);
  sdk::ads::RewardedAd::Load(
      ad_unit_rewarded, NewRequest(),
      [self](std::shared_ptr<sdk::ads::RewardedAd> ad, std::optional<sdk::ads::LoadAdError> error) {
        if (!self) return;
        if (!ad || error) {
          Log::Error("Rewarded ad failed to load an ad with error: " + Text(error));
          return;
        }
        self->rewardedAd = ad;
        // Handlers are attached to each ad as it arrives, since those of the ad before went with
        // it.
        self->RegisterEventHandlers(*ad);
      });
}

bool AdmobManager::HasVideo() const { return rewardedAd && rewardedAd->CanShowAd(); }

// The id is stored before the ad is shown because RewardUser reads it from item later. It is
// stored, and the pacing restarted, even when no ad is ready.
void AdmobManager::ShowRewardBasedVideo(const std::string& id) {
  item = id;
  ResetPacing();
  if (!HasVideo()) return;
  engine::Ref<AdmobManager> self(this);
  // The reward's own type and amount are ignored; what is unlocked depends on item alone.
  rewardedAd->Show([self](sdk::ads::Reward) {
    if (self) self->StartRoutine(self->RewardUser());
  });
}

// Item is read after the wait, so it must not change between the reward and that moment. For
// example, "music3" contains "music" and goes to UnlockMusic, while "purr" goes to UnlockSound.
engine::Routine AdmobManager::RewardUser() {
  co_await engine::WaitForSeconds(0.1);
  APPManager* manager = APPManager::instance.Get();
  // The manager is looked up after the wait, as it may have gone in the meantime; with none,
  // nothing is unlocked.
  if (!manager) co_return;
  // Track keys are "music" + number; a sound's name never holds "music".
  if (item.find("music") != std::string::npos)
    manager->UnlockMusic(item);
  else
    manager->UnlockSound(item);
}

void AdmobManager::RegisterEventHandlers(sdk::ads::RewardedAd& ad) {
  engine::Ref<AdmobManager> self(this);
  ad.OnAdPaid += [self](sdk::ads::AdValue) {
    if (self) self->RequestRewardBasedVideo();
  };
  // Closing the ad loads the next, so HasVideo can become true again without a call from outside.
  ad.OnAdFullScreenContentClosed += [self] {
    if (self) self->RequestRewardBasedVideo();
  };
  ad.OnAdFullScreenContentFailed += [](sdk::ads::AdError error) {
    Log::Error("Rewarded ad failed to open full screen content with error : " + error.GetMessage());
  };
}

}  // namespace app
