#pragma once
// The engine's late frame steps: tweens advance by the frame's length, then
// layout groups place their children.
namespace engine {

class World;

void InstallFrameSteps(World& world);

}  // namespace engine
