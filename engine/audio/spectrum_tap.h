#pragma once
// The last kSpectrumWindow frames of channel 0 that left a mixer, and their
// magnitude spectrum. Push and Compute may run on different threads.
#include <array>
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
  // See AudioMixer::GetSpectrum for the scale.
  void Compute(std::span<float, kSpectrumBins> out) const;

private:
  struct Fft;
  std::unique_ptr<Fft> fft_;
  mutable std::mutex ring_mutex_;
  std::array<float, kSpectrumWindow> ring_{};
  int next_ = 0;  // index of the oldest frame, where the next one goes
};

}  // namespace engine
