#pragma once
// Work posted from other threads (transfers, the audio device, SDK timers),
// run on the main thread at the start of the next frame.
#include <functional>

namespace engine {

class MainThread {
public:
  // Thread-safe.
  static void Post(std::function<void()> work);
  // Runs everything posted so far; main thread only.
  static void Drain();
  static void Clear();
};

}  // namespace engine
