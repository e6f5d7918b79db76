#pragma once
// A tween animation attached to a scene object: moves, scales, rotates or
// fades it between two values. Play, pause, restart and play backwards.
#include <string>

#include "engine/core/component.h"
#include "engine/core/rect_layout.h"

namespace engine {

class World;

class Tween : public Component {
public:
  CT_COMPONENT_COPYABLE(Tween)
  enum class Kind { Move, Scale, Rotate, Fade };
  enum class Ease { Linear, InOutSine, OutBack, OutQuad };
  enum class LoopType { Restart, Yoyo };

  Kind kind = Kind::Move;
  Vec2 from{};  // Rotate and Fade use x
  Vec2 to{};
  float duration = 1;  // seconds, > 0
  Ease ease = Ease::InOutSine;
  int loops = 1;  // -1: forever
  LoopType loop_type = LoopType::Restart;
  bool autoplay = false;

  // Plays forwards from where it stands.
  void Play();
  void Pause();
  // Back to the beginning, then plays forwards.
  void Restart();
  // Plays towards the beginning from where it stands.
  void PlayBackwards();

  bool IsPlaying() const { return playing_; }
  bool IsBackwards() const { return backwards_; }
  // Seconds into the animation, 0 to duration * loops.
  double elapsed() const { return elapsed_; }

  void Awake() override;
  void Start() override;
  // Advances every playing tween of `world` (a late frame step); tweens of
  // other worlds are left alone.
  static void AdvanceAll(World& world, double seconds);
  void Advance(double seconds);

private:
  void Apply();
  void TraceOp(const char* op) const;
  double elapsed_ = 0;
  bool playing_ = false;
  bool backwards_ = false;
};

}  // namespace engine
