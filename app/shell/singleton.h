#pragma once
// The wake-up rule of the app's singletons: the first live one registers in
// its static field; a later one destroys its own scene object.
#include "engine/base/process_state.h"
#include "engine/core/component.h"
#include "engine/core/world.h"

namespace app {

// Each singleton's slot is a Ref: it reads empty once its component is destroyed.
inline const engine::ProcessState kSingleInstancesState{"the app's single instances", nullptr};

// True when `self` is (now) the registered instance.
template <typename T>
bool RegisterInstance(engine::Ref<T>& slot, T& self) {
  if (!slot) slot = &self;
  if (slot.Get() == &self) return true;
  self.world().Destroy(&self.sceneObject());
  return false;
}

}  // namespace app
