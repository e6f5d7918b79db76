#pragma once
// A scenario played in the window on the real clock: each event in the
// first frame at or after its time, pointer events and keys as real window
// events at the target's centre, the same trace as a headless run. The run
// ends at `quit`, or after the frame of the last event.
#include "engine/host/scenario.h"

namespace engine {

class WindowHost;
class World;

// The window must be open. Returns 0, or 1 when an event failed.
int RunScenarioInWindow(WindowHost& window, World& world, const Scenario& scenario);

}  // namespace engine
