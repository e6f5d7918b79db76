#include "engine/audio/spectrum_tap.h"

#include <kiss_fftr.h>

#include <cmath>
#include <cstdlib>

namespace engine {

struct SpectrumTap::Fft {
  Fft() : config(kiss_fftr_alloc(kSpectrumWindow, 0, nullptr, nullptr)) {}
  ~Fft() { kiss_fftr_free(config); }
  Fft(const Fft&) = delete;
  Fft& operator=(const Fft&) = delete;

  // kiss_fftr keeps scratch space in its config, so one transform at a time.
  std::mutex mutex;
  kiss_fftr_cfg config;
  std::array<kiss_fft_cpx, kSpectrumWindow / 2 + 1> bins{};
};

SpectrumTap::SpectrumTap() : fft_(std::make_unique<Fft>()) {}
SpectrumTap::~SpectrumTap() = default;

void SpectrumTap::Push(const float* interleaved_stereo, int frames) {
  if (!interleaved_stereo || frames <= 0) return;
  // Only the newest kSpectrumWindow frames can matter.
  const int skip = frames > kSpectrumWindow ? frames - kSpectrumWindow : 0;
  std::lock_guard lock(ring_mutex_);
  for (int i = skip; i < frames; ++i) {
    ring_[static_cast<std::size_t>(next_)] = interleaved_stereo[static_cast<std::size_t>(i) * kMixChannels];
    next_ = (next_ + 1) % kSpectrumWindow;
  }
}

void SpectrumTap::Compute(std::span<float, kSpectrumBins> out) const {
  // The ring is transformed as it lies, oldest frame anywhere: rotating a
  // block only changes the phases of its DFT, never the magnitudes.
  std::array<float, kSpectrumWindow> block;
  {
    std::lock_guard lock(ring_mutex_);
    block = ring_;
  }
  std::lock_guard lock(fft_->mutex);
  if (!fft_->config) {
    for (float& v : out) v = 0.0f;
    return;
  }
  kiss_fftr(fft_->config, block.data(), fft_->bins.data());
  constexpr float kScale = 1.0f / kSpectrumWindow;
  for (int k = 0; k < kSpectrumBins; ++k) {
    const kiss_fft_cpx& c = fft_->bins[static_cast<std::size_t>(k)];
    out[static_cast<std::size_t>(k)] = std::hypot(c.r, c.i) * kScale;
  }
}

}  // namespace engine
