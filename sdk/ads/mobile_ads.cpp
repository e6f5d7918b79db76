/*
 * Holds the ads SDK's process-wide state and the common path of ad requests. RequestAd refuses
 * what cannot work, passes the rest to the installed network, and wraps the callback so that an
 * answer is traced and carries an error if it has no ad. Initialize finishes later through the
 * Dispatcher. Reset drops the network and restores the default settings, and an initialization
 * still waiting then comes to nothing.
 */
#include "sdk/ads/mobile_ads.h"

#include "engine/base/log.h"
#include "engine/base/process_state.h"
#include "engine/platform/application.h"
#include "sdk/ads/full_screen_ad.h"
#include "sdk/common/dispatcher.h"

namespace sdk::ads {
namespace {

struct State {
  AdsConfig config;
  std::unique_ptr<AdNetwork> network;
  bool initialized = false;
  bool initializing = false;
  bool main_thread_events = false;
  std::uint64_t run = 0;  // a Reset ends pending initializations
};

State& S() {
  static State state;
  return state;
}

const engine::ProcessState kMobileAdsState{"ads SDK", [] { MobileAds::Reset(); }};

}  // namespace

const char* KindName(AdKind kind) {
  switch (kind) {
    case AdKind::Banner: return "banner";
    case AdKind::Interstitial: return "interstitial";
    case AdKind::Rewarded: return "rewarded";
    case AdKind::AppOpen: return "app-open";
  }
  return "?";
}

std::string JoinKeywords(const AdRequest& request) {
  std::string keywords;
  // Keywords is a std::set, so the result is sorted and without repeats: b, a, b gives "a,b".
  for (const std::string& k : request.Keywords) keywords += (keywords.empty() ? "" : ",") + k;
  return keywords;
}

bool ParseKind(std::string_view text, AdKind* kind) {
  for (AdKind k : {AdKind::Banner, AdKind::Interstitial, AdKind::Rewarded, AdKind::AppOpen})
    if (text == KindName(k)) {
      *kind = k;
      return true;
    }
  // *kind is untouched when nothing matches.
  return false;
}

AdSize AdSize::GetPortraitAnchoredAdaptiveBannerAdSizeWithWidth(int width) {
  // AdSize::FullWidth, being -1, lands here too.
  if (width <= 0) width = 360;  // the full width of the reference screen
  // 15.5 percent of the width, rounded to the nearest: 360 gives 56300 / 1000 = 56. A width of 320
  // gives 50, and 600 gives 93, cut to 90 below.
  int height = (width * 155 + 500) / 1000;
  if (height < 50) height = 50;
  if (height > 90) height = 90;
  return {width, height};
}

void RequestAd(AdKind kind, const std::string& unit, const AdRequest& request, std::function<void(AdResponse)> done) {
  const std::string keywords = JoinKeywords(request);
  const std::string what = std::string(KindName(kind)) + " " + unit;
  engine::Log::Trace("ads request " + what + " keywords " + (keywords.empty() ? "-" : keywords));
  auto finish = [what, done = std::move(done)](AdResponse response) {
    if (response.ad) {
      engine::Log::Trace("ads loaded " + what);
    } else {
      // An answer with neither ad nor error still reaches the caller as a failure with a text.
      if (!response.error) response.error = AdError{kErrorInternal, "Internal error."};
      engine::Log::Trace("ads load failed " + what + ": " + response.error->message);
    }
    done(std::move(response));
  };
  std::optional<AdError> refused;
  AdNetwork* network = S().network.get();
  // The first reason that applies wins, so an empty unit is reported as such even when offline.
  if (unit.empty())
    refused = AdError{kErrorInvalidRequest, "Invalid request: the ad unit identifier is empty."};
  else if (engine::Application::InternetReachability() == engine::NetworkReachability::NotReachable)
    refused = AdError{kErrorNetwork, "Network error: the device is offline."};
  else if (!network)
    refused = AdError{kErrorInternal, "Internal error: the ads SDK has no network."};
  if (refused) {
    AdResponse response;
    response.error = refused;
    // Posted, so a refusal keeps the rule of AdNetwork::Request: no answer during the call.
    Dispatcher::Post([finish = std::move(finish), response = std::move(response)]() mutable { finish(std::move(response)); });
    return;
  }
  network->Request(kind, unit, request, std::move(finish));
}

void MobileAds::Initialize(std::function<void(const InitializationStatus&)> done) {
  State& s = S();
  engine::Log::Trace("ads initialize");
  const std::uint64_t run = s.run;
  s.initializing = true;
  Dispatcher::After(s.config.init_latency_seconds, [run, done = std::move(done)] {
    State& st = S();
    // Started at run 0 and followed by a Reset, this finds run 1 and leaves, without calling done.
    if (st.run != run) return;
    st.initialized = true;
    st.initializing = false;
    InitializationStatus status;
    status.adapters.emplace_back(std::string("test network (") + (st.network ? st.network->name() : "none") + ")",
                                 "Ready");
    engine::Log::Trace("ads initialized");
    if (done) done(status);
  });
}

void MobileAds::SetRaiseAdEventsOnMainThread(bool on) {
  S().main_thread_events = on;
  engine::Log::Trace(std::string("ads setting main-thread-events ") + (on ? "on" : "off"));
}

void MobileAds::SetiOSAppPauseOnBackground(bool on) {
  engine::Log::Trace(std::string("ads setting ios-app-pause ") + (on ? "on" : "off"));
}

void MobileAds::Configure(AdsConfig config) { S().config = config; }
const AdsConfig& MobileAds::config() { return S().config; }
void MobileAds::UseNetwork(std::unique_ptr<AdNetwork> network) { S().network = std::move(network); }
AdNetwork* MobileAds::network() { return S().network.get(); }

void MobileAds::Reset() {
  State& s = S();
  // Takes any ad off the screen first, without a close event.
  FullScreenAd::ForgetOnScreen();
  s.network.reset();
  s.config = {};
  s.initialized = false;
  s.initializing = false;
  s.main_thread_events = false;
  // Raised, not cleared: back at 0 it would match an initialization started at 0.
  ++s.run;
}

}  // namespace sdk::ads
