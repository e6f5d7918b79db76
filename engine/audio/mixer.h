#pragma once
// The audio mixer: voices that play clips, a listener (master) volume, and
// the rendered stereo output with its magnitude spectrum.
//
// Threads: Render may run on the audio device's thread while any other
// method runs on the main thread; the control methods are also safe to call
// from several threads.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string_view>

#include "engine/audio/clip.h"

namespace engine {

// Output format of every mixer.
inline constexpr int kMixRate = 48000;     // frames per second
inline constexpr int kMixChannels = 2;     // interleaved left, right
// Voices and one-shots together never exceed this many.
inline constexpr int kMaxSources = 256;
// The spectrum: kSpectrumBins magnitudes from the last kSpectrumWindow
// output frames of channel 0. Bin k is centred on k * 48000 / 128 = 375 k Hz.
inline constexpr int kSpectrumWindow = 128;
inline constexpr int kSpectrumBins = 64;
// Pitch multipliers are clamped into this range.
inline constexpr float kMinPitch = 0.01f;
inline constexpr float kMaxPitch = 16.0f;

// A voice handle. Handles are never reused; kNone is never a valid voice.
enum class VoiceId : std::uint32_t { kNone = 0 };

// Thrown by a backend that cannot open; CreateMixer catches it.
class AudioBackendError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class AudioMixer {
public:
  virtual ~AudioMixer() = default;

  // "openal" or "null".
  virtual std::string_view BackendName() const = 0;

  // A new stopped voice: no clip, volume 1, pitch 1, no loop. Returns kNone
  // and logs an error when all kMaxSources sources are in use.
  virtual VoiceId CreateVoice() = 0;
  // Stops the voice and its one-shots, then frees them. Unknown ids are ignored.
  virtual void DestroyVoice(VoiceId id) = 0;
  virtual bool IsValid(VoiceId id) const = 0;

  // Every method below ignores an unknown id; getters then return the
  // defaults of a new voice (volume and pitch 1, no clip, not looping).

  // The clip that Play starts. Giving a different clip stops the voice
  // (its one-shots go on); null leaves it without a clip.
  virtual void SetClip(VoiceId id, std::shared_ptr<const AudioClip> clip) = 0;
  virtual std::shared_ptr<const AudioClip> Clip(VoiceId id) const = 0;
  // Volume 0 to 1; values outside are clamped, NaN counts as 0. Applies to
  // the voice's one-shots as well. A mono clip at volume 1 plays at unity
  // on both channels, like a stereo clip.
  virtual void SetVolume(VoiceId id, float volume) = 0;
  virtual float Volume(VoiceId id) const = 0;
  // Pitch multiplier (1 is normal speed; 1.1 plays 10% faster and higher),
  // clamped to [kMinPitch, kMaxPitch], NaN counts as 1. Applies to the
  // voice's one-shots as well.
  virtual void SetPitch(VoiceId id, float pitch) = 0;
  virtual float Pitch(VoiceId id) const = 0;
  virtual void SetLoop(VoiceId id, bool loop) = 0;
  virtual bool Loop(VoiceId id) const = 0;

  // Starts the clip from its beginning, restarting it if it plays. Does
  // nothing without a clip or with an empty one.
  virtual void Play(VoiceId id) = 0;
  // Stops the voice and its one-shots at once.
  virtual void Stop(VoiceId id) = 0;
  // True while the voice's own clip sounds (one-shots do not count); a clip
  // that is not looping stops by itself after Frames / (rate * pitch) s of
  // rendered output.
  virtual bool IsPlaying(VoiceId id) const = 0;

  // Plays clip once on top of whatever the voice plays, without cutting
  // anything, at the voice's volume and pitch; the extra source is freed
  // when the clip has finished. Logs a warning and drops the sound when
  // all kMaxSources sources are in use.
  virtual void PlayOneShot(VoiceId id, std::shared_ptr<const AudioClip> clip) = 0;

  // Voices plus one-shots still sounding.
  virtual int SourcesInUse() = 0;

  // Master volume 0 to 1 (clamped, NaN counts as 0) over everything; voices
  // keep playing and keep their own state. Like every volume change it
  // ramps over the next Render call (its first 2048 frames at most), so 0
  // gives exact silence from the call after that on.
  virtual void SetListenerVolume(float volume) = 0;
  virtual float ListenerVolume() const = 0;

  // Mixes frames frames (interleaved stereo, 48 kHz) into out, which holds
  // 2 * frames floats, every sample clamped to [-1, 1]. Advances every
  // voice by that much time. frames <= 0 does nothing.
  virtual void Render(float* interleaved_stereo, int frames) = 0;

  // Magnitude spectrum of the last kSpectrumWindow frames of channel 0 that
  // Render produced (zeros before that): a real FFT with a rectangular
  // window, each magnitude divided by kSpectrumWindow. A full-scale sine
  // centred on bin k reads 0.5 at bin k; a constant level c reads |c| at bin 0.
  virtual void GetSpectrum(std::span<float, kSpectrumBins> out) const = 0;

  // True while nothing sounds (no voice or one-shot plays): Render gives
  // silence until something is played. A backend that cannot tell says
  // false.
  virtual bool IsQuiet() { return false; }
  // listener runs after every Play and PlayOneShot, on the caller's thread
  // and under the mixer's lock (so it must not call the mixer): a clock that
  // rests while the mixer is quiet wakes by it. One listener; an empty one
  // removes it, and once that returns the old one is not running.
  virtual void SetPlayListener(std::function<void()> listener);

protected:
  // Backends call it at the end of Play and PlayOneShot.
  void NotifyPlay();

private:
  std::mutex listener_mutex_;
  std::function<void()> play_listener_;
};

// The OpenAL loopback mixer, or the silent null mixer (with a logged
// warning) when OpenAL cannot open.
std::unique_ptr<AudioMixer> CreateMixer();

// Clamping rules shared by every backend.
float ClampVolume(float volume);
float ClampPitch(float pitch);

}  // namespace engine
