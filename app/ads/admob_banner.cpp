// AdmobManager's banner: requested once consent allows, shown and hidden by
// the app coordinator; the house banner stands in while there is none.
#include "app/ads/admob_manager.h"

#include "app/ads/admob_parts.h"
#include "app/crosspromo/crosspromotion.h"
#include "engine/base/log.h"
#include "sdk/ads/banner_view.h"

namespace app {
namespace {
using admob::Config;
using engine::Log;
}  // namespace

// Builds a new view at each call and leaves it hidden, so a load never puts a banner on screen by
// itself; ShowBanner does that.
void AdmobManager::RequestBanner() {
  if (!IsAdRequestAllowed()) return;
  const BellwickConfig* config = Config();
  ad_unit_banner = config ? PlatformAdUnits(*config).banner : std::string();
  // The old view is destroyed before its pointer is replaced, since afterwards this class has no
  // handle left to remove it with.
  if (bannerView) bannerView->Destroy();
  const sdk::ads::AdSize size =
      sdk::ads::AdSize::GetPortraitAnchoredAdaptiveBannerAdSizeWithWidth(sdk::ads::AdSize::FullWidth);
  bannerView = std::make_shared<sdk::ads::BannerView>(ad_unit_banner, size, sdk::ads::AdPosition::Bottom);
  const sdk::ads::AdRequest request = NewRequest();
  Log::Info("Loading banner ad.");
  bannerView->LoadAd(request);
  // Handlers belong to one view, so they are attached again for each new one. ListenToAdEvents
  // dereferences bannerView and must run after it is set.
  ListenToAdEvents();
  HideBanner();
  if (BellwickManager::Instance && BellwickManager::Instance->BannerBG)
    BellwickManager::Instance->BannerBG->SetActive(false);
}

void AdmobManager::ListenToAdEvents() {
  bannerView->OnBannerAdLoadFailed += [](sdk::ads::LoadAdError error) {
    Log::Error("Banner view failed to load an ad with error : " + error.GetMessage());
  };
}

// The house banner is hidden first in either case, so the two are not up together. The choice then
// turns on whether a view exists, not on whether its ad has loaded.
void AdmobManager::ShowBanner() {
  if (Crosspromotion::instance) Crosspromotion::instance->HideBanner();
  if (bannerView)
    bannerView->Show();
  else if (Crosspromotion::instance)
    Crosspromotion::instance->ShowBanner();
}

// Hides both banners, so a caller need not know which one is up, and may call before any banner
// was requested.
void AdmobManager::HideBanner() {
  if (Crosspromotion::instance) Crosspromotion::instance->HideBanner();
  if (bannerView) bannerView->Hide();
}

}  // namespace app
