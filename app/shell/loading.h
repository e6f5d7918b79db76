#pragma once
// The loading screen: ten seconds with a progress slider. At five seconds
// it asks for the consent form, the launch advertisement and the banner and
// declares the menu reached; at ten the overlay goes.
#include "engine/core/component.h"
#include "engine/routine/routine.h"

namespace app {

class Loading : public engine::Component {
public:
  CT_COMPONENT(Loading)
  engine::Ref<engine::SceneObject> slide;  // carries the progress slider

  void Start() override;
  void Update() override;
  void Reflect(engine::Reflector& r) override;

private:
  engine::Routine Timer();
  int timer = 0;
  float currentTime = 0;
};

}  // namespace app
