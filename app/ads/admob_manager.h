#pragma once
// The ads coordinator. Until the ads SDK layer is wired in, it holds no
// advertisement: interstitial and banner requests fall back to the house
// interstitial and banner, and rewarded ads are never ready.
#include <string>

#include "engine/core/component.h"
#include "engine/routine/routine.h"

namespace app {

class AdmobManager : public engine::Component {
public:
  CT_COMPONENT(AdmobManager)
  static inline engine::Ref<AdmobManager> Instance;

  engine::Ref<engine::GameObject> ADLOAD;  // the one-second overlay before an interstitial
  std::string item;                         // the item of the pending reward

  void RequestInterstitial();
  bool InterstitialIsLoaded() const;
  void ShowInterstitial();
  void ShowBanner();
  void HideBanner();
  void ShowRewardBasedVideo(const std::string& id);
  bool HasVideo() const;
  // Consent and app-open ads: without the SDKs there is no form to show
  // and no app-open ad to hold.
  void ShowConsentForm();
  bool AppOpenLoaded() const;
  void ShowOPENAdIfAvailable();

  void Awake() override;
  void Reflect(engine::Reflector& r) override;
};

}  // namespace app
