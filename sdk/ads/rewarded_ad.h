#pragma once
#include "sdk/ads/full_screen_ad.h"

namespace sdk::ads {

class RewardedAd final : public FullScreenAd {
public:
  // Reports once, on the main thread: the ad and no error, or no ad and the
  // load error.
  static void Load(const std::string& unit, const AdRequest& request,
                   std::function<void(std::shared_ptr<RewardedAd>, std::optional<LoadAdError>)> done) {
    LoadAd<RewardedAd>(AdKind::Rewarded, unit, request, std::move(done));
  }
  // reward runs once, on the main thread, when the user has watched the ad
  // to the end of its countdown.
  void Show(std::function<void(Reward)> reward) { ShowAd(std::move(reward)); }

private:
  friend class FullScreenAd;
  RewardedAd(std::string unit, AdCreative creative)
      : FullScreenAd(AdKind::Rewarded, std::move(unit), std::move(creative)) {}
};

}  // namespace sdk::ads
