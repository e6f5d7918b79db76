#include "app/shell/pop_message.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
  r.Operation("Show", "message", [this](const engine::Args& a) { Show(a.size() > 0 ? a.String(0) : ""); });
}

void PopMessage::Show(std::string message) {
  engine::Log::Trace("toast " + message);
  if (!popup_prefab) return;
  if (!gameObject().activeInHierarchy()) {
    // As with any routine on an inactive object, the start is refused (and
    // logged), and no toast shows.
    StartCoroutine(Expire());
    return;
  }
  const std::int64_t now = world().scheduler().now_ns();
  waiting_.push_back({std::move(message), now + std::llround(kLifeSeconds * 1e9)});
  FillRows(now);
  if (!expiring_) {
    expiring_ = true;
    StartCoroutine(Expire());
  }
}

void PopMessage::FillRows(std::int64_t now_ns) {
  engine::GameObject* prefab = popup_prefab.Get();
  if (!prefab) {
    waiting_.clear();
    return;
  }
  if (rows_.size() < kRows) rows_.resize(kRows);
  while (!waiting_.empty() && waiting_.front().ends_ns <= now_ns) waiting_.pop_front();
  for (std::size_t i = 0; i < rows_.size() && !waiting_.empty(); ++i) {
    Row& row = rows_[i];
    if (row.copy) continue;
    Waiting toast = std::move(waiting_.front());
    waiting_.pop_front();
    // The copy keeps its own local placement under the host, one row up
    // for each row below it.
    engine::GameObject* copy = world().Instantiate(*prefab, &gameObject());
    const engine::Vec2 at = copy->rect().position;
    copy->SetPosition({at.x, at.y - static_cast<float>(i) * (prefab->rect().size.y + kRowGap)});
    copy->SetActive(true);
    if (auto* label = copy->GetComponentInChildren<engine::Text>(true)) label->SetText(std::move(toast.text));
    row.copy = copy;
    row.ends_ns = toast.ends_ns;
  }
}

engine::Routine PopMessage::Expire() {
  if (!expiring_) co_return;  // started on an inactive host: never runs
  for (;;) {
    std::int64_t next = std::numeric_limits<std::int64_t>::max();
    for (const Row& row : rows_)
      if (row.copy) next = std::min(next, row.ends_ns);
    if (!waiting_.empty()) next = std::min(next, waiting_.front().ends_ns);
    if (next == std::numeric_limits<std::int64_t>::max()) break;
    const std::int64_t now = world().scheduler().now_ns();
    co_await engine::WaitForSeconds(static_cast<double>(next - now) / 1e9);
    const std::int64_t after = world().scheduler().now_ns();
    for (Row& row : rows_) {
      if (!row.copy || row.ends_ns > after) continue;
      // Hidden at once so a toast moving into the row is not drawn over it.
      row.copy->SetActive(false);
      world().Destroy(row.copy.Get());
      row.copy = nullptr;
    }
    FillRows(after);
  }
  expiring_ = false;
}

void PopMessage::OnDisable() {
  // Routines end with the host; so do its toasts.
  expiring_ = false;
  waiting_.clear();
  for (Row& row : rows_)
    if (row.copy) {
      world().Destroy(row.copy.Get());
      row.copy = nullptr;
    }
}

}  // namespace app
