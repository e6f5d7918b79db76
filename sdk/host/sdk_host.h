#pragma once
// Wiring of the two SDK stand-ins into a run of the app: their settings,
// the test network chosen for the host, the consent store, the world's
// event step for their callbacks, the app-state feed from the host's pause
// and resume, and their scenario commands:
//
//   at S ad next KIND fill|nofill|fail-open [TEXT]
//   at S consent accept|decline
//   at S consent fail update|load|show TEXT
#include <string>

#include "sdk/host/sdk_settings.h"

namespace engine {
class World;
}  // namespace engine

namespace sdk {

struct SdkHostOptions {
  bool headless = false;
  std::string data_dir;  // the consent answer lives here
  SdkSettings settings;  // read at start
};

// False with a message naming the setting at fault (the http network
// without ads_server).
bool StartSdks(engine::World& world, const SdkHostOptions& options, std::string* error);
// Forgets every pending callback and all state (the end of a run).
void StopSdks();
void RegisterSdkScenarioCommands();

}  // namespace sdk
