/*
 * Fires a control's event from copies of its handler lists, so a handler may add or clear handlers
 * meanwhile.
 */
#include "engine/ui/ui_event.h"

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/base/log.h"

namespace engine {

void UiEvent::AddSetActive(SceneObject* object, bool active) {
  Ref<SceneObject> target(object);
  // The Ref is tested at each firing, so a null object makes the listener do nothing.
  listeners_.push_back([target, active] {
    if (target) target->SetActive(active);
  });
}

void UiEvent::Invoke(World& world) const {
  // Copies: a call may rebind this very event.
  const std::vector<PersistentCall> calls = calls_;
  for (const PersistentCall& call : calls)
    if (!call.invoke || !call.invoke(world)) Log::Error("Missing target " + call.component + " for " + call.operation);
  // Copied only now, so listeners added by the calls above still run in this firing.
  const auto listeners = listeners_;
  for (const auto& listener : listeners) listener();
}

}  // namespace engine
