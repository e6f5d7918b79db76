// AdmobManager's life in the scene; its parts are in admob_*.cpp.
#include "app/ads/admob_manager.h"

#include "app/shell/singleton.h"
#include "engine/core/world.h"
#include "engine/platform/settings.h"
#include "sdk/ads/app_open_ad.h"
#include "sdk/ads/app_state_notifier.h"
#include "sdk/ads/banner_view.h"
#include "sdk/ads/interstitial_ad.h"
#include "sdk/ads/rewarded_ad.h"
#include "sdk/consent/consent_form.h"

namespace app {
namespace {

// The hashed id of the maker's test device when no setting names one.
constexpr const char* kDefaultTestDevice = "5D3A9C17E2B84F60A1C7D9E03B6F2A48...";

// Read once, when the component is constructed; a later change of the setting does not reach
// TEST_DEVICE_IDS.
std::vector<std::string> TestDevices() {
  const engine::Settings& s = engine::Settings::Current();
  return {"SIMULATOR", s.Has("test_device_id") ? s.Get("test_device_id") : std::string(kDefaultTestDevice)};
}

}  // namespace

AdmobManager::AdmobManager() : TEST_DEVICE_IDS(TestDevices()) {}

// Covers a component that goes without OnDestroy having run. When it has run, the token is 0 and
// nothing is unsubscribed twice.
AdmobManager::~AdmobManager() {
  if (app_state_token_) sdk::ads::AppStateEventNotifier::Unsubscribe(app_state_token_);
}

void AdmobManager::Awake() {
  RegisterInstance(Instance, *this);
  // The notifier can outlive this component, so the handler goes through a checked reference and
  // the token is kept for unsubscribing.
  engine::Ref<AdmobManager> self(this);
  app_state_token_ = sdk::ads::AppStateEventNotifier::Subscribe([self](sdk::ads::AppState state) {
    if (self) self->OnAppStateChanged(state);
  });
}

void AdmobManager::Start() {
  // Only the component registered as Instance starts the consent flow, so a second one in the
  // scene does not ask the user again. This relies on Awake having run first.
  if (registered()) StartUMP();
}

void AdmobManager::OnDestroy() {
  if (app_state_token_) sdk::ads::AppStateEventNotifier::Unsubscribe(app_state_token_);
  app_state_token_ = 0;
}

sdk::ads::AdRequest AdmobManager::NewRequest() const {
  sdk::ads::AdRequest request;
  // The whole string goes in as a single keyword; it is not split at spaces or commas.
  request.Keywords.insert(keywords);
  return request;
}

void AdmobManager::Reflect(engine::Reflector& r) {
  r.Object("ADLOAD", ADLOAD);
  r.Value("item", [this] { return item; });
  r.Value("keywords", [this] { return keywords; });
  // An expiry that was never set is reported as an empty string, so the optional is not
  // dereferenced while empty.
  r.Value("_expireTime", [this] { return _expireTime ? engine::LocalClock::Format(*_expireTime) : std::string(); });
}

}  // namespace app
