/*
 * Runs a full-screen ad from request to close. ShowAd checks whether the ad may open, puts it in
 * the one on-screen slot and builds its view, whose callbacks lead to Click and Close; a rewarded
 * ad also counts down in Tick until the reward is earned. Events go out as posted work, not from
 * inside the call that causes them. The slot's shared reference keeps a shown ad alive until Close
 * or ForgetOnScreen empties it.
 */
#include "sdk/ads/full_screen_ad.h"

#include "engine/base/process_state.h"
#include "engine/platform/application.h"
#include "engine/base/log.h"
#include "sdk/ads/mobile_ads.h"
#include "sdk/ads/test_ad_view.h"
#include "sdk/common/overlay_kit.h"
#include "sdk/common/dispatcher.h"

namespace sdk::ads {
namespace {

using engine::Log;

std::shared_ptr<FullScreenAd>& OnScreenSlot() {
  static std::shared_ptr<FullScreenAd> ad;
  return ad;
}

const engine::ProcessState kOnScreenAdState{"the full-screen ad on screen", [] { FullScreenAd::ForgetOnScreen(); }};

// Revenue of one impression, in micros of a dollar.
std::int64_t ValueOf(AdKind kind) {
  switch (kind) {
    case AdKind::Interstitial: return 2500;
    case AdKind::Rewarded: return 4000;
    case AdKind::AppOpen: return 1800;
    case AdKind::Banner: return 300;
  }
  return 0;
}

}  // namespace

FullScreenAd::FullScreenAd(AdKind kind, std::string unit, AdCreative creative)
    : kind_(kind), unit_(std::move(unit)), creative_(std::move(creative)) {}

FullScreenAd::~FullScreenAd() = default;

std::string FullScreenAd::Describe() const { return std::string(KindName(kind_)) + " " + unit_; }

void FullScreenAd::Request(AdKind kind, const std::string& unit, const AdRequest& request,
                           std::function<void(std::optional<AdCreative>, std::optional<AdError>)> done) {
  RequestAd(kind, unit, request, [done = std::move(done)](AdResponse response) {
    done(std::move(response.ad), std::move(response.error));
  });
}

// silenced_ is read when the posted work runs, so a Destroy off screen also stops events already
// queued. The weak reference lets a dropped ad go, and its queued events with it.
void FullScreenAd::Raise(std::function<void(FullScreenAd&)> f) {
  std::weak_ptr<FullScreenAd> weak = weak_from_this();
  Dispatcher::Post([weak, f = std::move(f)] {
    if (auto self = weak.lock())
      if (!self->silenced_) f(*self);
  });
}

void FullScreenAd::Destroy() {
  if (destroyed_) return;
  destroyed_ = true;
  Log::Trace("ads destroy " + Describe());
  // With a view open the handlers and the reward callback stay, because the reward and the close
  // may still come; the work that Close posts then does the silencing.
  if (!view_) {
    silenced_ = true;
    OnAdPaid.Clear();
    OnAdImpressionRecorded.Clear();
    OnAdClicked.Clear();
    OnAdFullScreenContentOpened.Clear();
    OnAdFullScreenContentClosed.Clear();
    OnAdFullScreenContentFailed.Clear();
    reward_ = nullptr;
  }
}

void FullScreenAd::ShowAd(std::function<void(Reward)> reward) {
  Log::Trace("ads show " + Describe());
  auto fail = [this](AdError error) {
    Log::Trace("ads open failed " + Describe() + ": " + error.message);
    Raise([error](FullScreenAd& ad) { ad.OnAdFullScreenContentFailed.Invoke(error); });
  };
  if (destroyed_) return fail({0, "The ad was destroyed."});
  if (shown_) return fail({0, "The ad has already been shown."});
  if (OnScreen()) return fail({0, "Another full-screen ad is already on screen."});
  // Asked last, so a show refused above never reaches the network. A failure from here marks the
  // ad as shown, and CanShowAd is false from then on.
  if (AdNetwork* network = MobileAds::network())
    if (auto error = network->TakeOpenFailure(kind_)) {
      shown_ = true;
      return fail(*error);
    }
  shown_ = true;
  reward_ = std::move(reward);
  OnScreenSlot() = shared_from_this();
  // The view belongs to the ad, so a strong reference in its callbacks would form a cycle and
  // neither would be freed.
  std::weak_ptr<FullScreenAd> weak = weak_from_this();
  view_ = std::make_unique<TestAdView>(
      Dispatcher::world(), kind_, unit_, creative_,
      [weak] {
        if (auto self = weak.lock()) self->Click();
      },
      [weak] {
        if (auto self = weak.lock()) self->Close();
      });
  const std::string what = Describe();
  Raise([what](FullScreenAd& ad) {
    Log::Trace("ads opened " + what);
    ad.OnAdFullScreenContentOpened.Invoke();
    Log::Trace("ads impression " + what);
    ad.OnAdImpressionRecorded.Invoke();
    const AdValue value{ValueOf(ad.kind_), "USD", 1};
    Log::Trace("ads paid " + what + " " + std::to_string(value.Value) + " micros " + value.CurrencyCode);
    ad.OnAdPaid.Invoke(value);
  });
  if (kind_ == AdKind::Rewarded) {
    const int seconds = creative_.duration_seconds > 0 ? creative_.duration_seconds : MobileAds::config().reward_seconds;
    view_->SetCloseCaption(overlay::Local("Skip"));
    // The new show_ value ties the countdown to this showing: Close raises it again, and a pending
    // Tick with the older number stops.
    Tick(seconds, ++show_);
  }
}

void FullScreenAd::Tick(int seconds_left, std::uint64_t show) {
  if (!view_ || show != show_) return;
  if (seconds_left > 0) {
    // "Reward in {} s": the seconds where the braces are, in any language.
    std::string status = overlay::Local("Reward in {} s");
    // A translation without braces is shown unchanged.
    if (const std::size_t at = status.find("{}"); at != std::string::npos)
      status.replace(at, 2, std::to_string(seconds_left));
    view_->SetStatus(status);
    std::weak_ptr<FullScreenAd> weak = weak_from_this();
    Dispatcher::After(1, [weak, seconds_left, show] {
      if (auto self = weak.lock()) self->Tick(seconds_left - 1, show);
    });
    return;
  }
  // With 5 seconds the status counts 5, 4, 3, 2, 1 and the reward is earned on the call with 0;
  // closing before that earns nothing.
  reward_earned_ = true;
  const Reward reward = creative_.reward;
  std::string amount = std::to_string(reward.Amount);
  // std::to_string writes six decimals: 1 gives "1.000000", cut to "1." and then "1"; 2.5 ends as
  // "2.5".
  amount.erase(amount.find_last_not_of('0') + 1);
  if (!amount.empty() && amount.back() == '.') amount.pop_back();
  view_->SetStatus("Reward earned: " + amount + " " + reward.Type);
  view_->SetCloseCaption("Close");
  Log::Trace("ads reward " + Describe() + " " + reward.Type + " " + amount);
  if (reward_) {
    // The posted work holds its own copy of the callback, so the reward arrives even if the ad is
    // closed and freed first.
    auto callback = reward_;
    Dispatcher::Post([callback, reward] { callback(reward); });
  }
}

void FullScreenAd::Click() {
  Log::Trace("ads click " + Describe());
  Raise([](FullScreenAd& ad) { ad.OnAdClicked.Invoke(); });
  if (!creative_.click_url.empty()) engine::Application::OpenURL(creative_.click_url);
}

void FullScreenAd::Close() {
  if (!view_) return;
  ++show_;
  view_.reset();
  Log::Trace("ads close " + Describe() + (kind_ == AdKind::Rewarded && !reward_earned_ ? " (no reward)" : ""));
  // The close arrives even when the app destroyed and dropped the ad while
  // it was on screen: the posted work holds it.
  auto self = shared_from_this();
  if (OnScreenSlot() == self) OnScreenSlot().reset();
  Dispatcher::Post([self] {
    if (self->silenced_) return;
    self->OnAdFullScreenContentClosed.Invoke();
    if (self->destroyed_) self->silenced_ = true;
  });
}

std::shared_ptr<FullScreenAd> FullScreenAd::OnScreen() { return OnScreenSlot(); }

// Takes the ad down without a close event. A pending Tick finds no view and ends.
void FullScreenAd::ForgetOnScreen() {
  if (auto ad = OnScreenSlot()) ad->view_.reset();
  OnScreenSlot().reset();
}

}  // namespace sdk::ads
