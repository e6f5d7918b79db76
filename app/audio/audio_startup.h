#pragma once
// The window's audio, brought in after its first frame and made only once
// it is asked for. A worker thread opens the output device at start (so
// the app says at once when it has no sound card) and checks that every
// entry's file is there; it makes the mixer with its OpenAL context when
// the first sound is asked for, and decodes a sound's clip (or opens a
// music stream) at its first play. The main thread takes each in at the
// start of a frame. A sound asked for before its clip (or the mixer) is in
// plays when it arrives. The headless host loads everything up front
// instead and keeps its exact timelines.
//
// The worker reads only its input's copies of the clips' files; what it
// makes reaches the app through the input's install calls, which run on the
// main thread (posted to it).
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/shell/audio_file.h"
#include "engine/core/life.h"

namespace engine {
class AudioClip;
class AudioMixer;
class AudioSource;
class SdlAudioOutput;
}  // namespace engine

namespace app {

struct AudioStartupInput {
  std::vector<ClipFile> clips;  // copies: the worker shares nothing with the main thread
  // The source that plays clips[index] (main thread only): its first Play
  // asks for the clip. May be shorter than clips, or hold empty handles.
  std::vector<engine::Ref<engine::AudioSource>> sources;
  // Main thread, in the frames after the worker made them: the mixer, and
  // clips[index]'s clip (null when it failed to load, which is logged).
  std::function<void(std::unique_ptr<engine::AudioMixer>)> install_mixer;
  std::function<void(std::size_t index, std::shared_ptr<const engine::AudioClip>)> install_clip;
};

class AudioStartup {
public:
  struct Options {
    bool open_device = true;  // false: no output device (tests)
  };
  // The install calls must stay valid while posted work may still run
  // (until the main-thread queue is drained or cleared). From here on a
  // Play on any source that cannot sound yet asks for what it lacks
  // (engine::AudioSource::SetDemandListener); the worker takes the asks
  // once started.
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
  // Asks for the mixer, or for clips[index]'s clip (and the mixer), once
  // each; later asks and unknown indexes are ignored. Main thread. The
  // demand listener calls them; tests may too.
  void WantMixer();
  void WantClip(std::size_t index);
  // Blocks until the started worker has done its start-up work and every
  // ask made so far, and posted the results; they still arrive in the next
  // frames. For tests.
  void WaitForWorker();
  // The way out: the worker stops at its next step and is joined, the asks
  // end, and the output device is detached so that closing it waits for
  // nothing. The mixer is never pulled again once this returns.
  void Finish();

private:
  struct Install {
    std::function<void(std::unique_ptr<engine::AudioMixer>)> mixer;
    std::function<void(std::size_t, std::shared_ptr<const engine::AudioClip>)> clip;
  };

  void Work();
  void OnDemand(engine::AudioSource& source);
  void MakeMixer();

  const std::vector<ClipFile> clips_;
  const std::vector<engine::Ref<engine::AudioSource>> sources_;  // main thread
  // Shared with the posted work, which may outlive this object.
  const std::shared_ptr<const Install> install_;
  const Options options_;
  // Main thread: what has been asked for.
  bool mixer_asked_ = false;
  std::vector<bool> clip_asked_;

  std::mutex mutex_;
  std::condition_variable changed_;
  bool cancel_ = false;            // under mutex_
  bool mixer_wanted_ = false;      // under mutex_
  std::deque<std::size_t> wanted_;  // clip indexes asked for, under mutex_
  bool busy_ = true;               // the worker has work in hand, under mutex_
  std::unique_ptr<engine::SdlAudioOutput> output_;  // the worker's until joined
  engine::AudioMixer* mixer_ = nullptr;               // the worker's: made, posted, owned by the app
  std::thread worker_;
  bool started_ = false;
  bool finished_ = false;
};

}  // namespace app
