#pragma once
// The toast host: Show(text) puts a copy of the toast template under the
// host for 2 seconds. Callers pass text that is already localized.
//
// Toasts shown while others are up stack upwards from the template's place,
// each in the lowest free row, and never move while they are up. Only as
// many rows as fit the screen hold a copy; a toast that finds every row
// taken waits for one and shows for what is left of its 2 seconds (or not
// at all if its time runs out first). So a burst of any size costs a few
// copies and one record per toast.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/routine/routine.h"

namespace app {

class PopMessage : public engine::Component {
public:
  CT_COMPONENT(PopMessage)
  static inline engine::Ref<PopMessage> Instance;

  // How long a toast stays up, and how many stack at most.
  static constexpr double kLifeSeconds = 2;
  static constexpr std::size_t kRows = 4;
  // The gap between stacked toasts, in user-interface units.
  static constexpr float kRowGap = 16;

  engine::Ref<engine::GameObject> popup_prefab;

  void Show(std::string message);

  void Awake() override;
  void OnDisable() override;
  void Reflect(engine::Reflector& r) override;

private:
  struct Waiting {
    std::string text;
    std::int64_t ends_ns;
  };
  struct Row {
    engine::Ref<engine::GameObject> copy;
    std::int64_t ends_ns = 0;
  };

  // Puts waiting toasts whose time is not over into free rows, in order.
  void FillRows(std::int64_t now_ns);
  // Ends, at their time, the toasts that are up; runs while any is up or waits.
  engine::Routine Expire();

  std::vector<Row> rows_;
  std::deque<Waiting> waiting_;
  bool expiring_ = false;
};

}  // namespace app
