#pragma once
// The settings panel's header: the app's product name and icon.
#include "engine/core/component.h"

namespace app {

class PanelSettings : public engine::Component {
public:
  CT_COMPONENT(PanelSettings)
  engine::Ref<engine::SceneObject> title;  // carries a text label
  engine::Ref<engine::SceneObject> icon;   // carries an image

  void Start() override;
  void Reflect(engine::Reflector& r) override;
};

}  // namespace app
