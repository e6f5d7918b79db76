/*
 * Runs the countdown of the reward offer panel. OnEnable resets the step count and starts two
 * independent routines: StartSlider drains the bar and ShowNoThanks brings in the decline button.
 * At zero StartSlider deactivates the panel's own object, and OnDisable hides the decline button
 * so the next opening starts without it.
 */
#include "app/ads/reward_video.h"

#include <algorithm>

#include "engine/base/log.h"
#include "engine/tween/tween.h"
#include "engine/ui/widgets.h"

namespace app {
namespace {

void RestartTween(engine::SceneObject* object) {
  if (!object) return;
  if (auto* tween = object->GetComponentInChildren<engine::Tween>(true)) tween->Restart();
}

}  // namespace

void RewardVideo::OnEnable() {
  // Reset before StartSlider starts, which would otherwise find the 0 left by the last run and
  // close the panel at once.
  timer = 200;
  StartRoutine(StartSlider());
  SetBar(1, nullptr);
  RestartTween(continueBT.Get());
  StartRoutine(ShowNoThanks());
}

void RewardVideo::OnDisable() {
  if (nothanks) nothanks->SetActive(false);
}

void RewardVideo::SetBar(float fill, const engine::Color* color) {
  if (!slider) return;
  auto* image = slider->GetComponent<engine::Image>();
  if (!image) return;
  image->SetFillAmount(fill);
  if (color) image->SetColor(*color);
}

engine::Routine RewardVideo::StartSlider() {
  for (;;) {
    // Tested before the count goes down, so the empty bar stays visible for one wait before the
    // panel closes.
    if (timer <= 0) {
      sceneObject().SetActive(false);
      co_return;
    }
    --timer;
    // At timer 100 of 200, t is 0.5 and the colour is half red, half green; at 0 it is pure red.
    const float t = static_cast<float>(timer) / static_cast<float>(fullTimer);
    const float c = std::clamp(t, 0.0f, 1.0f);
    const engine::Color color{1 - c, c, 0, 1};
    SetBar(t, &color);
    co_await engine::WaitForSeconds(0.033);
  }
}

engine::Routine RewardVideo::ShowNoThanks() {
  co_await engine::WaitForSeconds(2.2);
  if (nothanks) {
    nothanks->SetActive(true);
    RestartTween(nothanks.Get());
  }
}

void RewardVideo::ContinueButton() { engine::Log::Info("Call Reward Video"); }
void RewardVideo::RewardButton() { engine::Log::Info("Call Reward Video"); }

void RewardVideo::Reflect(engine::Reflector& r) {
  r.Object("slider", slider);
  r.Object("nothanks", nothanks);
  r.Object("continueBT", continueBT);
  r.Value("timer", [this] { return std::to_string(timer); });
}

}  // namespace app
