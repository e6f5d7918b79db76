#pragma once
// A banner view: a strip of the given size at a screen position that loads
// one ad per request. Create it with std::make_shared. A new view shows its
// ad once loaded, until Hide.
#include <memory>
#include <string>

#include "sdk/ads/ad_network.h"
#include "sdk/ads/ad_types.h"

namespace sdk::ads {

class TestBannerStrip;

class BannerView : public std::enable_shared_from_this<BannerView> {
public:
  BannerView(std::string unit, AdSize size, AdPosition position);
  ~BannerView();
  BannerView(const BannerView&) = delete;
  BannerView& operator=(const BannerView&) = delete;

  // The result arrives later as OnBannerAdLoaded or OnBannerAdLoadFailed.
  void LoadAd(const AdRequest& request);
  void Show();
  void Hide();
  void Destroy();

  const std::string& unit() const { return unit_; }
  AdSize size() const { return size_; }

  Event<> OnBannerAdLoaded;
  Event<LoadAdError> OnBannerAdLoadFailed;
  Event<AdValue> OnAdPaid;
  Event<> OnAdImpressionRecorded;
  Event<> OnAdClicked;
  Event<> OnAdFullScreenContentOpened;
  Event<> OnAdFullScreenContentClosed;

private:
  void Display();
  void Click();

  std::string unit_;
  AdSize size_;
  AdPosition position_;
  AdCreative creative_;
  bool visible_ = true;
  bool impression_ = false;  // of the loaded ad
  bool destroyed_ = false;
  std::uint64_t load_ = 0;   // a newer load or Destroy drops an older result
  std::unique_ptr<TestBannerStrip> strip_;
};

}  // namespace sdk::ads
