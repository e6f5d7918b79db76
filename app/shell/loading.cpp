/*
 * Runs the launch sequence in a routine when SPLASH_BUILD is set, and otherwise switches its own
 * object off at once. The slider is driven apart from it, by Update's frame times.
 */
#include "app/shell/loading.h"

#include <cmath>

#include "app/ads/admob_manager.h"
#include "app/shell/bellwick_manager.h"
#include "engine/core/time.h"
#include "engine/ui/widgets.h"

namespace app {

void Loading::Start() {
  if (BellwickManager::Instance && BellwickManager::Instance->SPLASH_BUILD) {
    StartRoutine(Timer());
  } else {
    sceneObject().SetActive(false);
  }
}

engine::Routine Loading::Timer() {
  while (timer < 5) {
    co_await engine::WaitForSeconds(1);
    ++timer;
  }
  BellwickManager* manager = BellwickManager::Instance.Get();
  if (!manager) co_return;
  AdmobManager* ads = manager->ads.Get();
  if (ads) ads->ShowConsentForm();
  // The interstitial is the fallback, still subject to the manager's pacing.
  if (ads && ads->AppOpenLoaded())
    ads->ShowOPENAdIfAvailable();
  else
    manager->CallInterstitial();
  if (ads) ads->ShowBanner();
  manager->SetAppStates(AppState::Menu);
  co_await engine::WaitForSeconds(5);
  // Looked up anew, because the manager may have gone during the wait.
  if (BellwickManager::Instance && BellwickManager::Instance->LoadingCanvas)
    BellwickManager::Instance->LoadingCanvas->SetActive(false);
}

void Loading::Update() {
  currentTime += std::fmod(engine::Time::deltaTime(), 60.0f);
  if (slide)
    if (auto* slider = slide->GetComponent<engine::Slider>()) slider->SetValue(currentTime);
}

void Loading::Reflect(engine::Reflector& r) { r.Object("slide", slide); }

}  // namespace app
