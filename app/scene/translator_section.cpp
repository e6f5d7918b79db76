#include "app/scene/sections.h"

namespace app::scene {

void BuildTranslatorSection(engine::World& /*world*/, const SceneParts& /*parts*/) {}

}  // namespace app::scene
