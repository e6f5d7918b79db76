/*
 * Hands the world two closures, one advancing tweens by the frame's length in seconds, one running
 * a layout pass.
 */
#include "engine/host/frame_steps.h"

#include <memory>

#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/tween/tween.h"
#include "engine/ui/widgets.h"

namespace engine {

void InstallFrameSteps(World& world) {
  World* w = &world;
  world.AddLateStep([w] { Tween::AdvanceAll(*w, static_cast<double>(Time::deltaNs()) / 1e9); });
  // The closure's shared pointer keeps this pass alive.
  auto layouts = std::make_shared<LayoutPass>(world);
  world.AddLateStep([layouts] { layouts->Run(); });
}

}  // namespace engine
