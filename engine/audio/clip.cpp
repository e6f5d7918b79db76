/*
 * Builds immutable clips in three ways: by decoding a whole file into memory, by reading only a
 * file's format for later streaming, or by computing a sine tone. The file loaders check the path,
 * format and length before constructing an AudioClip, and report problems through Fail. The
 * constructors then clamp what they are given, so the rate is at least 1 and the channel count is
 * 1 or 2 however a clip was made.
 */
#include "engine/audio/clip.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <system_error>
#include <utility>

#include "engine/audio/clip_stream.h"
#include "engine/base/log.h"

namespace engine {
namespace {

constexpr int kMinFileRate = 1000;
constexpr int kMaxFileRate = 384000;
constexpr sf_count_t kChunkFrames = 4096;

struct SndfileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

// Returns null so that a loader can return its result directly. The message goes either to the
// caller's string or to the log, not to both.
std::shared_ptr<const AudioClip> Fail(const std::string& path, const std::string& reason,
                                      std::string* error) {
  std::string message = path + ": " + reason;
  if (error) {
    *error = std::move(message);
  } else {
    Log::Error("cannot load audio clip " + message);
  }
  return nullptr;
}

}  // namespace

// Members initialize in declaration order, so frames_ reads the size of samples before samples_
// moves it away, and divides by an already clamped channels_. Seven stereo floats give 3 frames,
// and the resize below drops the seventh.
AudioClip::AudioClip(std::string name, int sample_rate, int channels, std::vector<float> samples, ClipCopy copy)
    : name_(std::move(name)),
      sample_rate_(std::max(sample_rate, 1)),
      channels_(std::clamp(channels, 1, 2)),
      frames_(static_cast<std::int64_t>(samples.size()) / channels_),
      samples_(std::move(samples)),
      copy_(copy) {
  samples_.resize(static_cast<std::size_t>(frames_ * channels_));
}

// samples_ stays empty and the length is taken from the caller. copy_ keeps its default, so
// ReleaseSamples does nothing here.
AudioClip::AudioClip(std::string name, int sample_rate, int channels, std::int64_t frames, StreamedFrom source)
    : name_(std::move(name)),
      sample_rate_(std::max(sample_rate, 1)),
      channels_(std::clamp(channels, 1, 2)),
      frames_(std::max<std::int64_t>(frames, 0)),
      stream_path_(std::move(source.path)) {}

void AudioClip::ReleaseSamples() const {
  // Swapping with an empty temporary frees the memory, where clear() would keep the capacity.
  // Spans taken earlier from Samples() dangle after this.
  if (copy_ == ClipCopy::HandToMixer) std::vector<float>().swap(samples_);
}

double AudioClip::DurationSeconds() const {
  return static_cast<double>(frames_) / static_cast<double>(sample_rate_);
}

bool CheckClipFile(const std::string& path, std::string* error) {
  // The error_code overloads report filesystem errors without throwing.
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec)) return true;
  Fail(path, std::filesystem::exists(path, ec) ? "not a regular file" : "no such file", error);
  return false;
}

std::shared_ptr<const AudioClip> LoadClip(const std::string& path, std::string* error, ClipCopy copy) {
  if (!CheckClipFile(path, error)) return nullptr;

  // Zeroed because libsndfile expects format to be 0 when opening for reading.
  SF_INFO info{};
  SndfilePtr file(sf_open(path.c_str(), SFM_READ, &info));
  if (!file) return Fail(path, std::string("not a readable audio file (") + sf_strerror(nullptr) + ")", error);
  if (info.channels != 1 && info.channels != 2) {
    return Fail(path, "unsupported channel count " + std::to_string(info.channels) +
                          " (only mono and stereo)",
                error);
  }
  if (info.samplerate < kMinFileRate || info.samplerate > kMaxFileRate) {
    return Fail(path, "unsupported sample rate " + std::to_string(info.samplerate) + " Hz", error);
  }

  // The header's frame count is only a hint: compressed formats report
  // estimates and damaged files lie, so read until the decoder runs dry.
  const auto max_frames = static_cast<sf_count_t>(kMaxClipSeconds * info.samplerate);
  const std::size_t channels = static_cast<std::size_t>(info.channels);
  std::vector<float> samples;
  sf_count_t total = 0;
  for (;;) {
    // Makes room for one more full chunk after the frames read so far; the unused tail is trimmed
    // after the loop.
    samples.resize(static_cast<std::size_t>(total + kChunkFrames) * channels);
    const sf_count_t got =
        sf_readf_float(file.get(), samples.data() + static_cast<std::size_t>(total) * channels, kChunkFrames);
    if (got <= 0) break;
    total += got;
    // Checked per chunk, so an overlong file stops at most 4096 frames past the limit. At 48000 Hz
    // the limit is 28,800,000 frames.
    if (total > max_frames) {
      return Fail(path, "longer than " + std::to_string(static_cast<int>(kMaxClipSeconds)) + " s",
                  error);
    }
  }
  samples.resize(static_cast<std::size_t>(total) * channels);
  // The loop ends the same way at the end of the file and on a decoding error; only the error code
  // tells them apart. A file that fails midway is refused, not cut short.
  if (const int code = sf_error(file.get()); code != SF_ERR_NO_ERROR) {
    return Fail(path, std::string("decoding failed (") + sf_error_number(code) + ")", error);
  }
  if (total == 0) return Fail(path, "no audio frames", error);

  // Float files may carry NaN or infinities, which would poison the whole mix.
  for (float& s : samples) {
    if (!std::isfinite(s)) s = 0.0f;
  }

  std::string name = std::filesystem::path(path).stem().string();
  return std::make_shared<const AudioClip>(std::move(name), info.samplerate, info.channels,
                                           std::move(samples), copy);
}

std::shared_ptr<const AudioClip> OpenStreamedClip(const std::string& path, std::string* error) {
  std::string reason;
  std::unique_ptr<ClipStream> stream = ClipStream::Open(path, &reason);
  // The reason already starts with the path and ": ", which Fail adds again, so that prefix is
  // cut: 7 characters for "a.ogg". The min keeps substr from throwing on a shorter reason.
  if (!stream) return Fail(path, reason.substr(std::min(reason.size(), path.size() + 2)), error);
  if (stream->HeaderFrames() == 0) return Fail(path, "no audio frames", error);
  // The header's count is all there is to check, as nothing is decoded. The stream opened here
  // closes on return, and the clip keeps only the path.
  if (stream->HeaderFrames() > static_cast<std::int64_t>(kMaxClipSeconds * stream->SampleRate()))
    return Fail(path, "longer than " + std::to_string(static_cast<int>(kMaxClipSeconds)) + " s", error);
  return std::make_shared<const AudioClip>(std::filesystem::path(path).stem().string(), stream->SampleRate(),
                                           stream->Channels(), stream->HeaderFrames(),
                                           AudioClip::StreamedFrom{path});
}

std::shared_ptr<const AudioClip> MakeToneClip(std::string name, double hz, double seconds,
                                              float amplitude, int sample_rate, int channels) {
  sample_rate = std::max(sample_rate, 1);
  channels = std::clamp(channels, 1, 2);
  // Negative lengths count as 0 and give an empty clip; 0.5 s at 48000 Hz gives 24000 frames.
  const auto frames = static_cast<std::size_t>(std::llround(std::max(seconds, 0.0) * sample_rate));
  std::vector<float> samples(frames * static_cast<std::size_t>(channels));
  const double step = 2.0 * std::numbers::pi * hz / sample_rate;
  for (std::size_t i = 0; i < frames; ++i) {
    // The phase comes from the frame index instead of a running sum, so rounding errors do not
    // build up. At 480 Hz and 48000 Hz one cycle takes 100 frames.
    const auto value = static_cast<float>(amplitude * std::sin(step * static_cast<double>(i)));
    for (int c = 0; c < channels; ++c) samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = value;
  }
  return std::make_shared<const AudioClip>(std::move(name), sample_rate, channels, std::move(samples));
}

}  // namespace engine
