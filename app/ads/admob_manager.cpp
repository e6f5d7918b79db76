#include "app/ads/admob_manager.h"

#include "app/crosspromo/crosspromotion.h"
#include "app/shell/bellwick_manager.h"
#include "app/shell/singleton.h"
#include "app/translator/app_manager.h"
#include "engine/base/log.h"
#include "engine/core/world.h"
#include "engine/platform/settings.h"
#include "sdk/ads/app_open_ad.h"
#include "sdk/ads/app_state_notifier.h"
#include "sdk/ads/banner_view.h"
#include "sdk/ads/interstitial_ad.h"
#include "sdk/ads/mobile_ads.h"
#include "sdk/ads/rewarded_ad.h"
#include "sdk/consent/consent_form.h"
#include "sdk/consent/consent_information.h"

namespace app {
namespace {

using engine::Log;
using sdk::consent::ConsentForm;
using sdk::consent::ConsentInformation;
using sdk::consent::FormError;

// The hashed id of the maker's test device when no setting names one.
constexpr const char* kDefaultTestDevice = "5D3A9C17E2B84F60A1C7D9E03B6F2A48...";

std::vector<std::string> TestDevices() {
  const engine::Settings& s = engine::Settings::Current();
  return {"SIMULATOR", s.Has("test_device_id") ? s.Get("test_device_id") : std::string(kDefaultTestDevice)};
}

const BellwickConfig* Config() {
  return BellwickManager::Instance ? BellwickManager::Instance->bellwickConfig.get() : nullptr;
}

void HideLoadingCanvas() {
  if (BellwickManager::Instance && BellwickManager::Instance->LoadingCanvas)
    BellwickManager::Instance->LoadingCanvas->SetActive(false);
}

void ResetPacing() {
  if (!BellwickManager::Instance) return;
  BellwickManager::Instance->timer = 0;
  BellwickManager::Instance->interOK = false;
}

std::string Text(const std::optional<sdk::ads::AdError>& error) { return error ? error->GetMessage() : std::string(); }

}  // namespace

AdmobManager::AdmobManager() : TEST_DEVICE_IDS(TestDevices()) {}

AdmobManager::~AdmobManager() {
  if (app_state_token_) sdk::ads::AppStateEventNotifier::Unsubscribe(app_state_token_);
}

void AdmobManager::Awake() {
  RegisterInstance(Instance, *this);
  engine::Ref<AdmobManager> self(this);
  app_state_token_ = sdk::ads::AppStateEventNotifier::Subscribe([self](sdk::ads::AppState state) {
    if (self) self->OnAppStateChanged(state);
  });
}

void AdmobManager::Start() {
  if (registered()) StartUMP();
}

void AdmobManager::OnDestroy() {
  if (app_state_token_) sdk::ads::AppStateEventNotifier::Unsubscribe(app_state_token_);
  app_state_token_ = 0;
}

// --- consent and start-up ----------------------------------------------------

void AdmobManager::StartUMP() {
  sdk::consent::ConsentDebugSettings debug;
  debug.DebugGeography = sdk::consent::DebugGeography::EEA;
  debug.TestDeviceHashedIds = TEST_DEVICE_IDS;
  sdk::consent::ConsentRequestParameters parameters;
  parameters.TagForUnderAgeOfConsent = false;
  parameters.ConsentDebugSettings = debug;
  engine::Ref<AdmobManager> self(this);
  ConsentInformation::Update(parameters, [self](std::optional<FormError> error) {
    if (self) self->OnConsentInfoUpdated(error);
  });
}

bool AdmobManager::IsAdRequestAllowed() const { return ConsentInformation::CanRequestAds(); }

void AdmobManager::WhenAdsMayBeRequested(std::function<void()> then) {
  if (IsAdRequestAllowed()) {
    then();
    return;
  }
  waiting_for_consent_.push_back(std::move(then));
}

void AdmobManager::RunWhenAllowed() {
  if (waiting_for_consent_.empty() || !IsAdRequestAllowed()) return;
  std::vector<std::function<void()>> waiting = std::move(waiting_for_consent_);
  waiting_for_consent_.clear();
  for (auto& then : waiting) then();
}

void AdmobManager::OnConsentInfoUpdated(const std::optional<FormError>& consentError) {
  if (consentError) {
    Log::Error(consentError->Message);
    return;
  }
  // Consent not required here: requests are allowed from this frame on.
  RunWhenAllowed();
  engine::Ref<AdmobManager> self(this);
  ConsentForm::LoadAndShowConsentFormIfRequired([self](std::optional<FormError> error) {
    if (self) self->OnConsentCompleted(error);
  });
  if (ConsentInformation::IsConsentFormAvailable()) LoadConsentForm();
}

void AdmobManager::OnConsentCompleted(const std::optional<FormError>& error) {
  if (error) {
    Log::Error(error->Message);
    return;
  }
  if (!ConsentInformation::CanRequestAds()) return;
  RunWhenAllowed();
  Log::Info("Initializing Admob...");
  sdk::ads::MobileAds::Initialize([](const sdk::ads::InitializationStatus&) { Log::Info("Admob Initialized"); });
  sdk::ads::MobileAds::SetRaiseAdEventsOnMainThread(true);
  sdk::ads::MobileAds::SetiOSAppPauseOnBackground(true);
  StartCoroutine(RequestAds());
}

engine::Routine AdmobManager::RequestAds() {
  RequestOpenAd();
  co_await engine::WaitForSeconds(1);
  RequestRewardBasedVideo();
  co_await engine::WaitForSeconds(2);
  RequestBanner();
}

void AdmobManager::LoadConsentForm() {
  engine::Ref<AdmobManager> self(this);
  ConsentForm::Load([self](std::shared_ptr<ConsentForm> form, std::optional<FormError> error) {
    if (self) self->OnLoadConsentForm(std::move(form), error);
  });
}

void AdmobManager::OnLoadConsentForm(std::shared_ptr<ConsentForm> consentForm, const std::optional<FormError>& error) {
  if (error) {
    Log::Error(error->Message);
    return;
  }
  _consentForm = std::move(consentForm);
}

void AdmobManager::ShowConsentForm() {
  if (ConsentInformation::GetConsentStatus() != sdk::consent::ConsentStatus::Required) return;
  // Consent is required but no form has loaded yet: nothing to show.
  if (!_consentForm) return;
  engine::Ref<AdmobManager> self(this);
  _consentForm->Show([self](std::optional<FormError> error) {
    if (self) self->OnShowForm(error);
  });
}

void AdmobManager::OnShowForm(const std::optional<FormError>& error) {
  if (error) {
    Log::Error(error->Message);
    return;
  }
  // A form shown later may be the one that was answered with a yes.
  RunWhenAllowed();
  LoadConsentForm();
}

sdk::ads::AdRequest AdmobManager::NewRequest() const {
  sdk::ads::AdRequest request;
  request.Keywords.insert(keywords);
  return request;
}

// --- banner -------------------------------------------------------------------

void AdmobManager::RequestBanner() {
  if (!IsAdRequestAllowed()) return;
  const BellwickConfig* config = Config();
  ad_unit_banner = config ? PlatformAdUnits(*config).banner : std::string();
  if (bannerView) bannerView->Destroy();
  const sdk::ads::AdSize size =
      sdk::ads::AdSize::GetPortraitAnchoredAdaptiveBannerAdSizeWithWidth(sdk::ads::AdSize::FullWidth);
  bannerView = std::make_shared<sdk::ads::BannerView>(ad_unit_banner, size, sdk::ads::AdPosition::Bottom);
  const sdk::ads::AdRequest request = NewRequest();
  Log::Info("Loading banner ad.");
  bannerView->LoadAd(request);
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

void AdmobManager::ShowBanner() {
  if (Crosspromotion::instance) Crosspromotion::instance->HideBanner();
  if (bannerView)
    bannerView->Show();
  else if (Crosspromotion::instance)
    Crosspromotion::instance->ShowBanner();
}

void AdmobManager::HideBanner() {
  if (Crosspromotion::instance) Crosspromotion::instance->HideBanner();
  if (bannerView) bannerView->Hide();
}

// --- interstitial ----------------------------------------------------------------

void AdmobManager::RequestInterstitial() {
  if (!IsAdRequestAllowed()) return;
  const BellwickConfig* config = Config();
  ad_unit_interstitial = config ? PlatformAdUnits(*config).interstitial : std::string();
  if (interstitial) {
    interstitial->Destroy();
    interstitial.reset();
  }
  engine::Ref<AdmobManager> self(this);
  sdk::ads::InterstitialAd::Load(
      ad_unit_interstitial, NewRequest(),
      [self](std::shared_ptr<sdk::ads::InterstitialAd> ad, std::optional<sdk::ads::LoadAdError> error) {
        if (!self) return;
        if (!ad || error) {
          Log::Error("interstitial ad failed to load an ad with error: " + Text(error));
          return;
        }
        self->interstitial = ad;
        self->RegisterEventHandlers(*ad);
      });
}

bool AdmobManager::InterstitialIsLoaded() const { return interstitial && interstitial->CanShowAd(); }

void AdmobManager::ShowInterstitial() {
  if (InterstitialIsLoaded()) {
    StartCoroutine(AdloadInterstitial());
    return;
  }
  Log::Info("Interstitial is not ready yet");
  if (Crosspromotion::instance) Crosspromotion::instance->ShowInterstitial();
}

engine::Routine AdmobManager::AdloadInterstitial() {
  if (ADLOAD) ADLOAD->SetActive(true);
  co_await engine::WaitForSeconds(1);
  if (interstitial) interstitial->Show();
  if (ADLOAD) ADLOAD->SetActive(false);
}

engine::Routine AdmobManager::InterOpen() {
  co_await engine::NextFrame();
  ResetPacing();
}

void AdmobManager::RegisterEventHandlers(sdk::ads::InterstitialAd& ad) {
  engine::Ref<AdmobManager> self(this);
  ad.OnAdFullScreenContentOpened += [self] {
    if (self) self->StartCoroutine(self->InterOpen());
  };
  ad.OnAdFullScreenContentClosed += [] { HideLoadingCanvas(); };
  ad.OnAdFullScreenContentFailed += [](sdk::ads::AdError error) {
    Log::Error("Interstitial ad failed to open full screen content with error : " + error.GetMessage());
  };
}

// --- app-open ---------------------------------------------------------------------

void AdmobManager::RequestOpenAd() {
  if (!IsAdRequestAllowed()) return;
  const BellwickConfig* config = Config();
  ad_unit_open = config ? PlatformAdUnits(*config).app_open : std::string();
  if (_appOpenAd) {
    _appOpenAd->Destroy();
    _appOpenAd.reset();
  }
  engine::Ref<AdmobManager> self(this);
  sdk::ads::AppOpenAd::Load(ad_unit_open, NewRequest(),
                            [self](std::shared_ptr<sdk::ads::AppOpenAd> ad, std::optional<sdk::ads::LoadAdError> error) {
                              if (!self) return;
                              if (error) {
                                Log::Error("App open error : " + error->GetMessage());
                                return;
                              }
                              if (!ad) {
                                Log::Error("Unexpected error");
                                return;
                              }
                              self->_appOpenAd = ad;
                              self->_expireTime = engine::LocalClock::Now() + self->TIMEOUT;
                              self->RegisterEventHandlers(*ad);
                              Log::Warning("App open ad loaded");
                            });
}

bool AdmobManager::AppOpenLoaded() const { return _appOpenAd && _appOpenAd->CanShowAd(); }

void AdmobManager::ShowOPENAdIfAvailable() {
  if (AppOpenLoaded() && _expireTime && engine::LocalClock::Now() < *_expireTime) {
    _appOpenAd->Show();
    return;
  }
  Log::Warning("App open ad not loaded");
}

void AdmobManager::DestroyAd() {
  if (_appOpenAd) {
    _appOpenAd->Destroy();
    _appOpenAd.reset();
  }
}

void AdmobManager::RegisterEventHandlers(sdk::ads::AppOpenAd& ad) {
  engine::Ref<AdmobManager> self(this);
  ad.OnAdFullScreenContentClosed += [self] {
    HideLoadingCanvas();
    if (self) self->RequestOpenAd();
  };
  ad.OnAdFullScreenContentFailed += [](sdk::ads::AdError error) {
    Log::Error("App open ad failed to open full screen content with error : " + error.GetMessage());
  };
}

void AdmobManager::OnApplicationPause(bool paused) {
  if (paused) return;
  if (BellwickManager::Instance && BellwickManager::Instance->interOK) ShowOPENAdIfAvailable();
}

void AdmobManager::OnAppStateChanged(sdk::ads::AppState state) {
  if (state == sdk::ads::AppState::Foreground) ShowOPENAdIfAvailable();
}

// --- rewarded -------------------------------------------------------------------

void AdmobManager::RequestRewardBasedVideo() {
  if (!IsAdRequestAllowed()) return;
  if (rewardedAd) {
    rewardedAd->Destroy();
    rewardedAd.reset();
  }
  const BellwickConfig* config = Config();
  ad_unit_rewarded = config ? PlatformAdUnits(*config).rewarded : std::string();
  engine::Ref<AdmobManager> self(this);
  sdk::ads::RewardedAd::Load(
      ad_unit_rewarded, NewRequest(),
      [self](std::shared_ptr<sdk::ads::RewardedAd> ad, std::optional<sdk::ads::LoadAdError> error) {
        if (!self) return;
        if (!ad || error) {
          Log::Error("Rewarded ad failed to load an ad with error: " + Text(error));
          return;
        }
        self->rewardedAd = ad;
        self->RegisterEventHandlers(*ad);
      });
}

bool AdmobManager::HasVideo() const { return rewardedAd && rewardedAd->CanShowAd(); }

void AdmobManager::ShowRewardBasedVideo(const std::string& id) {
  item = id;
  ResetPacing();
  if (!HasVideo()) return;
  engine::Ref<AdmobManager> self(this);
  rewardedAd->Show([self](sdk::ads::Reward) {
    if (self) self->StartCoroutine(self->RewardUser());
  });
}

engine::Routine AdmobManager::RewardUser() {
  co_await engine::WaitForSeconds(0.1);
  APPManager* manager = APPManager::instance.Get();
  if (!manager) co_return;
  // Track keys are "music" + number; a sound's name never holds "music".
  if (item.find("music") != std::string::npos)
    manager->UnlockMusic(item);
  else
    manager->UnlockSound(item);
}

void AdmobManager::RegisterEventHandlers(sdk::ads::RewardedAd& ad) {
  engine::Ref<AdmobManager> self(this);
  ad.OnAdPaid += [self](sdk::ads::AdValue) {
    if (self) self->RequestRewardBasedVideo();
  };
  ad.OnAdFullScreenContentClosed += [self] {
    if (self) self->RequestRewardBasedVideo();
  };
  ad.OnAdFullScreenContentFailed += [](sdk::ads::AdError error) {
    Log::Error("Rewarded ad failed to open full screen content with error : " + error.GetMessage());
  };
}

void AdmobManager::Reflect(engine::Reflector& r) {
  r.Object("ADLOAD", ADLOAD);
  r.Value("item", [this] { return item; });
  r.Value("keywords", [this] { return keywords; });
  r.Value("_expireTime", [this] { return _expireTime ? engine::LocalClock::Format(*_expireTime) : std::string(); });
  using engine::Args;
  r.Operation("RequestBanner", "", [this](const Args&) { RequestBanner(); });
  r.Operation("ShowBanner", "", [this](const Args&) { ShowBanner(); });
  r.Operation("HideBanner", "", [this](const Args&) { HideBanner(); });
  r.Operation("RequestInterstitial", "", [this](const Args&) { RequestInterstitial(); });
  r.Operation("ShowInterstitial", "", [this](const Args&) { ShowInterstitial(); });
  r.Operation("RequestOpenAd", "", [this](const Args&) { RequestOpenAd(); });
  r.Operation("ShowOPENAdIfAvailable", "", [this](const Args&) { ShowOPENAdIfAvailable(); });
  r.Operation("DestroyAd", "", [this](const Args&) { DestroyAd(); });
  r.Operation("ShowConsentForm", "", [this](const Args&) { ShowConsentForm(); });
  r.Operation("RequestRewardBasedVideo", "", [this](const Args&) { RequestRewardBasedVideo(); });
  r.Operation("ShowRewardBasedVideo", "id", [this](const Args& a) { ShowRewardBasedVideo(a.String(0)); });
}

}  // namespace app
