/*
 * Drives position, scale, rotation or image alpha from a playback time. Awake enters a tween in
 * its world's list; AdvanceAll prunes that list and passes the seconds to tweens that are playing
 * and active. Advance moves and clamps elapsed_, then Apply converts it to a value and writes it
 * to the object. Play, Pause and PlayBackwards change just the flags, so the object moves at the
 * next step, while Restart applies the starting value at once.
 */
#include "engine/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>
#include <vector>

#include "engine/base/log.h"
#include "engine/base/process_state.h"
#include "engine/ui/widgets.h"

namespace engine {
namespace {
// The awake tweens of each world. A world's entry empties as its tweens
// are destroyed (with the world at the latest).
std::vector<Ref<Tween>>& Registry(const World& world) {
  static std::unordered_map<const World*, std::vector<Ref<Tween>>> tweens;
  return tweens[&world];
}

// Each world's list drops its destroyed tweens itself.
const ProcessState kTweensState{"tweens of each world", nullptr};

double Eased(Tween::Ease ease, double t) {
  switch (ease) {
    case Tween::Ease::Linear: return t;
    case Tween::Ease::InOutSine: return -(std::cos(std::numbers::pi * t) - 1) / 2;
    case Tween::Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    // Overshoots before settling: t = 0.5 gives about 1.088, and t = 1 gives exactly 1.
    case Tween::Ease::OutBack: {
      constexpr double c1 = 1.70158, c3 = c1 + 1;
      return 1 + c3 * std::pow(t - 1, 3) + c1 * std::pow(t - 1, 2);
    }
  }
  return t;
}
}  // namespace

void Tween::Awake() { Registry(world()).push_back(Ref<Tween>(this)); }

void Tween::Start() {
  if (autoplay) Play();
}

void Tween::TraceOp(const char* op) const { Log::Trace(std::string("tween ") + op + " " + sceneObject().Path()); }

void Tween::Play() {
  TraceOp("play");
  backwards_ = false;
  playing_ = true;
}

void Tween::Pause() {
  TraceOp("pause");
  playing_ = false;
}

void Tween::Restart() {
  TraceOp("restart");
  elapsed_ = 0;
  backwards_ = false;
  playing_ = true;
  Apply();
}

void Tween::PlayBackwards() {
  TraceOp("backwards");
  backwards_ = true;
  playing_ = true;
}

void Tween::AdvanceAll(World& world, double seconds) {
  auto& tweens = Registry(world);
  std::erase_if(tweens, [](const Ref<Tween>& t) { return !t; });
  // Indexing with a fresh size() stays valid if a tween that awakes during the loop grows the
  // vector, which could invalidate iterators.
  for (std::size_t i = 0; i < tweens.size(); ++i)
    if (Tween* t = tweens[i].Get())
      if (t->playing_ && t->isActiveAndEnabled()) t->Advance(seconds);
}

void Tween::Advance(double seconds) {
  // The floor keeps a zero or negative duration from causing a division by zero in Apply, which
  // must use the same floor.
  const double d = std::max(1e-6, static_cast<double>(duration));
  const double total = loops < 0 ? INFINITY : d * std::max(1, loops);
  if (backwards_) {
    elapsed_ -= seconds;
    // Playing backwards stops at 0 even when loops is -1.
    if (elapsed_ <= 0) {
      elapsed_ = 0;
      playing_ = false;
    }
  } else {
    elapsed_ += seconds;
    if (elapsed_ >= total) {
      elapsed_ = total;
      playing_ = false;
    }
  }
  Apply();
}

void Tween::Apply() {
  const double d = std::max(1e-6, static_cast<double>(duration));
  double loop_t = std::fmod(elapsed_, d) / d;
  const auto loop_index = static_cast<long>(elapsed_ / d);
  // fmod returns 0 at the exact end, which would snap a finished Restart tween back to its start.
  // With d = 2, loops = 3 and elapsed_ = 6, loop_index is 3, so loop_t becomes 1.
  if (elapsed_ > 0 && loop_t == 0 && !(loops < 0)) loop_t = (loop_index >= std::max(1, loops)) ? 1 : 0;
  if (loop_type == LoopType::Yoyo && loop_index % 2 == 1) loop_t = 1 - loop_t;
  const float e = static_cast<float>(Eased(ease, loop_t));
  const Vec2 v{from.x + (to.x - from.x) * e, from.y + (to.y - from.y) * e};
  SceneObject& o = sceneObject();
  switch (kind) {
    case Kind::Move: o.SetPosition(v); break;
    case Kind::Scale: o.SetScale(v); break;
    case Kind::Rotate: o.SetRotation(v.x); break;
    case Kind::Fade:
      if (auto* image = o.GetComponent<Image>()) {
        Color c = image->color();
        // OutBack can carry v.x past the end value, so alpha is clamped.
        c.a = std::clamp(v.x, 0.0f, 1.0f);
        image->SetColor(c);
      }
      break;
  }
}

}  // namespace engine
