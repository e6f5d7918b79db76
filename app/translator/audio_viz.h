#pragma once
// The audio visualizer: a row of bars that follow the spectrum of the app's
// audio output, or jump at random while the record button is held.
//
// Every frame whose picture is shown (World::frame_shown; recording mode
// makes its random draws in the others too), with `rec` read once:
//   spectrum mode: bar i (from 0) gets colour col1 and height
//     minHeight + s[i] * (maxHeight - minHeight) * 5, where s is the output's
//     64-value magnitude spectrum (channel 0, rectangular window), taken once
//     for the frame; 0.2 reaches maxHeight, larger values go beyond it (no
//     clamping); silence, or no mixer, gives minHeight;
//   recording mode: colour col2 and height r + sin(t), r a uniform integer
//     0 to 109 drawn per bar, t the seconds since start.
// Only the heights change; widths stay. Heights are user-interface units.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/rect_layout.h"
#include "engine/ui/widgets.h"

namespace app {

class AudioViz : public engine::Component {
public:
  CT_COMPONENT(AudioViz)

  // Left to right, each with an Image; at most 64 (one per spectrum value):
  // bars beyond that stay as they are.
  std::vector<engine::Ref<engine::SceneObject>> bars;
  float minHeight = 15;
  float maxHeight = 425;
  engine::Color col1{};  // spectrum mode
  engine::Color col2{};  // recording mode
  bool rec = false;

  void Update() override;
  void Reflect(engine::Reflector& r) override;

private:
  // The image of each bar, looked up again when the bar or its image changes.
  struct BarImage {
    const engine::SceneObject* bar = nullptr;
    engine::Ref<engine::Image> image;
  };
  void SetBar(std::size_t index, engine::SceneObject& bar, const engine::Color& colour, float height);

  std::vector<BarImage> images_;
  bool reported_too_many_ = false;
};

}  // namespace app
