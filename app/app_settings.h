#pragma once
// The settings the app knows, with their defaults.
namespace engine {
class Settings;
}

namespace app {

void DeclareAppSettings(engine::Settings& settings);

}  // namespace app
