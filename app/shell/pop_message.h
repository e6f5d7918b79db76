#pragma once
// The toast host: Show(text) puts a copy of the toast template under the
// host for 2 seconds. Callers pass text that is already localized.
#include <string>

#include "engine/core/component.h"
#include "engine/routine/routine.h"

namespace app {

class PopMessage : public engine::Component {
public:
  CT_COMPONENT(PopMessage)
  static inline engine::Ref<PopMessage> Instance;

  engine::Ref<engine::GameObject> popup_prefab;

  void Show(std::string message);

  void Awake() override;
  void Reflect(engine::Reflector& r) override;

private:
  engine::Routine StartMessage(std::string message);
};

}  // namespace app
