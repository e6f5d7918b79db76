#pragma once
// Parts of the main scene built by their own subsystems' builders. Each is
// called inside the scene's load, after the coordinator exists.
#include "engine/core/world.h"

namespace app::scene {

struct SceneParts {
  engine::GameObject* canvas = nullptr;         // the full-screen canvas
  engine::GameObject* screen = nullptr;         // the main screen under the canvas
  engine::GameObject* settings_content = nullptr;  // the settings screen's scrolling list
};

// The audio manager and its sound and vibration switches.
void BuildAudioSection(engine::World& world, const SceneParts& parts);
// The translator screen, the soundboard and the music tracks.
void BuildTranslatorSection(engine::World& world, const SceneParts& parts);

}  // namespace app::scene
