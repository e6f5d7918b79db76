#pragma once
// Helpers for tests that render real mixer output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/mixer.h"
#include "engine/audio/null/null_mixer.h"
#include "engine/audio/openal/openal_mixer.h"

namespace engine::test {

// The OpenAL mixer, or null with the reason in *why.
inline std::unique_ptr<AudioMixer> TryOpenAl(std::string* why) {
  try {
    return CreateOpenAlMixer();
  } catch (const AudioBackendError& e) {
    *why = e.what();
    return nullptr;
  }
}

inline std::unique_ptr<AudioMixer> MakeBackend(const std::string& name, std::string* why) {
  if (name == "null") return CreateNullMixer();
  return TryOpenAl(why);
}

// Renders frames frames in blocks of block frames; interleaved stereo.
inline std::vector<float> RenderFrames(AudioMixer& mixer, int frames, int block = 480) {
  std::vector<float> out(static_cast<std::size_t>(frames) * kMixChannels);
  for (int done = 0; done < frames; done += block) {
    const int n = std::min(block, frames - done);
    mixer.Render(out.data() + static_cast<std::size_t>(done) * kMixChannels, n);
  }
  return out;
}

inline std::vector<float> RenderSeconds(AudioMixer& mixer, double seconds, int block = 480) {
  return RenderFrames(mixer, static_cast<int>(std::lround(seconds * kMixRate)), block);
}

// Largest |sample| of one channel over frames [begin, end).
inline float Peak(const std::vector<float>& stereo, int channel, std::size_t begin = 0,
                  std::size_t end = SIZE_MAX) {
  end = std::min(end, stereo.size() / kMixChannels);
  float peak = 0.0f;
  for (std::size_t i = begin; i < end; ++i) {
    peak = std::max(peak, std::abs(stereo[i * kMixChannels + static_cast<std::size_t>(channel)]));
  }
  return peak;
}

// Index of the last frame with a non-zero sample on either channel, or -1.
inline long LastSoundingFrame(const std::vector<float>& stereo) {
  for (std::size_t i = stereo.size(); i-- > 0;) {
    if (stereo[i] != 0.0f) return static_cast<long>(i / kMixChannels);
  }
  return -1;
}

}  // namespace engine::test
