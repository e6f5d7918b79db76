#pragma once
#include "sdk/ads/full_screen_ad.h"

namespace sdk::ads {

class InterstitialAd final : public FullScreenAd {
public:
  // Reports once, on the main thread: the ad and no error, or no ad and the
  // load error.
  static void Load(const std::string& unit, const AdRequest& request,
                   std::function<void(std::shared_ptr<InterstitialAd>, std::optional<LoadAdError>)> done) {
    LoadAd<InterstitialAd>(AdKind::Interstitial, unit, request, std::move(done));
  }
  void Show() { ShowAd(nullptr); }

private:
  friend class FullScreenAd;
  InterstitialAd(std::string unit, AdCreative creative)
      : FullScreenAd(AdKind::Interstitial, std::move(unit), std::move(creative)) {}
};

}  // namespace sdk::ads
