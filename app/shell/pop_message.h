#pragma once
// The toast host: Show(text) puts a copy of the toast template under the
// host for 2 seconds. Callers pass text that is already localized.
//
// Every toast shows in the frame of its Show and goes exactly 2 seconds
// later, however many are up; none waits. Toasts up together stack upwards
// from the template's place. While no more are up than kRows rows fit the
// screen, each takes the lowest free row and never moves while it is up.
// More than that, and the rows get smaller to share the same height, the
// stack keeping its order; past kMaxRows rows (a quarter of the height
// each) the next toasts lie over those rows as further layers, each a
// little to the right and below the one under it, the newest whole on top.
// When the stack shrinks back the rows grow again.
#include <cstdint>
#include <deque>
#include <functional>
#include <queue>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/routine/routine.h"

namespace app {

class PopMessage : public engine::Component {
public:
  CT_COMPONENT(PopMessage)
  static inline engine::Ref<PopMessage> Instance;

  // How long a toast stays up, and how many rows of them fit the screen.
  static constexpr double kLifeSeconds = 2;
  static constexpr std::size_t kRows = 4;
  static constexpr std::size_t kMaxRows = 16;
  // The gap between stacked toasts, in user-interface units.
  static constexpr float kRowGap = 16;
  // How far each layer over the rows lies from the one under it (right and
  // down), in user-interface units; the offsets start over after kLayers.
  static constexpr float kLayerShift = 14;
  static constexpr std::size_t kLayers = 6;

  engine::Ref<engine::SceneObject> popup_prefab;

  void Show(std::string message);

  void Awake() override;
  void OnDisable() override;
  void Reflect(engine::Reflector& r) override;
  // What scenarios `call` and the scene binds (engine/core/operation.h).
  using Operations = engine::Operations<
      engine::Op<&PopMessage::Show, "[message]">>;

private:
  struct Up {
    engine::Ref<engine::SceneObject> copy;
    std::int64_t ends_ns;
    std::size_t place;  // in the stack, counted from the bottom
  };

  // The lowest place no toast that is up holds.
  std::size_t TakePlace();
  // Puts a toast where its place says, for `count` toasts up.
  void Put(const Up& toast, std::size_t count) const;
  // Numbers the places of the toasts up 0, 1, ... in stack order (bottom
  // up) and puts every toast there.
  void Restack();
  // Ends, at their time, the toasts that are up; runs while any is up.
  engine::Routine Expire();
  void RemoveAll();

  // In order of their end: every toast lives as long, so in order of Show.
  std::deque<Up> up_;
  std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> free_places_;
  std::size_t next_place_ = 0;  // the places below it are held or free
  bool expiring_ = false;
};

}  // namespace app
