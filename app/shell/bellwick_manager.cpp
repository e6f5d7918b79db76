/*
 * Keeps the app's screen state and decides when an interstitial may show. Start enters Splash and
 * launches Timer, which counts seconds and opens interOK_; CallInterstitial spends that opening,
 * and ResetPacing closes it and restarts the count. State is changed through SetState, and Update
 * reads it to choose what the Back key closes. The ads component and the scene objects may be
 * absent, so they are tested before use.
 */
#include "app/shell/bellwick_manager.h"

#include "app/shell/singleton.h"
#include "app/ads/admob_manager.h"
#include "app/crosspromo/crosspromotion.h"
#include "app/shell/pop_message.h"
#include "engine/core/input.h"
#include "engine/core/world.h"
#include "engine/i18n/localization.h"
#include "engine/platform/application.h"
#include "engine/base/log.h"
#include "engine/tween/tween.h"
#include "engine/ui/widgets.h"

namespace app {

using engine::Application;
using engine::NetworkReachability;

void BellwickManager::Awake() {
  RegisterInstance(Instance, *this);
  // Other components reach the manager through Instance, so its object has to outlast a change of
  // scene.
  world().DontDestroyOnLoad(&sceneObject());
}

void BellwickManager::Start() {
  if (LoadingCanvas) LoadingCanvas->SetActive(true);
  SetState(AppState::Splash);
  Application::SetTargetFrameRate(300);
  // Has to precede StartRoutine: Timer tests ads once at its beginning to register the consent
  // callback. The AdmobManager must sit on this same scene object.
  ads = sceneObject().GetComponent<AdmobManager>();
  StartRoutine(Timer());
}

void BellwickManager::SetState(AppState state) {
  if (state != State) engine::Log::Trace("state " + std::string(engine::NameOf(state)));
  State = state;
}

engine::Routine BellwickManager::Timer() {
  // The first interstitial is asked for as soon as consent allows it: at
  // once with a stored yes, else when the consent SDK's answer comes.
  if (ads) {
    // The answer may come after the manager is gone; the Ref then tests false, where a captured
    // this would dangle.
    engine::Ref<BellwickManager> self(this);
    ads->WhenAdsMayBeRequested([self] {
      if (self && self->ads) self->ads->RequestInterstitial();
    });
  }
  for (;;) {
    co_await engine::WaitForSeconds(1);
    ++timer_;
    // With interstitial_freq 5, the fifth second asks for an ad if none is loaded, and the sixth
    // sets interOK_ and returns the count to 0. The request thus has a second's lead.
    const bool request = timer_ == interstitial_freq && ads && !ads->InterstitialIsLoaded();
    if (request) ads->RequestInterstitial();
    if (timer_ > interstitial_freq) {
      interOK_ = true;
      timer_ = 0;
    }
  }
}

void BellwickManager::ResetPacing() {
  timer_ = 0;
  interOK_ = false;
}

void BellwickManager::CallInterstitial() {
  // Timer goes on setting interOK_ with a frequency of 0 or less, so this test is what switches
  // interstitials off.
  if (interstitial_freq < 1 || !interOK_) return;
  if (CheckInternet(false) && ads) ads->ShowInterstitial();
  // The opening is spent even when offline or without ads; the next comes from Timer, whose count
  // is not restarted here.
  interOK_ = false;
}

bool BellwickManager::CheckInternet(bool msg) {
  const NetworkReachability reach = Application::InternetReachability();
  if (reach == NetworkReachability::ReachableViaLocalAreaNetwork) return true;
  if (reach == NetworkReachability::ReachableViaCarrierDataNetwork) return true;
  if (msg && PopMessage::Instance)
    PopMessage::Instance->Show(engine::Localization::Current().Lookup("NO INTERNET AVAILABLE"));
  return false;
}

void BellwickManager::ShowBanner() {
  // Done before the connection check, so the cross-promotion banner goes even when no ad banner
  // can take its place.
  if (Crosspromotion::instance) Crosspromotion::instance->HideBanner();
  if (CheckInternet(false)) {
    if (BannerBG) BannerBG->SetActive(true);
    if (ads) ads->ShowBanner();
  }
}

void BellwickManager::HideBanner() {
  if (BannerBG) BannerBG->SetActive(false);
  if (ads) ads->HideBanner();
}

void BellwickManager::ShowRewardVideo(const std::string& id) {
  if (ads) ads->ShowRewardBasedVideo(id);
}

bool BellwickManager::HasVideo() { return ads && ads->HasVideo(); }

void BellwickManager::PrivacyPolicy() { Application::OpenURL(privacyUrl); }

// Leaves State alone: Back closes the settings only once State is Settings. The true argument
// includes inactive children in the search.
void BellwickManager::OpenSettings() {
  if (SettingsMenu)
    if (auto* scroll = SettingsMenu->GetComponentInChildren<engine::ScrollRect>(true))
      scroll->SetVerticalNormalizedPosition(1);
  HideBanner();
}

void BellwickManager::CloseSettings() { ShowBanner(); }

void BellwickManager::SetAppStates(AppState state) {
  SetState(state);
  // Also clears open, so the next MoreGamesButtonSwitch opens the ribbon again.
  if (state == AppState::Settings || state == AppState::Gallery) CloseRibbon();
}

void BellwickManager::MoreGamesButtonSwitch() {
  const bool was_open = open;
  open = !open;
  if (was_open)
    CloseRibbon();
  else
    OpenRibbon();
}

void BellwickManager::OpenRibbon() {
  if (CP_Ribbon)
    if (auto* tween = CP_Ribbon->GetComponentInChildren<engine::Tween>(true)) tween->Restart();
  open = true;
  SetState(AppState::RibbonOpen);
}

// Does not touch State: Update sets Game after calling it, and SetAppStates has set the new state
// before.
void BellwickManager::CloseRibbon() {
  if (CP_Ribbon)
    if (auto* tween = CP_Ribbon->GetComponentInChildren<engine::Tween>(true)) tween->PlayBackwards();
  open = false;
}

void BellwickManager::ExitApp() { Application::Quit(); }

void BellwickManager::RateUs() {
  if (RateUsPanel) RateUsPanel->SetActive(false);
  Application::OpenURL("market://details?id=" + Application::PackageId());
}

// Back from the rating panel takes two presses to reach the game: the first hides RateUsPanel and
// sets Settings, the second hides SettingsMenu and sets Game. States without a branch, such as
// Menu or Gallery, only log the warning.
void BellwickManager::Update() {
  if (!engine::Input::GetKeyDown(engine::KeyCode::Escape)) return;
  engine::Log::Warning("CURRENT STATE: " + std::string(engine::NameOf(State)));
  if (State == AppState::PetWarning) {
    if (PetWarning) PetWarning->SetActive(false);
    SetState(AppState::Game);
  } else if (State == AppState::Settings) {
    if (SettingsMenu) SettingsMenu->SetActive(false);
    // OpenSettings hid the banner, and this way out does not pass through CloseSettings.
    ShowBanner();
    SetState(AppState::Game);
  } else if (State == AppState::RateUs) {
    if (RateUsPanel) RateUsPanel->SetActive(false);
    SetState(AppState::Settings);
  } else if (State == AppState::RibbonOpen) {
    engine::Log::Info("RIBBON_OPEN");
    CloseRibbon();
    SetState(AppState::Game);
  }
}

void BellwickManager::Reflect(engine::Reflector& r) {
  r.Object("LoadingCanvas", LoadingCanvas);
  r.Object("BannerBG", BannerBG);
  r.Object("RateUsPanel", RateUsPanel);
  r.Object("SettingsMenu", SettingsMenu);
  r.Object("CP_Ribbon", CP_Ribbon);
  r.Object("PetWarning", PetWarning);
  r.Value("State", [this] { return std::string(engine::NameOf(State)); });
  r.Value("timer", [this] { return std::to_string(timer_); });
  r.Value("interOK", [this] { return std::string(interOK_ ? "true" : "false"); });
  r.Value("open", [this] { return std::string(open ? "true" : "false"); });
}

}  // namespace app
