/*
 * Loads one banner ad at a time into a strip and reports what happens to it through the view's
 * events. A load asks the network, and its answer builds the strip and raises the loaded event
 * before the strip is displayed. The load number ties an answer to its request, and the destroyed
 * flag stops late callbacks from acting on a dead view. Callbacks hold the view weakly, so
 * dropping the last reference ends it even while a load is pending.
 */
#include "sdk/ads/banner_view.h"

#include "engine/platform/application.h"
#include "engine/base/log.h"
#include "sdk/ads/mobile_ads.h"
#include "sdk/ads/test_ad_view.h"
#include "sdk/common/dispatcher.h"

namespace sdk::ads {

using engine::Log;

BannerView::BannerView(std::string unit, AdSize size, AdPosition position)
    : unit_(std::move(unit)), size_(size), position_(position) {
  Log::Trace("ads banner create " + unit_ + " " + std::to_string(size_.width) + "x" + std::to_string(size_.height) +
             (position_ == AdPosition::Bottom ? " bottom" : " top"));
}

BannerView::~BannerView() = default;

void BannerView::LoadAd(const AdRequest& request) {
  if (destroyed_) return;
  // With two loads in flight the numbers are 1 and 2; the answer to load 1 then finds 2 in load_
  // and is dropped.
  const std::uint64_t load = ++load_;
  std::weak_ptr<BannerView> weak = weak_from_this();
  auto done = [weak, load](AdResponse response) {
    auto self = weak.lock();
    if (!self || self->destroyed_ || self->load_ != load) return;
    // A failed load leaves the strip and creative of an earlier ad in place.
    if (!response.ad) {
      self->OnBannerAdLoadFailed.Invoke(*response.error);
      return;
    }
    self->creative_ = std::move(*response.ad);
    self->impression_ = false;
    // The view owns the strip and the strip owns this callback, so a strong pointer here would be
    // a cycle that keeps both alive.
    std::weak_ptr<BannerView> again = self;
    self->strip_ = std::make_unique<TestBannerStrip>(Dispatcher::world(), self->unit_, self->size_, self->position_,
                                                     self->creative_, [again] {
                                                       if (auto view = again.lock()) view->Click();
                                                     });
    self->OnBannerAdLoaded.Invoke();
    // A handler of the loaded event may have called Hide or Destroy; visible_ covers the first,
    // and Display's check for a strip the second.
    if (self->visible_) self->Display();
  };
  RequestAd(AdKind::Banner, unit_, request, std::move(done));
}

void BannerView::Display() {
  if (!strip_) return;
  strip_->SetVisible(true);
  // Hiding and showing the same ad again counts no second impression; only a new ad clears the
  // flag.
  if (impression_) return;
  impression_ = true;
  std::weak_ptr<BannerView> weak = weak_from_this();
  Dispatcher::Post([weak] {
    auto self = weak.lock();
    if (!self || self->destroyed_) return;
    Log::Trace("ads impression banner " + self->unit_);
    self->OnAdImpressionRecorded.Invoke();
    const AdValue value{300, "USD", 1};
    Log::Trace("ads paid banner " + self->unit_ + " 300 micros USD");
    self->OnAdPaid.Invoke(value);
  });
}

void BannerView::Show() {
  if (destroyed_) return;
  Log::Trace("ads banner show " + unit_);
  visible_ = true;
  Display();
}

void BannerView::Hide() {
  if (destroyed_) return;
  Log::Trace("ads banner hide " + unit_);
  visible_ = false;
  if (strip_) strip_->SetVisible(false);
}

void BannerView::Destroy() {
  if (destroyed_) return;
  Log::Trace("ads destroy banner " + unit_);
  destroyed_ = true;
  ++load_;
  strip_.reset();
  OnBannerAdLoaded.Clear();
  OnBannerAdLoadFailed.Clear();
  OnAdPaid.Clear();
  OnAdImpressionRecorded.Clear();
  OnAdClicked.Clear();
  OnAdFullScreenContentOpened.Clear();
  OnAdFullScreenContentClosed.Clear();
}

void BannerView::Click() {
  if (destroyed_) return;
  Log::Trace("ads click banner " + unit_);
  OnAdClicked.Invoke();
  if (!creative_.click_url.empty()) engine::Application::OpenURL(creative_.click_url);
}

}  // namespace sdk::ads
