#include "app/scene/sections.h"

namespace app::scene {

void BuildAudioSection(engine::World& /*world*/, const SceneParts& /*parts*/) {}

}  // namespace app::scene
