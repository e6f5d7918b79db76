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
  // Runs, on the posting thread, when work is posted to an empty queue: a
  // host that sleeps at rest wakes by it. Thread-safe; it must not post.
  // An empty one removes it; once that returns the old one is not running.
  static void SetWakeHook(std::function<void()> wake);
};

}  // namespace engine
