#include "app/ads/admob_manager.h"

#include "app/shell/singleton.h"
#include "app/crosspromo/crosspromotion.h"
#include "app/shell/bellwick_manager.h"
#include "engine/core/world.h"
#include "engine/base/log.h"

namespace app {

void AdmobManager::Awake() {
  RegisterInstance(Instance, *this);
}

void AdmobManager::RequestInterstitial() {
  // No ads SDK is connected yet: the request is only traced.
  std::string unit;
  if (BellwickManager::Instance && BellwickManager::Instance->bellwickConfig)
    unit = BellwickManager::Instance->bellwickConfig->android_INTER;
  engine::Log::Trace("ads request interstitial " + unit);
}

bool AdmobManager::InterstitialIsLoaded() const { return false; }

void AdmobManager::ShowInterstitial() {
  engine::Log::Info("Interstitial is not ready yet");
  if (Crosspromotion::instance) Crosspromotion::instance->ShowInterstitial();
}

void AdmobManager::ShowBanner() {
  if (!Crosspromotion::instance) return;
  Crosspromotion::instance->HideBanner();
  // No banner view is held: the house banner stands in.
  Crosspromotion::instance->ShowBanner();
}

void AdmobManager::HideBanner() {
  if (Crosspromotion::instance) Crosspromotion::instance->HideBanner();
}

void AdmobManager::ShowRewardBasedVideo(const std::string& id) {
  item = id;
  if (BellwickManager::Instance) {
    BellwickManager::Instance->timer = 0;
    BellwickManager::Instance->interOK = false;
  }
  // No rewarded advertisement is held: nothing more happens.
}

bool AdmobManager::HasVideo() const { return false; }

void AdmobManager::ShowConsentForm() {}

bool AdmobManager::AppOpenLoaded() const { return false; }

void AdmobManager::ShowOPENAdIfAvailable() {}

void AdmobManager::Reflect(engine::Reflector& r) {
  r.Object("ADLOAD", ADLOAD);
  using engine::Args;
  r.Operation("RequestInterstitial", "", [this](const Args&) { RequestInterstitial(); });
  r.Operation("ShowInterstitial", "", [this](const Args&) { ShowInterstitial(); });
  r.Operation("ShowBanner", "", [this](const Args&) { ShowBanner(); });
  r.Operation("HideBanner", "", [this](const Args&) { HideBanner(); });
  r.Operation("ShowConsentForm", "", [this](const Args&) { ShowConsentForm(); });
  r.Operation("ShowOPENAdIfAvailable", "", [this](const Args&) { ShowOPENAdIfAvailable(); });
  r.Operation("ShowRewardBasedVideo", "id", [this](const Args& a) { ShowRewardBasedVideo(a.String(0)); });
}

}  // namespace app
