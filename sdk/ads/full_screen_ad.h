#pragma once
// What interstitial, rewarded and app-open ads share: loading through the
// test network, can-show, show, destroy, and their events.
//
// An ad shows once. While it is on screen the SDK keeps it alive, so its
// remaining events (a rewarded ad's reward, the close) still arrive after
// the app destroyed and dropped it; an ad destroyed off screen raises
// nothing more. One full-screen ad is on screen at a time: showing another
// fails to open.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "sdk/ads/ad_network.h"
#include "sdk/ads/ad_types.h"

namespace sdk::ads {

class TestAdView;

class FullScreenAd : public std::enable_shared_from_this<FullScreenAd> {
public:
  virtual ~FullScreenAd();
  FullScreenAd(const FullScreenAd&) = delete;
  FullScreenAd& operator=(const FullScreenAd&) = delete;

  AdKind kind() const { return kind_; }
  const std::string& unit() const { return unit_; }
  // Loaded, not shown yet and not destroyed.
  bool CanShowAd() const { return !shown_ && !destroyed_; }
  void Destroy();

  Event<AdValue> OnAdPaid;
  Event<> OnAdImpressionRecorded;
  Event<> OnAdClicked;
  Event<> OnAdFullScreenContentOpened;
  Event<> OnAdFullScreenContentClosed;
  Event<AdError> OnAdFullScreenContentFailed;

  // The ad on screen, if any (for the host and tests).
  static std::shared_ptr<FullScreenAd> OnScreen();
  static void ForgetOnScreen();

protected:
  FullScreenAd(AdKind kind, std::string unit, AdCreative creative);
  // reward: for rewarded ads, called once when the user has earned it.
  void ShowAd(std::function<void(Reward)> reward);

  template <typename T>
  static void LoadAd(AdKind kind, const std::string& unit, const AdRequest& request,
                     std::function<void(std::shared_ptr<T>, std::optional<LoadAdError>)> done) {
    Request(kind, unit, request, [unit, done = std::move(done)](std::optional<AdCreative> ad, std::optional<AdError> e) {
      if (ad)
        done(std::shared_ptr<T>(new T(unit, std::move(*ad))), std::nullopt);
      else
        done(nullptr, std::move(e));
    });
  }

private:
  static void Request(AdKind kind, const std::string& unit, const AdRequest& request,
                      std::function<void(std::optional<AdCreative>, std::optional<AdError>)> done);
  // Runs f next frame unless the ad was destroyed off screen.
  void Raise(std::function<void(FullScreenAd&)> f);
  void Tick(int seconds_left, std::uint64_t show);
  void Click();
  void Close();
  std::string Describe() const;

  AdKind kind_;
  std::string unit_;
  AdCreative creative_;
  bool shown_ = false;
  bool destroyed_ = false;
  bool silenced_ = false;  // destroyed off screen
  bool reward_earned_ = false;
  std::uint64_t show_ = 0;  // ends a countdown when the ad closes
  std::function<void(Reward)> reward_;
  std::unique_ptr<TestAdView> view_;
};

}  // namespace sdk::ads
