#pragma once
// Runs a world on the virtual clock, feeding a scenario's events into the
// input step of the first frame at or after their time. The run ends at
// `quit` (a recording's mail outcomes after it go to the mail client's
// shutdown), or in the frame of the last event. After every frame the
// keyboard focus is checked, as the window host does. Pointer events go through a
// pointer router as the window's do; the host owns its audio pump (the
// mixer rendered frame by frame) and its screenshots (drawn in memory).
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/world.h"
#include "engine/host/clock.h"
#include "engine/host/scenario.h"
#include "engine/host/scenario_player.h"

namespace engine {

class AudioMixer;
class PointerRouter;

struct HeadlessOptions {
  // Screenshots: drawn at this size (the default window's); relative paths
  // land in `screenshot_dir` when it is set.
  int screenshot_width = 540;
  int screenshot_height = 960;
  std::string screenshot_dir;
};

class HeadlessHost {
public:
  // mixer may be nullptr (no audio rendering).
  HeadlessHost(World& world, FrameStep step, AudioMixer* mixer, HeadlessOptions options = {});
  ~HeadlessHost();
  HeadlessHost(const HeadlessHost&) = delete;
  HeadlessHost& operator=(const HeadlessHost&) = delete;

  // Returns the process exit status: 0, or 1 when an event failed.
  int Run(const Scenario& scenario);
  // Frames up to and including time_ns, with no events.
  void RunUntil(std::int64_t time_ns);
  // Delivers one event now (the frame's input step must be under way).
  bool Deliver(const ScenarioEvent& event);

  PointerRouter& router();
  std::int64_t now_ns() const;
  std::int64_t frames() const;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
