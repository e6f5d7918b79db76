#pragma once
// Plays a mixer through an SDL2 audio device: the device's callback pulls
// AudioMixer::Render in small blocks on SDL's audio thread. Initialises only
// SDL's audio subsystem. With no usable sound card it falls back to SDL's
// "dummy" driver (logged as a warning): the callback still runs at real-time
// rate and the app stays whole, only silent.
#include <cstdint>
#include <string>

#include "engine/audio/mixer.h"

namespace engine {

class SdlAudioOutput {
public:
  // Opens and starts the device at once. Never throws; see IsOpen. The mixer
  // must outlive this object.
  explicit SdlAudioOutput(AudioMixer& mixer, int block_frames = kDefaultBlockFrames);
  // Stops the callback (no Render runs afterwards) and releases the audio subsystem.
  ~SdlAudioOutput();
  SdlAudioOutput(const SdlAudioOutput&) = delete;
  SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

  // False only if not even the dummy driver opened; nothing pulls the mixer then.
  bool IsOpen() const { return device_ != 0; }
  // The SDL driver in use ("pulseaudio", "alsa", "dummy", ...), empty if none.
  const std::string& DriverName() const { return driver_; }
  // True when the output is the silent dummy driver.
  bool IsSilent() const { return driver_ == "dummy" || device_ == 0; }
  // Frames per callback that the device granted.
  int BlockFrames() const { return block_frames_; }

  static constexpr int kDefaultBlockFrames = 512;

private:
  static void Callback(void* self, std::uint8_t* stream, int length);
  bool Open(int block_frames, std::string* error);

  AudioMixer& mixer_;
  std::uint32_t device_ = 0;
  bool subsystem_ = false;   // holds a reference on SDL's audio subsystem
  bool audio_init_ = false;  // started the dummy driver outside the subsystem
  int block_frames_ = 0;
  std::string driver_;
};

}  // namespace engine
