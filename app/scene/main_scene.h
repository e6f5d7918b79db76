#pragma once
// The authored main scene: every screen and panel, with the components'
// fields wired to the objects they hold. Objects held by a field are named
// after the field.
#include <memory>

#include "app/app_settings.h"
#include "app/shell/bellwick_config.h"
#include "engine/core/world.h"

namespace app::scene {

struct SceneOptions {
  std::shared_ptr<BellwickConfig> config;
  bool splash_build = true;
  AppSettings settings;  // read at start; each builder hands its components their values
};

// Builds the scene inside world.BeginLoad/EndLoad, so every component wakes
// with its fields already set (the coordinator first).
void BuildMainScene(engine::World& world, const SceneOptions& options);

}  // namespace app::scene
