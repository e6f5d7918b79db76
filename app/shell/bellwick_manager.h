#pragma once
// The app coordinator: screen states and the Back key, interstitial pacing,
// the banner, the more-games ribbon, settings, rating, privacy and exit.
#include <memory>
#include <string>

#include "app/shell/bellwick_config.h"
#include "engine/core/component.h"
#include "engine/routine/routine.h"

namespace app {

class AdmobManager;

class BellwickManager : public engine::Component {
public:
  CT_COMPONENT(BellwickManager)
  static inline engine::Ref<BellwickManager> Instance;

  std::string State;
  int timer = 0;
  engine::Ref<engine::GameObject> LoadingCanvas;
  engine::Ref<engine::GameObject> BannerBG;
  engine::Ref<engine::GameObject> RateUsPanel;
  engine::Ref<engine::GameObject> SettingsMenu;
  engine::Ref<engine::GameObject> CP_Ribbon;
  engine::Ref<engine::GameObject> PetWarning;
  std::shared_ptr<BellwickConfig> bellwickConfig;
  bool interOK = true;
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
  void SetAppStates(const std::string& state);
  void MoreGamesButtonSwitch();
  void ExitApp();
  void RateUs();

  // The pacing period setting: an opportunity opens every
  // interstitial_freq + 1 seconds; 0 or less switches them off.
  int interstitial_frequency() const { return interstitial_freq; }
  void set_interstitial_frequency(int freq) { interstitial_freq = freq; }

  void Awake() override;
  void Start() override;
  void Update() override;
  void Reflect(engine::Reflector& r) override;

private:
  void OpenRibbon();
  void CloseRibbon();
  void SetState(std::string state);
  engine::Routine Timer();

  int interstitial_freq = 5;
};

}  // namespace app
