#pragma once
// The ads coordinator: the consent flow and the start of the ads SDK, the
// banner, the interstitial and app-open ads, and the rewarded ad with its
// reward delivery. It shares its object with the app coordinator. Each
// part is its own file: admob_consent.cpp, admob_banner.cpp,
// admob_interstitial.cpp, admob_app_open.cpp, admob_rewarded.cpp (what
// they share: admob_parts.h); admob_manager.cpp holds its life in the scene.
//
// Start-up: the consent information is updated; once ads may be requested
// the SDK is initialized and the app-open, rewarded and banner ads are
// requested 0, 1 and 3 seconds later. Each request destroys the ad of its
// kind that is held first. SDK completions and events arrive on the main
// thread; handlers reach this component through a checked reference.
//
// Consent comes first: no ad of any kind is requested while the consent
// SDK does not allow requests (IsAdRequestAllowed); such a request is
// dropped without a word, so every show finds nothing ready and takes its
// own fallback. Callers that must ask as soon as they may wait with
// WhenAdsMayBeRequested.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/local_clock.h"
#include "engine/routine/routine.h"
#include "sdk/ads/ad_types.h"
#include "sdk/consent/consent_types.h"

namespace sdk::ads {
class AppOpenAd;
class BannerView;
class InterstitialAd;
class RewardedAd;
}  // namespace sdk::ads
namespace sdk::consent {
class ConsentForm;
}

namespace app {

class AdmobManager : public engine::Component {
public:
  CT_COMPONENT(AdmobManager)
  AdmobManager();
  ~AdmobManager() override;

  static inline engine::Ref<AdmobManager> Instance;

  std::string keywords;  // the one keyword of every ad request (scene: setting ads_keywords)
  std::shared_ptr<sdk::ads::BannerView> bannerView;
  std::shared_ptr<sdk::ads::InterstitialAd> interstitial;
  std::shared_ptr<sdk::ads::RewardedAd> rewardedAd;
  std::shared_ptr<sdk::ads::AppOpenAd> _appOpenAd;
  std::string item;  // what the rewarded ad on screen unlocks: a sound's name or "music" + track
  std::string ad_unit_banner;
  std::string ad_unit_interstitial;
  std::string ad_unit_rewarded;
  std::string ad_unit_open;
  const std::chrono::hours TIMEOUT{4};  // how long a loaded app-open ad may be shown
  std::optional<engine::LocalClock::TimePoint> _expireTime;
  engine::Ref<engine::SceneObject> ADLOAD;  // the overlay of the second before an interstitial
  std::shared_ptr<sdk::consent::ConsentForm> _consentForm;
  // "SIMULATOR" and the hashed id of the test device (the scene adds
  // setting test_device_id).
  std::vector<std::string> TEST_DEVICE_IDS{"SIMULATOR"};

  // Consent and start-up.
  void StartUMP();
  void OnConsentInfoUpdated(const std::optional<sdk::consent::FormError>& consentError);
  void LoadConsentForm();
  void OnLoadConsentForm(std::shared_ptr<sdk::consent::ConsentForm> consentForm,
                         const std::optional<sdk::consent::FormError>& error);
  void ShowConsentForm();
  void OnShowForm(const std::optional<sdk::consent::FormError>& error);
  // Whether the consent SDK allows ad requests as the consent state stands.
  bool IsAdRequestAllowed() const;
  // Runs `then` now if ads may be requested, otherwise in the frame in which
  // the consent SDK's news first allows them (the information update's or a
  // form's completion); never, in a run in which it does not.
  void WhenAdsMayBeRequested(std::function<void()> then);

  // Banner.
  void RequestBanner();
  void ShowBanner();
  void HideBanner();

  // Interstitial and app-open ads.
  void RequestInterstitial();
  bool InterstitialIsLoaded() const;
  void ShowInterstitial();
  void RequestOpenAd();
  bool AppOpenLoaded() const;
  void ShowOPENAdIfAvailable();
  void DestroyAd();
  void OnAppStateChanged(sdk::ads::AppState state);

  // Rewarded ads.
  void RequestRewardBasedVideo();
  bool HasVideo() const;
  void ShowRewardBasedVideo(const std::string& id);

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;
  void Reflect(engine::Reflector& r) override;
  // What scenarios `call` and the scene binds (engine/core/operation.h).
  using Operations = engine::Operations<
      engine::Op<&AdmobManager::RequestBanner>,
      engine::Op<&AdmobManager::ShowBanner>,
      engine::Op<&AdmobManager::HideBanner>,
      engine::Op<&AdmobManager::RequestInterstitial>,
      engine::Op<&AdmobManager::ShowInterstitial>,
      engine::Op<&AdmobManager::RequestOpenAd>,
      engine::Op<&AdmobManager::ShowOPENAdIfAvailable>,
      engine::Op<&AdmobManager::DestroyAd>,
      engine::Op<&AdmobManager::ShowConsentForm>,
      engine::Op<&AdmobManager::RequestRewardBasedVideo>,
      engine::Op<&AdmobManager::ShowRewardBasedVideo, "id">>;

private:
  engine::Routine RequestAds();
  engine::Routine AdloadInterstitial();
  engine::Routine InterOpen();
  engine::Routine RewardUser();
  void OnConsentCompleted(const std::optional<sdk::consent::FormError>& error);
  // Runs the waiting callers once the consent SDK allows requests.
  void RunWhenAllowed();
  void ListenToAdEvents();
  void RegisterEventHandlers(sdk::ads::InterstitialAd& ad);
  void RegisterEventHandlers(sdk::ads::AppOpenAd& ad);
  void RegisterEventHandlers(sdk::ads::RewardedAd& ad);
  sdk::ads::AdRequest NewRequest() const;
  bool registered() const { return Instance.Get() == this; }

  int app_state_token_ = 0;
  std::vector<std::function<void()>> waiting_for_consent_;
};

}  // namespace app
