#pragma once
// The window's audio, brought in after its first frame: the mixer with its
// OpenAL sources, the output device, then the sound clips and the music
// streams are made on a worker thread, and the main thread takes each in at the
// start of a frame (the loading screen's ten seconds hide it). A sound
// asked for before its clip is in plays when it arrives. The headless host
// loads everything up front instead and keeps its exact timelines.
#include <atomic>
#include <memory>
#include <thread>

namespace engine {
class SdlAudioOutput;
}

namespace app {

class AppRuntime;

class AudioStartup {
public:
  struct Options {
    bool open_device = true;  // false: no output device (tests)
  };
  // The runtime must have been initialised with defer_audio and outlive
  // this object.
  explicit AudioStartup(AppRuntime& runtime, Options options);
  explicit AudioStartup(AppRuntime& runtime) : AudioStartup(runtime, Options{}) {}
  // Finish.
  ~AudioStartup();
  AudioStartup(const AudioStartup&) = delete;
  AudioStartup& operator=(const AudioStartup&) = delete;

  // Starts the worker (main thread; later calls do nothing).
  void Start();
  bool started() const { return worker_.joinable() || finished_; }
  // Blocks until the worker has made and posted everything; its results
  // still arrive in the next frames. For tests.
  void WaitForWorker();
  // The way out: the worker stops at its next step and is joined, and the
  // output device is detached so that closing it waits for nothing. The
  // mixer is never pulled again once this returns.
  void Finish();

private:
  void Work();

  AppRuntime& runtime_;
  Options options_;
  std::atomic<bool> cancel_{false};
  std::unique_ptr<engine::SdlAudioOutput> output_;  // the worker's until joined
  std::thread worker_;
  bool finished_ = false;
};

}  // namespace app
