#include "app/shell/pop_message.h"

#include "app/shell/singleton.h"
#include "engine/core/world.h"
#include "engine/base/log.h"
#include "engine/ui/widgets.h"

namespace app {

void PopMessage::Awake() {
  RegisterInstance(Instance, *this);
}

void PopMessage::Reflect(engine::Reflector& r) {
  r.Object("popup_prefab", popup_prefab);
  r.Operation("Show", "message", [this](const engine::Args& a) { Show(a.size() > 0 ? a.String(0) : ""); });
}

void PopMessage::Show(std::string message) {
  engine::Log::Trace("toast " + message);
  StartCoroutine(StartMessage(std::move(message)));
}

engine::Routine PopMessage::StartMessage(std::string message) {
  engine::GameObject* prefab = popup_prefab.Get();
  if (!prefab) co_return;
  // The copy keeps its own local placement under the host.
  engine::Ref<engine::GameObject> copy = world().Instantiate(*prefab, &gameObject());
  copy->SetActive(true);
  if (auto* label = copy->GetComponentInChildren<engine::Text>(true)) label->text = message;
  co_await engine::WaitForSeconds(2);
  if (copy) world().Destroy(copy.Get());
}

}  // namespace app
