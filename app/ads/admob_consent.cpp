// AdmobManager's consent flow and the start of the ads SDK.
#include "app/ads/admob_manager.h"

#include "engine/base/log.h"
#include "sdk/ads/mobile_ads.h"
#include "sdk/consent/consent_form.h"
#include "sdk/consent/consent_information.h"

namespace app {
namespace {
using engine::Log;
using sdk::consent::ConsentForm;
using sdk::consent::ConsentInformation;
using sdk::consent::FormError;
}  // namespace

// First step of the consent flow. The debug geography makes the listed test devices behave as if
// they were in the EEA; other devices keep their real location. The flow goes on in
// OnConsentInfoUpdated when the update completes.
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

// Asks the SDK at each call and keeps no copy, because the answer can change after an update or a
// form.
bool AdmobManager::IsAdRequestAllowed() const { return ConsentInformation::CanRequestAds(); }

// When requests are already allowed, the callback runs inside this call, before it returns.
// Otherwise it is stored and runs later, so whatever it captures must stay valid until then.
void AdmobManager::WhenAdsMayBeRequested(std::function<void()> then) {
  if (IsAdRequestAllowed()) {
    then();
    return;
  }
  waiting_for_consent_.push_back(std::move(then));
}

void AdmobManager::RunWhenAllowed() {
  if (waiting_for_consent_.empty() || !IsAdRequestAllowed()) return;
  // The list is moved out before the loop, so a callback that calls WhenAdsMayBeRequested cannot
  // disturb the iteration, and each stored callback runs once, in the order it was added.
  std::vector<std::function<void()>> waiting = std::move(waiting_for_consent_);
  waiting_for_consent_.clear();
  for (auto& then : waiting) then();
}

// An error ends the flow here: no form is shown, the ads SDK is not started and the waiting
// callers stay queued.
void AdmobManager::OnConsentInfoUpdated(const std::optional<FormError>& consentError) {
  if (consentError) {
    Log::Error(consentError->Message);
    return;
  }
  // Consent not required here: requests are allowed from this frame on.
  RunWhenAllowed();
  engine::Ref<AdmobManager> self(this);
  // The completion also comes when no form is required, so OnConsentCompleted starts the ads SDK
  // in both cases.
  ConsentForm::LoadAndShowConsentFormIfRequired([self](std::optional<FormError> error) {
    if (self) self->OnConsentCompleted(error);
  });
  // This form is kept in _consentForm for a later ShowConsentForm; it is separate from the one the
  // call above may show.
  if (ConsentInformation::IsConsentFormAvailable()) LoadConsentForm();
}

void AdmobManager::OnConsentCompleted(const std::optional<FormError>& error) {
  if (error) {
    Log::Error(error->Message);
    return;
  }
  // A form that closes without an error does not mean consent was given, so the SDK is asked again
  // before ads start.
  if (!ConsentInformation::CanRequestAds()) return;
  RunWhenAllowed();
  Log::Info("Initializing Admob...");
  sdk::ads::MobileAds::Initialize([](const sdk::ads::InitializationStatus&) { Log::Info("Admob Initialized"); });
  // Ad handlers touch scene objects and start routines, so their events must come on the main
  // thread. It is set before RequestAds makes its first load.
  sdk::ads::MobileAds::SetRaiseAdEventsOnMainThread(true);
  sdk::ads::MobileAds::SetiOSAppPauseOnBackground(true);
  StartRoutine(RequestAds());
}

// The waits add up: app-open at once, rewarded after 1 s, banner after 1 + 2 = 3 s. The
// interstitial is not requested here.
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
  // A form can be shown only once, so the next is loaded as soon as this one is dismissed.
  LoadConsentForm();
}

}  // namespace app
