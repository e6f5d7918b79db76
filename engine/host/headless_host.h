#pragma once
// Runs a world on the virtual clock, feeding a scenario's events into the
// input step of the first frame at or after their time. The run ends at
// `quit`, or in the frame of the last event.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/world.h"
#include "engine/host/clock.h"
#include "engine/host/scenario.h"

namespace engine {

class AudioMixer;
class GameObject;

class HeadlessHost {
public:
  // mixer may be nullptr (no audio rendering).
  HeadlessHost(World& world, FrameStep step, AudioMixer* mixer);
  ~HeadlessHost();
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  // Draws the current frame into a PNG; without one, screenshots are an
  // error line.
  void SetScreenshotter(std::function<bool(const std::string& path, std::string* error)> shot) {
    screenshotter_ = std::move(shot);
  }

  // Returns the process exit status: 0, or 1 when an event failed.
  int Run(const Scenario& scenario);
  // Frames up to and including time_ns, with no events.
  void RunUntil(std::int64_t time_ns);
  // Delivers one event now (the frame's input step must be under way).
  bool Deliver(const ScenarioEvent& event);

  std::int64_t now_ns() const;
  std::int64_t frames() const;

private:
  struct Impl;
  void DeliverKey(const std::string& name, bool down);
  std::unique_ptr<Impl> impl_;
  std::function<bool(const std::string&, std::string*)> screenshotter_;
};

// TARGET: a path of names from the scene root ("Canvas/Menu/Rec"), or
// "@Component.field" (the object held by that field of the first live
// component of that type). nullptr with a message when there is none.
GameObject* ResolveTarget(World& world, const std::string& target, std::string* error);

// One trace line per object, indented by depth.
void DumpTree(World& world);

}  // namespace engine
