#pragma once
// Decoded audio clips: immutable interleaved float samples shared between
// the app's sources and the mixer.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
public:
  // samples: interleaved, channels per frame (1 or 2); a trailing partial
  // frame is dropped. sample_rate in Hz, above 0.
  AudioClip(std::string name, int sample_rate, int channels, std::vector<float> samples);

  // The file's stem for loaded clips ("meow" for "sounds/meow.ogg").
  const std::string& Name() const { return name_; }
  int SampleRate() const { return sample_rate_; }
  int Channels() const { return channels_; }
  std::int64_t Frames() const { return frames_; }
  double DurationSeconds() const;
  // Interleaved samples, Frames() * Channels() of them, nominally -1 to 1.
  std::span<const float> Samples() const { return samples_; }

private:
  std::string name_;
  int sample_rate_;
  int channels_;
  std::int64_t frames_;
  std::vector<float> samples_;
};

// Longest clip LoadClip accepts, in seconds of audio at the file's rate.
inline constexpr double kMaxClipSeconds = 600.0;

// Decodes a WAV, OGG Vorbis, FLAC or MP3 file (mono or stereo). On failure
// returns null and sets *error to "<path>: <reason>"; with a null error the
// message goes to the engine log instead. Never throws.
std::shared_ptr<const AudioClip> LoadClip(const std::string& path, std::string* error);

// A sine tone for tests and tools: hz in Hz, seconds of length (rounded to
// whole frames), amplitude 0 to 1, sample_rate in Hz, the same signal on
// every one of channels (1 or 2).
std::shared_ptr<const AudioClip> MakeToneClip(std::string name, double hz, double seconds,
                                              float amplitude = 1.0f, int sample_rate = 48000,
                                              int channels = 1);

}  // namespace engine
