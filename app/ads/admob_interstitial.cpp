// AdmobManager's interstitial: a second of the loading overlay before it
// shows; the house interstitial stands in while none is loaded.
#include "app/ads/admob_manager.h"

#include "app/ads/admob_parts.h"
#include "app/crosspromo/crosspromotion.h"
#include "engine/base/log.h"
#include "engine/routine/routine.h"
#include "sdk/ads/interstitial_ad.h"

namespace app {
namespace {
using admob::Config;
using admob::HideLoadingCanvas;
using admob::ResetPacing;
using admob::Text;
using engine::Log;
}  // namespace

// Loads one interstitial and replaces the one held. Unlike the app-open and rewarded ads, closing
// it does not request the next, so another call is needed for each ad.
void AdmobManager::RequestInterstitial() {
  if (!IsAdRequestAllowed()) return;
  const BellwickConfig* config = Config();
  ad_unit_interstitial = config ? PlatformAdUnits(*config).interstitial : std::string();
  if (interstitial) {
    interstitial->Destroy();
    interstitial.reset();
  }
  engine::Ref<AdmobManager> self(this);
  sdk::ads::InterstitialAd::Load(
      ad_unit_interstitial, NewRequest(),
      [self](std::shared_ptr<sdk::ads::InterstitialAd> ad, std::optional<sdk::ads::LoadAdError> error) {
        if (!self) return;
        // A missing ad and a reported error both count as failure. Text gives an empty string when
        // there is no error object, so the log call works in either case.
        if (!ad || error) {
          Log::Error("interstitial ad failed to load an ad with error: " + Text(error));
          return;
        }
        self->interstitial = ad;
        self->RegisterEventHandlers(*ad);
      });
}

bool AdmobManager::InterstitialIsLoaded() const { return interstitial && interstitial->CanShowAd(); }

// Returns before the ad is on screen: the loaded case only starts a routine that shows it a second
// later.
void AdmobManager::ShowInterstitial() {
  if (InterstitialIsLoaded()) {
    StartRoutine(AdloadInterstitial());
    return;
  }
  Log::Info("Interstitial is not ready yet");
  if (Crosspromotion::instance) Crosspromotion::instance->ShowInterstitial();
}

engine::Routine AdmobManager::AdloadInterstitial() {
  if (ADLOAD) ADLOAD->SetActive(true);
  co_await engine::WaitForSeconds(1);
  // Checked again because a RequestInterstitial during the one-second wait resets the pointer, and
  // the new ad may not have arrived. The overlay comes down below whether or not an ad was shown.
  if (interstitial) interstitial->Show();
  if (ADLOAD) ADLOAD->SetActive(false);
}

// The pacing restarts one frame after the ad reports that it opened, not when it was asked for, so
// an ad that fails to open leaves the pacing as it was.
engine::Routine AdmobManager::InterOpen() {
  co_await engine::NextFrame();
  ResetPacing();
}

void AdmobManager::RegisterEventHandlers(sdk::ads::InterstitialAd& ad) {
  engine::Ref<AdmobManager> self(this);
  ad.OnAdFullScreenContentOpened += [self] {
    if (self) self->StartRoutine(self->InterOpen());
  };
  // This hides the app coordinator's loading canvas, a different object from ADLOAD, which
  // AdloadInterstitial has switched off itself.
  ad.OnAdFullScreenContentClosed += [] { HideLoadingCanvas(); };
  ad.OnAdFullScreenContentFailed += [](sdk::ads::AdError error) {
    Log::Error("Interstitial ad failed to open full screen content with error : " + error.GetMessage());
  };
}

}  // namespace app
