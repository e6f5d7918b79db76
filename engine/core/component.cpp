/*
 * Ties a component's enabled flag and routines to its world. A flag change first moves the world's
 * model version, then reaches the enable or disable callback only if the object is active and the
 * component awoken.
 */
#include "engine/core/component.h"

#include "engine/core/world.h"
#include "engine/base/log.h"

namespace engine {

Component::~Component() {
  // Either flag means a world list still points here, and object_ must then still be valid; both
  // start false, so a component never attached skips this.
  if (listed_ || start_queued_) object_->world().Forget(this);
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (object_) world().ModelChanged();
  if (!object_ || !object_->activeInHierarchy() || !awoken_) return;
  if (enabled)
    world().CallEnable(this);
  else
    world().CallDisable(this);
}

void Component::ModelChanged() {
  if (object_) world().ModelChanged();
}

RoutineId Component::StartRoutine(Routine routine) {
  if (!object_ || !object_->activeInHierarchy() || destroying_) {
    Log::Warning(std::string("Coroutine couldn't be started because the game object '") +
                 (object_ ? object_->name() : std::string()) + "' is inactive");
    return {};
  }
  return world().scheduler().Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineId routine) { world().scheduler().Stop(routine); }

void Component::StopAllRoutines() { world().scheduler().StopAll(this); }

}  // namespace engine
