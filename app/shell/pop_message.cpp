#include "app/shell/pop_message.h"

#include <algorithm>
#include <cmath>

#include "app/shell/singleton.h"
#include "engine/core/world.h"
#include "engine/base/log.h"
#include "engine/ui/widgets.h"

namespace app {

void PopMessage::Awake() {
  RegisterInstance(Instance, *this);
}

void PopMessage::Reflect(engine::Reflector& r) {
  r.Object("popup_prefab", popup_prefab);
}

std::size_t PopMessage::TakePlace() {
  if (!free_places_.empty()) {
    const std::size_t place = free_places_.top();
    free_places_.pop();
    return place;
  }
  return next_place_++;
}

void PopMessage::Put(const Up& toast, std::size_t count) const {
  engine::SceneObject* copy = toast.copy.Get();
  const engine::SceneObject* prefab = popup_prefab.Get();
  if (!copy || !prefab) return;
  // Up to kRows toasts: full rows. More: as many rows as toasts, up to
  // kMaxRows, in the height of kRows.
  const std::size_t rows = count <= kRows ? kRows : std::min(count, kMaxRows);
  const float scale = count <= kRows ? 1.0f : static_cast<float>(kRows) / static_cast<float>(rows);
  const float row = static_cast<float>(toast.place % rows);
  const float layer = static_cast<float>((toast.place / rows) % kLayers);
  // The copy keeps the template's local placement under the host, one row
  // up for each row below it, its layer's shift over the rows.
  engine::RectLayout rect = copy->rect();
  rect.position = prefab->rect().position;
  rect.scale = {prefab->rect().scale.x * scale, prefab->rect().scale.y * scale};
  rect.position.y -= row * (prefab->rect().size.y + kRowGap) * scale;
  rect.position.x += layer * kLayerShift;
  rect.position.y += layer * kLayerShift;
  copy->SetRect(rect);
}

void PopMessage::Restack() {
  std::vector<Up*> stack;
  stack.reserve(up_.size());
  for (Up& toast : up_) stack.push_back(&toast);
  std::stable_sort(stack.begin(), stack.end(), [](const Up* a, const Up* b) { return a->place < b->place; });
  for (std::size_t i = 0; i < stack.size(); ++i) stack[i]->place = i;
  free_places_ = {};
  next_place_ = stack.size();
  for (const Up* toast : stack) Put(*toast, stack.size());
}

void PopMessage::Show(std::string message) {
  engine::Log::Trace("toast " + message);
  engine::SceneObject* prefab = popup_prefab.Get();
  if (!prefab) return;
  if (!sceneObject().activeInHierarchy()) {
    // As with any routine on an inactive object, the start is refused (and
    // logged), and no toast shows.
    StartRoutine(Expire());
    return;
  }
  engine::SceneObject* copy = world().Instantiate(*prefab, &sceneObject());
  copy->SetActive(true);
  if (auto* label = copy->GetComponentInChildren<engine::Text>(true)) label->SetText(std::move(message));
  const std::size_t count = up_.size() + 1;
  up_.push_back({copy, world().scheduler().now_ns() + std::llround(kLifeSeconds * 1e9), TakePlace()});
  if (count > kRows && count <= kMaxRows)
    Restack();  // the rows get smaller to make room
  else
    Put(up_.back(), count);
  if (!expiring_) {
    expiring_ = true;
    StartRoutine(Expire());
  }
}

engine::Routine PopMessage::Expire() {
  if (!expiring_) co_return;  // started on an inactive host: never runs
  while (!up_.empty()) {
    const std::int64_t now = world().scheduler().now_ns();
    co_await engine::WaitForSeconds(static_cast<double>(up_.front().ends_ns - now) / 1e9);
    const std::int64_t after = world().scheduler().now_ns();
    while (!up_.empty() && up_.front().ends_ns <= after) {
      Up& toast = up_.front();
      if (engine::SceneObject* copy = toast.copy.Get()) {
        // Hidden at once, so a toast taking its place in this frame is not
        // drawn over it.
        copy->SetActive(false);
        world().Destroy(copy);
      }
      free_places_.push(toast.place);
      up_.pop_front();
    }
    if (up_.empty()) {
      // Nothing up: the stack starts again from the lowest row.
      free_places_ = {};
      next_place_ = 0;
    } else if (next_place_ > kRows) {
      // Rows that had got smaller close up and grow back.
      Restack();
    }
  }
  expiring_ = false;
}

void PopMessage::RemoveAll() {
  for (Up& toast : up_)
    if (engine::SceneObject* copy = toast.copy.Get()) world().Destroy(copy);
  up_.clear();
  free_places_ = {};
  next_place_ = 0;
}

void PopMessage::OnDisable() {
  // Routines end with the host; so do its toasts.
  expiring_ = false;
  RemoveAll();
}

}  // namespace app
