#pragma once
// Drives a mixer from a frame clock instead of an audio device: each frame
// renders exactly the output frames that fall due by its end, so playback
// depends only on the frame times, never on the machine's speed.
#include <cstdint>
#include <span>
#include <vector>

#include "engine/audio/mixer.h"

namespace engine {

class FrameRenderer {
public:
  // The mixer must outlive the renderer.
  explicit FrameRenderer(AudioMixer& mixer);

  // Renders floor(frame_end_ns * 48000 / 1e9) minus the frames rendered so
  // far (nothing if the clock has not advanced). frame_end_ns: the frame's
  // end on the clock that started at 0.
  void RenderFor(std::int64_t frame_end_ns);

  std::int64_t RenderedFrames() const { return rendered_; }
  // The interleaved stereo output of the latest RenderFor call (its last
  // kMaxBlockFrames frames if it rendered more).
  std::span<const float> LastOutput() const { return last_output_; }

  // Frames handed to the mixer per Render call.
  static constexpr int kMaxBlockFrames = 4096;

private:
  AudioMixer& mixer_;
  std::int64_t rendered_ = 0;
  std::vector<float> buffer_;
  std::span<const float> last_output_;
};

}  // namespace engine
