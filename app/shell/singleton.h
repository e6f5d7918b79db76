#pragma once
// The wake-up rule of the app's singletons: the first live one registers in
// its static field; a later one destroys its own scene object.
#include "engine/core/component.h"
#include "engine/core/world.h"

namespace app {

// True when `self` is (now) the registered instance.
template <typename T>
bool RegisterInstance(engine::Ref<T>& slot, T& self) {
  if (!slot) slot = &self;
  if (slot.Get() == &self) return true;
  self.world().Destroy(&self.gameObject());
  return false;
}

}  // namespace app
