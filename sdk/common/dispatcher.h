#pragma once
// Callbacks of the SDK stand-ins: each runs once, on the main thread, at
// the start of a frame (the world's event step), never in the frame that
// scheduled it. Delays count in frame time, so headless runs are exact on
// the virtual clock and window runs follow the wall clock.
#include <cstdint>
#include <functional>

namespace engine {
class World;
}

namespace sdk {

class Dispatcher {
public:
  using Work = std::function<void()>;

  // Runs `work` at the first frame at or after now + seconds (0 or less:
  // the next frame). Due work runs in order of deadline, then of scheduling.
  // Main thread only.
  static void After(double seconds, Work work);
  static void Post(Work work) { After(0, std::move(work)); }

  // Runs what is due at frame `frame`, time `now_ns`; work scheduled while it
  // runs waits for a later frame.
  static void Pump(std::int64_t frame, std::int64_t now_ns);
  // Pumps from the world's event step; that world is also the one the
  // stand-ins draw their screens into.
  static void Install(engine::World& world);
  // The world Install was given since the last Reset (nullptr: none; the
  // stand-ins then build no screens).
  static engine::World* world();
  // Drops everything pending and forgets the world (a new run of the app).
  static void Reset();
  static std::size_t pending();
};

}  // namespace sdk
