/*
 * Turns frame end times into blocks of mixer output, counting from the clock's start so that
 * rounding never accumulates.
 */
#include "engine/audio/frame_renderer.h"

#include <algorithm>

namespace engine {
namespace {

constexpr std::int64_t kNsPerSecond = 1'000'000'000;

// floor(t * rate / 1e9) without overflowing for any clock value.
std::int64_t FramesAt(std::int64_t t_ns) {
  if (t_ns <= 0) return 0;
  // For 1.5 s this is 48000 + 24000 = 72000.
  return t_ns / kNsPerSecond * kMixRate + (t_ns % kNsPerSecond) * kMixRate / kNsPerSecond;
}

}  // namespace

FrameRenderer::FrameRenderer(AudioMixer& mixer)
    : mixer_(mixer), buffer_(static_cast<std::size_t>(kMaxBlockFrames) * kMixChannels) {}

void FrameRenderer::RenderFor(std::int64_t frame_end_ns) {
  // Ends at 5.01, 10.02 and 15.03 ms give 240, 240 and 241 frames.
  std::int64_t due = FramesAt(frame_end_ns) - rendered_;
  last_output_ = {};
  while (due > 0) {
    const int block = static_cast<int>(std::min<std::int64_t>(due, kMaxBlockFrames));
    mixer_.Render(buffer_.data(), block);
    rendered_ += block;
    due -= block;
    // A view into buffer_, which the next rendering call overwrites.
    last_output_ = std::span<const float>(buffer_.data(), static_cast<std::size_t>(block) * kMixChannels);
  }
}

}  // namespace engine
