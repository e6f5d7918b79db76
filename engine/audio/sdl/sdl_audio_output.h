#pragma once
// Plays a mixer through an SDL2 audio device: the device's callback pulls
// AudioMixer::Render in small blocks on SDL's audio thread. Initialises only
// SDL's audio subsystem. With no usable sound card the mixer is pulled at
// real-time rate by a clock thread of our own instead (logged as a
// warning): the app stays whole, only silent; that clock rests while the
// mixer is quiet and resumes at the next Play. The device may be opened
// before there is a mixer to play (the window knows at start whether it
// plays aloud, and makes its mixer when the first sound is asked for): it
// plays silence, and no clock runs, until Attach. The failed driver is left as
// it is on the way there: shutting SDL's audio down waits on its device
// watcher, which sleeps in steps of 100 ms.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/mixer.h"

namespace engine {

class SdlAudioOutput {
public:
  // Opens and starts the device at once (call it from a worker thread to
  // keep the probe off the frame loop). Never throws; see IsOpen. The mixer
  // must outlive this object, or Detach must be called before it goes.
  explicit SdlAudioOutput(AudioMixer& mixer, int block_frames = kDefaultBlockFrames);
  // The same with no mixer yet: see Attach.
  explicit SdlAudioOutput(std::nullptr_t, int block_frames = kDefaultBlockFrames);
  // Stops the callback (no Render runs afterwards), closes the device and
  // releases the audio subsystem; after Detach it leaves them be.
  ~SdlAudioOutput();
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

  // False only if neither a device nor the silent clock started (or will
  // start, at Attach); nothing pulls the mixer then.
  bool IsOpen() const;
  // The SDL driver in use ("pulseaudio", "alsa", ...), "silent" for our own
  // clock, empty if nothing runs.
  const std::string& DriverName() const { return driver_; }
  // True when no sound card plays the output.
  bool IsSilent() const { return driver_ == "silent" || !IsOpen(); }
  // Frames per Render call that the device granted.
  int BlockFrames() const { return block_frames_; }

  // Gives an output opened without a mixer the one it plays from now on;
  // ignored when it has one already or is detached. Call it on the thread
  // that calls Detach (or with Detach kept from running meanwhile). The
  // mixer must outlive this object, or Detach must be called before it goes.
  void Attach(AudioMixer& mixer);

  // For the way out of the process: the mixer is never pulled again once
  // this returns (it waits for at most one block in progress), and the
  // device is left for the process's exit to reclaim instead of being
  // closed, which would wait on SDL's audio threads. Idempotent.
  void Detach();

  static constexpr int kDefaultBlockFrames = 512;

private:
  struct Shared;
  class SilentClock;
  bool Open(int block_frames, std::string* error);
  void Begin(AudioMixer* mixer, int block_frames);

  // Let go of, not freed, when the object goes detached with a device open:
  // SDL's audio thread may still call back with it until the process ends.
  std::unique_ptr<Shared> shared_;
  std::unique_ptr<SilentClock> clock_;
  std::uint32_t device_ = 0;
  bool subsystem_ = false;  // holds a reference on SDL's audio subsystem
  bool detached_ = false;
  bool attached_ = false;  // has a mixer
  bool silent_ = false;    // no device: the silent clock pulls the mixer once there is one
  int block_frames_ = 0;
  std::string driver_;
};

// Keeps ALSA's library from printing its probe messages (missing cards,
// unknown PCMs) on standard error; SDL's own error still says what failed.
// Harmless where ALSA is not installed. Called by SdlAudioOutput.
void QuietAlsaProbe();

}  // namespace engine
