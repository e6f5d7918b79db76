// The visitor counter: an object of its own that draws nothing and holds
// the counter component, which sends its two requests when it starts.
#include "app/app_settings.h"
#include "app/counter/track.h"
#include "app/scene/scene_kit.h"
#include "app/scene/sections.h"

namespace app::scene {

void BuildCounter(engine::World& world, const SceneParts& parts) {
  auto* track = Object(world, parts.canvas, "Track", At(0, 0, 0, 0))->AddComponent<Track>();
  track->URL_COUNTER = parts.values->counter.url;
}

}  // namespace app::scene
