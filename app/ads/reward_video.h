#pragma once
// The reward offer panel: while it is open a bar drains from full to empty
// in 200 steps of 0.033 s, shifting from green to red; the continue button's
// animation starts over at each opening, the decline button joins it after
// 2.2 s, and the panel closes itself when the bar is empty.
#include "engine/core/component.h"
#include "engine/routine/routine.h"

namespace app {

class RewardVideo : public engine::Component {
public:
  CT_COMPONENT(RewardVideo)

  engine::Ref<engine::SceneObject> slider;      // an image whose fill and colour show the time left
  engine::Ref<engine::SceneObject> nothanks;    // the decline button, with a tween
  engine::Ref<engine::SceneObject> continueBT;  // the accept button, with a tween

  void ContinueButton();
  void RewardButton();

  int steps_left() const { return timer; }

  void OnEnable() override;
  void OnDisable() override;
  void Reflect(engine::Reflector& r) override;
  // What scenarios `call` and the scene binds (engine/core/operation.h).
  using Operations = engine::Operations<
      engine::Op<&RewardVideo::ContinueButton>,
      engine::Op<&RewardVideo::RewardButton>>;

private:
  engine::Routine StartSlider();
  engine::Routine ShowNoThanks();
  void SetBar(float fill, const engine::Color* color);

  int fullTimer = 200;
  int timer = 200;
};

}  // namespace app
