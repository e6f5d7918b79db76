// AdmobManager's app-open ad: shown at launch and on each return to the
// foreground while it is loaded and not expired.
#include "app/ads/admob_manager.h"

#include "app/ads/admob_parts.h"
#include "engine/base/log.h"
#include "sdk/ads/app_open_ad.h"

namespace app {
namespace {
using admob::Config;
using admob::HideLoadingCanvas;
using engine::Log;
}  // namespace

// Consent is checked before anything else, so a refused request leaves an ad that is already held
// untouched. An allowed one destroys the held ad first, and AppOpenLoaded is false until the new
// load completes.
void AdmobManager::RequestOpenAd() {
  if (!IsAdRequestAllowed()) return;
  const BellwickConfig* config = Config();
  ad_unit_open = config ? PlatformAdUnits(*config).app_open : std::string();
  if (_appOpenAd) {
    _appOpenAd->Destroy();
    _appOpenAd.reset();
  }
  // The load completes after this method has returned, so the callback carries a checked reference
  // and gives up if the component has gone by then.
  engine::Ref<AdmobManager> self(this);
  sdk::ads::AppOpenAd::Load(ad_unit_open, NewRequest(),
                            [self](std::shared_ptr<sdk::ads::AppOpenAd> ad, std::optional<sdk::ads::LoadAdError> error) {
                              if (!self) return;
                              if (error) {
                                Log::Error("App open error : " + error->GetMessage());
                                return;
                              }
                              if (!ad) {
                                Log::Error("Unexpected error");
                                return;
                              }
                              self->_appOpenAd = ad;
                              // The four hours count from the moment the load completes, not from
                              // the request: an ad that arrives at 10:00 can be shown until just
                              // before 14:00.
                              self->_expireTime = engine::LocalClock::Now() + self->TIMEOUT;
                              self->RegisterEventHandlers(*ad);
                              Log::Warning("App open ad loaded");
                            });
}

bool AdmobManager::AppOpenLoaded() const { return _appOpenAd && _appOpenAd->CanShowAd(); }

void AdmobManager::ShowOPENAdIfAvailable() {
  // The expiry is tested here and not in AppOpenLoaded, which can still be true for an ad that is
  // too old to show.
  if (AppOpenLoaded() && _expireTime && engine::LocalClock::Now() < *_expireTime) {
    _appOpenAd->Show();
    return;
  }
  Log::Warning("App open ad not loaded");
}

// _expireTime keeps its old value, which does no harm: AppOpenLoaded fails on the null pointer
// before the time is read.
void AdmobManager::DestroyAd() {
  if (_appOpenAd) {
    _appOpenAd->Destroy();
    _appOpenAd.reset();
  }
}

void AdmobManager::RegisterEventHandlers(sdk::ads::AppOpenAd& ad) {
  engine::Ref<AdmobManager> self(this);
  ad.OnAdFullScreenContentClosed += [self] {
    HideLoadingCanvas();
    // Requesting again on close destroys the ad just seen and loads the one for the next return to
    // the foreground.
    if (self) self->RequestOpenAd();
  };
  ad.OnAdFullScreenContentFailed += [](sdk::ads::AdError error) {
    Log::Error("App open ad failed to open full screen content with error : " + error.GetMessage());
  };
}

// Called for both directions of the change; only a resume goes on, and only while the app
// coordinator exists and its interOK agrees.
void AdmobManager::OnApplicationPause(bool paused) {
  if (paused) return;
  if (BellwickManager::Instance && BellwickManager::Instance->interOK()) ShowOPENAdIfAvailable();
}

void AdmobManager::OnAppStateChanged(sdk::ads::AppState state) {
  if (state == sdk::ads::AppState::Foreground) ShowOPENAdIfAvailable();
}

}  // namespace app
