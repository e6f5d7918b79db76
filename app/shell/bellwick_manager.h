#pragma once
// The app coordinator: screen states and the Back key, interstitial pacing,
// the banner, the more-games ribbon, settings, rating, privacy and exit.
#include <memory>
#include <string>

#include "app/shell/app_state.h"
#include "app/shell/bellwick_config.h"
#include "engine/core/component.h"
#include "engine/routine/routine.h"

namespace app {

class AdmobManager;

class BellwickManager : public engine::Component {
public:
  CT_COMPONENT(BellwickManager)
  static inline engine::Ref<BellwickManager> Instance;

  AppState State = AppState::None;
  engine::Ref<engine::SceneObject> LoadingCanvas;
  engine::Ref<engine::SceneObject> BannerBG;
  engine::Ref<engine::SceneObject> RateUsPanel;
  engine::Ref<engine::SceneObject> SettingsMenu;
  engine::Ref<engine::SceneObject> CP_Ribbon;
  engine::Ref<engine::SceneObject> PetWarning;
  std::shared_ptr<BellwickConfig> bellwickConfig;
  bool SPLASH_BUILD = false;
  engine::Ref<AdmobManager> ads;
  bool open = false;

  void CallInterstitial();
  bool CheckInternet(bool msg);
  void ShowBanner();
  void HideBanner();
  void ShowRewardVideo(const std::string& id);
  bool HasVideo();
  void PrivacyPolicy();
  std::string privacyUrl;  // the page PrivacyPolicy opens (setting privacy_url)
  void OpenSettings();
  void CloseSettings();
  void SetAppStates(AppState state);
  void MoreGamesButtonSwitch();
  void ExitApp();
  void RateUs();

  // The pacing period setting: an opportunity opens every
  // interstitial_freq + 1 seconds; 0 or less switches them off.
  int interstitial_frequency() const { return interstitial_freq; }
  void set_interstitial_frequency(int freq) { interstitial_freq = freq; }
  // The pacing: seconds counted since the last opportunity, and whether an
  // interstitial may show now. An ad that just took the screen (an
  // interstitial, a rewarded ad) starts the count anew and closes the
  // opportunity.
  int timer() const { return timer_; }
  bool interOK() const { return interOK_; }
  void ResetPacing();
  // Tests start from a given point of the pacing; no other component calls it.
  void SetPacing(int seconds, bool may_show) { timer_ = seconds, interOK_ = may_show; }

  void Awake() override;
  void Start() override;
  void Update() override;
  void Reflect(engine::Reflector& r) override;
  // What scenarios `call` and the scene binds (engine/core/operation.h).
  using Operations = engine::Operations<
      engine::Op<&BellwickManager::CallInterstitial>,
      engine::Op<&BellwickManager::CheckInternet, "msg">,
      engine::Op<&BellwickManager::ShowBanner>,
      engine::Op<&BellwickManager::HideBanner>,
      engine::Op<&BellwickManager::ShowRewardVideo, "id">,
      engine::Op<&BellwickManager::HasVideo>,
      engine::Op<&BellwickManager::PrivacyPolicy>,
      engine::Op<&BellwickManager::OpenSettings>,
      engine::Op<&BellwickManager::CloseSettings>,
      engine::Op<&BellwickManager::SetAppStates, "state">,
      engine::Op<&BellwickManager::MoreGamesButtonSwitch>,
      engine::Op<&BellwickManager::ExitApp>,
      engine::Op<&BellwickManager::RateUs>>;

private:
  void OpenRibbon();
  void CloseRibbon();
  void SetState(AppState state);
  engine::Routine Timer();

  int interstitial_freq = 5;
  int timer_ = 0;
  bool interOK_ = true;
};

}  // namespace app
