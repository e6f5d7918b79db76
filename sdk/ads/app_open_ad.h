#pragma once
#include "sdk/ads/full_screen_ad.h"

namespace sdk::ads {

class AppOpenAd final : public FullScreenAd {
public:
  // Reports once, on the main thread: the ad and no error, or no ad and the
  // load error.
  static void Load(const std::string& unit, const AdRequest& request,
                   std::function<void(std::shared_ptr<AppOpenAd>, std::optional<LoadAdError>)> done) {
    LoadAd<AppOpenAd>(AdKind::AppOpen, unit, request, std::move(done));
  }
  void Show() { ShowAd(nullptr); }

private:
  friend class FullScreenAd;
  AppOpenAd(std::string unit, AdCreative creative)
      : FullScreenAd(AdKind::AppOpen, std::move(unit), std::move(creative)) {}
};

}  // namespace sdk::ads
