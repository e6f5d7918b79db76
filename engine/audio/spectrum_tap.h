#pragma once
// The last kSpectrumWindow frames of channel 0 that left a mixer, and their
// magnitude spectrum. Push and Compute may run on different threads.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

#include "engine/audio/mixer.h"

namespace engine {

class SpectrumTap {
public:
  SpectrumTap();
  ~SpectrumTap();
  SpectrumTap(const SpectrumTap&) = delete;
  SpectrumTap& operator=(const SpectrumTap&) = delete;

  // Records channel 0 of frames interleaved stereo frames, as they were output.
  void Push(const float* interleaved_stereo, int frames);
  // See AudioMixer::GetSpectrum for the scale. The same ring gives the last
  // spectrum again without transforming it (a display reads it every frame,
  // also while nothing plays).
  void Compute(std::span<float, kSpectrumBins> out) const;

private:
  struct Fft;
  std::unique_ptr<Fft> fft_;
  mutable std::mutex ring_mutex_;
  std::array<float, kSpectrumWindow> ring_{};
  int next_ = 0;  // index of the oldest frame, where the next one goes
  std::uint64_t pushes_ = 0;  // Pushes that changed the ring
};

}  // namespace engine
