#pragma once
// Audio clips shared between the app's sources and the mixer: immutable
// interleaved float samples, or a file that is decoded as it plays
// (streamed: only its format is held).
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine {

// Who keeps a decoded clip's samples.
enum class ClipCopy {
  Keep,         // the clip, for as long as it lives
  HandToMixer,  // the first OpenAL mixer that uploads it: then OpenAL's copy is the only one
};

class AudioClip {
public:
  // samples: interleaved, channels per frame (1 or 2); a trailing partial
  // frame is dropped. sample_rate in Hz, above 0.
  AudioClip(std::string name, int sample_rate, int channels, std::vector<float> samples,
            ClipCopy copy = ClipCopy::Keep);
  // A streamed clip of `frames` frames read from `path` as it plays.
  struct StreamedFrom {
    std::string path;
  };
  AudioClip(std::string name, int sample_rate, int channels, std::int64_t frames, StreamedFrom source);

  // The file's stem for loaded clips ("meow" for "sounds/meow.ogg").
  const std::string& Name() const { return name_; }
  int SampleRate() const { return sample_rate_; }
  int Channels() const { return channels_; }
  std::int64_t Frames() const { return frames_; }
  double DurationSeconds() const;
  // Interleaved samples, Frames() * Channels() of them, nominally -1 to 1;
  // empty for a streamed clip, and for a HandToMixer clip once a mixer has
  // taken them.
  std::span<const float> Samples() const { return samples_; }
  bool HandsSamplesToMixer() const { return copy_ == ClipCopy::HandToMixer; }
  // For the mixer that has uploaded a HandToMixer clip (under its lock):
  // frees the clip's own copy. Frames() and the format stay.
  void ReleaseSamples() const;
  bool IsStreamed() const { return !stream_path_.empty(); }
  // The file a streamed clip is decoded from; empty otherwise.
  const std::string& StreamPath() const { return stream_path_; }

private:
  std::string name_;
  int sample_rate_;
  int channels_;
  std::int64_t frames_;
  mutable std::vector<float> samples_;  // emptied only by ReleaseSamples
  std::string stream_path_;
  ClipCopy copy_ = ClipCopy::Keep;
};

// Longest clip LoadClip accepts, in seconds of audio at the file's rate.
inline constexpr double kMaxClipSeconds = 600.0;

// Decodes a WAV, OGG Vorbis, FLAC or MP3 file (mono or stereo). On failure
// returns null and sets *error to "<path>: <reason>"; with a null error the
// message goes to the engine log instead. Never throws.
std::shared_ptr<const AudioClip> LoadClip(const std::string& path, std::string* error,
                                          ClipCopy copy = ClipCopy::Keep);

// LoadClip's first check: whether path names a regular file. Opens no
// decoder, so the file may still fail to decode. Errors as for LoadClip.
bool CheckClipFile(const std::string& path, std::string* error);

// The same file as a streamed clip: checks that it opens and reads its
// format, decodes nothing. Its length is the one the file's header gives
// (exact for WAV, FLAC and Ogg Vorbis). Errors as for LoadClip.
std::shared_ptr<const AudioClip> OpenStreamedClip(const std::string& path, std::string* error);

// A sine tone for tests and tools: hz in Hz, seconds of length (rounded to
// whole frames), amplitude 0 to 1, sample_rate in Hz, the same signal on
// every one of channels (1 or 2).
std::shared_ptr<const AudioClip> MakeToneClip(std::string name, double hz, double seconds,
                                              float amplitude = 1.0f, int sample_rate = 48000,
                                              int channels = 1);

}  // namespace engine
