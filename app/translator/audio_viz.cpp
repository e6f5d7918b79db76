#include "app/translator/audio_viz.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/audio/mixer.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/base/log.h"
#include "engine/ui/widgets.h"

namespace app {
void AudioViz::SetBar(std::size_t index, engine::SceneObject& bar, const engine::Color& colour, float height) {
  if (images_.size() <= index) images_.resize(index + 1);
  BarImage& cached = images_[index];
  if (cached.bar != &bar || !cached.image) {
    cached.bar = &bar;
    cached.image.Reset(bar.GetComponent<engine::Image>());
  }
  if (engine::Image* image = cached.image.Get()) image->SetColor(colour);
  bar.SetSize({bar.rect().size.x, height});
}

void AudioViz::Update() {
  const bool recording = rec;  // one reading for the whole frame
  const std::size_t count = std::min<std::size_t>(bars.size(), engine::kSpectrumBins);
  if (bars.size() > count && !reported_too_many_) {
    reported_too_many_ = true;
    engine::Log::Warning("AudioViz: " + std::to_string(bars.size()) + " bars, only the first " +
                         std::to_string(count) + " follow the spectrum");
  }

  // In a frame whose picture nobody sees the bars stay as they are; the
  // random draws are made all the same, so every later draw (and what the
  // app picks at random after the recording) is the one it would be.
  const bool shown = world().frame_shown();
  if (recording) {
    const float wobble = std::sin(engine::Time::time());
    for (std::size_t i = 0; i < count; ++i)
      if (engine::SceneObject* bar = bars[i].Get()) {
        const float height = static_cast<float>(engine::Random::Range(0, 110)) + wobble;
        if (shown) SetBar(i, *bar, col2, height);
      }
    return;
  }
  if (!shown) return;

  std::array<float, engine::kSpectrumBins> spectrum{};
  if (engine::AudioMixer* mixer = engine::AudioSource::mixer())
    mixer->GetSpectrum(std::span<float, engine::kSpectrumBins>(spectrum));
  const float scale = (maxHeight - minHeight) * 5;
  for (std::size_t i = 0; i < count; ++i)
    if (engine::SceneObject* bar = bars[i].Get()) SetBar(i, *bar, col1, minHeight + spectrum[i] * scale);
}

void AudioViz::Reflect(engine::Reflector& r) {
  r.Objects("bars", bars);
  r.Value("minHeight", [this] { return std::to_string(minHeight); });
  r.Value("maxHeight", [this] { return std::to_string(maxHeight); });
  r.Value("rec", [this] { return std::string(rec ? "true" : "false"); });
}

}  // namespace app
