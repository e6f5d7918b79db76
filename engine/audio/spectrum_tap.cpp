#include "engine/audio/spectrum_tap.h"

#include <kiss_fftr.h>

#include <algorithm>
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
  bool computed = false;
  std::uint64_t computed_at = 0;  // the ring's pushes when `last` was computed
  std::array<float, kSpectrumBins> last{};
};

SpectrumTap::SpectrumTap() : fft_(std::make_unique<Fft>()) {}
SpectrumTap::~SpectrumTap() = default;

void SpectrumTap::Push(const float* interleaved_stereo, int frames) {
  if (!interleaved_stereo || frames <= 0) return;
  // Only the newest kSpectrumWindow frames can matter.
  const int skip = frames > kSpectrumWindow ? frames - kSpectrumWindow : 0;
  std::lock_guard lock(ring_mutex_);
  ++pushes_;
  for (int i = skip; i < frames; ++i) {
    ring_[static_cast<std::size_t>(next_)] = interleaved_stereo[static_cast<std::size_t>(i) * kMixChannels];
    next_ = (next_ + 1) % kSpectrumWindow;
  }
}

void SpectrumTap::Compute(std::span<float, kSpectrumBins> out) const {
  // The ring is transformed as it lies, oldest frame anywhere: rotating a
  // block only changes the phases of its DFT, never the magnitudes.
  std::lock_guard lock(fft_->mutex);
  if (!fft_->config) {
    for (float& v : out) v = 0.0f;
    return;
  }
  std::array<float, kSpectrumWindow> block;
  std::uint64_t pushes = 0;
  {
    std::lock_guard ring_lock(ring_mutex_);
    pushes = pushes_;
    if (!fft_->computed || fft_->computed_at != pushes) block = ring_;
  }
  if (!fft_->computed || fft_->computed_at != pushes) {
    kiss_fftr(fft_->config, block.data(), fft_->bins.data());
    constexpr float kScale = 1.0f / kSpectrumWindow;
    for (int k = 0; k < kSpectrumBins; ++k) {
      const kiss_fft_cpx& c = fft_->bins[static_cast<std::size_t>(k)];
      fft_->last[static_cast<std::size_t>(k)] = std::hypot(c.r, c.i) * kScale;
    }
    fft_->computed = true;
    fft_->computed_at = pushes;
  }
  std::copy(fft_->last.begin(), fft_->last.end(), out.begin());
}

}  // namespace engine
