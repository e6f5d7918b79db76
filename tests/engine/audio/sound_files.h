#pragma once
// Sound files for the audio tests, written through libsndfile, and the
// signals they hold.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <string>
#include <vector>

namespace engine::test {

// Writes interleaved samples (frames of `channels`) as a sound file of
// `format` (SF_FORMAT_...) at `rate`; returns the path.
inline std::string WriteSoundFile(const std::string& path, int format, int channels, int rate,
                                  const std::vector<float>& samples) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* out = sf_open(path.c_str(), SFM_WRITE, &info);
  EXPECT_NE(out, nullptr) << sf_strerror(nullptr);
  if (!out) return path;
  const auto frames = static_cast<sf_count_t>(samples.size() / static_cast<std::size_t>(channels));
  EXPECT_EQ(sf_writef_float(out, samples.data(), frames), frames);
  sf_close(out);
  return path;
}

inline constexpr double kPi = 3.14159265358979;

// A 440 Hz sine, channel c at amplitude 0.5 / (c + 1).
inline std::vector<float> Sine(int channels, int rate, int frames) {
  std::vector<float> samples(static_cast<std::size_t>(frames) * channels);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      samples[static_cast<std::size_t>(i) * channels + c] = static_cast<float>(0.5 / (c + 1) * std::sin(2 * kPi * 440 * i / rate));
  return samples;
}

// A sweep rising from 200 to 2000 Hz, channel c at amplitude 0.6 - 0.2 c:
// a shifted or repeated piece of it shows in the output.
inline std::vector<float> Sweep(int channels, int rate, int frames) {
  std::vector<float> samples(static_cast<std::size_t>(frames) * channels);
  double phase = 0;
  for (int i = 0; i < frames; ++i) {
    phase += 2 * kPi * (200.0 + 1800.0 * i / frames) / rate;
    for (int c = 0; c < channels; ++c)
      samples[static_cast<std::size_t>(i) * channels + c] = static_cast<float>((0.6 - 0.2 * c) * std::sin(phase));
  }
  return samples;
}

}  // namespace engine::test
