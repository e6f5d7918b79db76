#pragma once
// The consent form on screen: a small overlay card with a short text and
// two choices. Objects (scenario targets): "ConsentForm",
// "ConsentForm/Card/Accept", "ConsentForm/Card/Decline".
#include <functional>

#include "engine/core/scene_object.h"

namespace sdk::consent {

class ConsentFormView {
public:
  // In `world` (nullptr: nothing is shown).
  ConsentFormView(engine::World* world, std::function<void()> accept, std::function<void()> decline);
  ~ConsentFormView();
  ConsentFormView(const ConsentFormView&) = delete;
  ConsentFormView& operator=(const ConsentFormView&) = delete;

private:
  engine::Ref<engine::SceneObject> root_;
};

}  // namespace sdk::consent
