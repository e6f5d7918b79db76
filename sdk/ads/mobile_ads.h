#pragma once
// The ads SDK's entry: initialization, its global settings, and the test
// network that answers its requests (the host picks one before the app
// starts).
#include <functional>
#include <memory>
#include <string>

#include "sdk/ads/ad_network.h"
#include "sdk/ads/ad_types.h"

namespace sdk::ads {

struct AdsConfig {
  double init_latency_seconds = 0.1;
  int reward_seconds = 5;  // a rewarded test ad's countdown before its reward
};

// Asks the test network for one ad and reports once, on the main thread,
// never during the call, with the trace lines of the request and its result.
// Offline, with no unit identifier or no network, it fails as a real SDK's
// request would.
void RequestAd(AdKind kind, const std::string& unit, const AdRequest& request, std::function<void(AdResponse)> done);

class MobileAds {
public:
  // Reports once, on the main thread, with the adapters' states.
  static void Initialize(std::function<void(const InitializationStatus&)> done);
  // Every ad event and load result is raised on the main thread. The
  // stand-in always does so; the setting is kept and traced.
  static void SetRaiseAdEventsOnMainThread(bool on);
  // iOS only: pause the app while a full-screen ad covers it. Accepted; no
  // effect on this platform.
  static void SetiOSAppPauseOnBackground(bool on);

  // The stand-in's configuration.
  static void Configure(AdsConfig config);
  static const AdsConfig& config();
  static void UseNetwork(std::unique_ptr<AdNetwork> network);
  static AdNetwork* network();
  // Forgets everything (a new run of the app): settings, network, the ad on
  // screen.
  static void Reset();
};

}  // namespace sdk::ads
