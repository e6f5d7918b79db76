#pragma once
// The window's audio, brought in after its first frame: the mixer with its
// OpenAL sources, the sound clips, the music streams and the output device
// are made on a worker thread, and the main thread takes each in at the
// start of a frame (the loading screen's ten seconds hide it). A sound
// asked for before its clip is in plays when it arrives. The headless host
// loads everything up front instead and keeps its exact timelines.
//
// The worker reads only its input's copies of the clips' files; what it
// makes reaches the app through the input's install calls, which run on the
// main thread (posted to it).
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "app/shell/audio_file.h"

namespace engine {
class AudioClip;
class AudioMixer;
class SdlAudioOutput;
}  // namespace engine

namespace app {

struct AudioStartupInput {
  std::vector<ClipFile> clips;  // copies: the worker shares nothing with the main thread
  // Main thread, in the frames after the worker made them: the mixer first,
  // then clips[index]'s clip (null when it failed to load, which is logged).
  std::function<void(std::unique_ptr<engine::AudioMixer>)> install_mixer;
  std::function<void(std::size_t index, std::shared_ptr<const engine::AudioClip>)> install_clip;
};

class AudioStartup {
public:
  struct Options {
    bool open_device = true;  // false: no output device (tests)
  };
  // The install calls must stay valid while posted work may still run
  // (until the main-thread queue is drained or cleared).
  AudioStartup(AudioStartupInput input, Options options);
  explicit AudioStartup(AudioStartupInput input) : AudioStartup(std::move(input), Options{}) {}
  // Finish.
  ~AudioStartup();
  AudioStartup(const AudioStartup&) = delete;
  AudioStartup& operator=(const AudioStartup&) = delete;

  // Starts the worker (main thread). Once only: later calls, and calls
  // after Finish, do nothing.
  void Start();
  // Whether Start has started the worker; it stays so after the worker ends.
  bool started() const { return started_; }
  // Blocks until the worker has made and posted everything; its results
  // still arrive in the next frames. For tests.
  void WaitForWorker();
  // The way out: the worker stops at its next step and is joined, and the
  // output device is detached so that closing it waits for nothing. The
  // mixer is never pulled again once this returns.
  void Finish();

private:
  struct Install {
    std::function<void(std::unique_ptr<engine::AudioMixer>)> mixer;
    std::function<void(std::size_t, std::shared_ptr<const engine::AudioClip>)> clip;
  };

  void Work();

  const std::vector<ClipFile> clips_;
  // Shared with the posted work, which may outlive this object.
  const std::shared_ptr<const Install> install_;
  const Options options_;
  std::atomic<bool> cancel_{false};
  std::unique_ptr<engine::SdlAudioOutput> output_;  // the worker's until joined
  std::thread worker_;
  bool started_ = false;
  bool finished_ = false;
};

}  // namespace app
