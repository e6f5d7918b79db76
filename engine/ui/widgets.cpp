/*
 * Gives the controls their behaviour and places the children of layout groups. Clicks, pointer
 * events and typing first test that the control can take input, then fire its event into its own
 * world before returning. LayoutGroup::Apply sets the children's rectangles and tells whether
 * anything changed; LayoutPass relies on that answer, repeating its passes until one moves nothing
 * and no activity follows.
 */
#include "engine/ui/widgets.h"

#include <algorithm>
#include <cmath>

#include "engine/base/log.h"
#include "engine/core/activity.h"
#include "engine/core/world.h"
#include "engine/ui/layout_math.h"

namespace engine {

bool Button::Click() {
  if (!interactable || !isActiveAndEnabled()) return false;
  onClick.Invoke(world());
  return true;
}

bool EventTrigger::PointerDown() {
  if (!isActiveAndEnabled()) return false;
  onPointerDown.Invoke(world());
  return true;
}

bool EventTrigger::PointerUp() {
  if (!isActiveAndEnabled()) return false;
  onPointerUp.Invoke(world());
  return true;
}

void Slider::SetValue(float value) {
  if (!std::isfinite(value)) return;
  // The ends are sorted since std::clamp needs the lower bound first, so a slider may run
  // backwards: with min 10 and max 0, setting 12 stores 10 (normalized 0) and setting 0 stores 0
  // (normalized 1).
  value_ = std::clamp(value, std::min(min_value, max_value), std::max(min_value, max_value));
  if (GameObject* f = fill.Get())
    if (auto* image = f->GetComponent<Image>()) image->fill_amount = normalized();
}

float Slider::normalized() const {
  const float range = max_value - min_value;
  return range == 0 ? 0 : (value_ - min_value) / range;
}

void ScrollRect::SetVerticalNormalizedPosition(float v) {
  if (std::isfinite(v)) normalizedPosition.y = std::clamp(v, 0.0f, 1.0f);
}

void ScrollRect::SetHorizontalNormalizedPosition(float v) {
  if (std::isfinite(v)) normalizedPosition.x = std::clamp(v, 0.0f, 1.0f);
}

namespace {
std::size_t CodePoints(std::string_view s) {
  std::size_t n = 0;
  // Continuation bytes have the form 10xxxxxx and are not counted, so a two-byte é counts as one.
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}
}  // namespace

// True means the field took the input, even when the limit or a dropped line break left nothing to
// add; onValueChanged fires only when text grew, once for the whole of `typed`.
bool InputField::Type(std::string_view typed) {
  if (!interactable || !isActiveAndEnabled()) return false;
  std::string accepted;
  std::size_t count = CodePoints(text);
  for (std::size_t i = 0; i < typed.size();) {
    const unsigned char lead = static_cast<unsigned char>(typed[i]);
    std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // A sequence cut off at the end of `typed` has fewer bytes left than its lead byte asks for;
    // the cap keeps i within the input.
    len = std::min(len, typed.size() - i);
    const std::string_view cp = typed.substr(i, len);
    i += len;
    if (!multiline && (cp == "\n" || cp == "\r")) continue;
    if (character_limit > 0 && count >= static_cast<std::size_t>(character_limit)) break;
    accepted += cp;
    ++count;
  }
  if (accepted.empty()) return true;
  text += accepted;
  onValueChanged.Invoke(world());
  return true;
}

void InputField::SetText(std::string value) {
  text = std::move(value);
  onValueChanged.Invoke(world());
}

bool LayoutGroup::Apply() {
  GameObject& self = gameObject();
  bool moved = false;
  // Writes only on a difference, so a layout already in place reports no move and LayoutPass can
  // settle.
  const auto set = [&moved](auto& field, const auto& value) {
    if (field == value) return;
    field = value;
    moved = true;
  };
  // The placed size: a stretched object's own size is only what it adds.
  const Vec2 size = ObjectSize(self);
  std::vector<GameObject*> items;
  for (const auto& child : self.children())
    if (child->activeSelf() && !child->IsDestroying()) items.push_back(child.get());
  auto place = [&set](GameObject* o, float x, float y) {
    RectTransform& r = o->rect();
    set(r.anchor_min, Vec2{0, 0});
    set(r.anchor_max, Vec2{0, 0});
    set(r.pivot, Vec2{0, 0});
    set(r.position, Vec2{x, y});
  };
  float extent = 0;
  if (kind == Kind::Vertical) {
    float y = padding_top;
    for (GameObject* o : items) {
      const float w = o->rect().size.x;
      const float x = center ? (size.x - w) / 2 : padding_left;
      place(o, x, y);
      y += o->rect().size.y + spacing;
    }
    // The loop leaves one spacing too many after the last child. Two children 50 high with spacing
    // 10 and paddings 5 end at y = 125, and 125 - 10 + 5 = 120.
    extent = items.empty() ? padding_top + padding_bottom : y - spacing + padding_bottom;
    if (fit_content) set(self.rect().size.y, extent);
  } else if (kind == Kind::Horizontal) {
    float x = padding_left;
    for (GameObject* o : items) {
      const float h = o->rect().size.y;
      const float y = center ? (size.y - h) / 2 : padding_top;
      place(o, x, y);
      x += o->rect().size.x + spacing;
    }
    extent = items.empty() ? padding_left + padding_right : x - spacing + padding_right;
    if (fit_content) set(self.rect().size.x, extent);
  } else {
    const float inner = size.x - padding_left - padding_right;
    // n columns need n cells and n - 1 gaps, so one spacing is added before dividing: inner 620,
    // cells 200 and spacing 10 give 630 / 210 = 3. At least 1, since cols is a divisor below.
    int cols = columns > 0 ? columns
                           : std::max(1, static_cast<int>((inner + spacing) / std::max(1.0f, cell_size.x + spacing)));
    const float row_width = cols * cell_size.x + (cols - 1) * spacing;
    const float x0 = center ? padding_left + (inner - row_width) / 2 : padding_left;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const int col = static_cast<int>(i) % cols;
      const int row = static_cast<int>(i) / cols;
      set(items[i]->rect().size, cell_size);
      place(items[i], x0 + col * (cell_size.x + spacing), padding_top + row * (cell_size.y + spacing));
    }
    // Rounds up: 7 items in 3 columns give (7 + 2) / 3 = 3 rows.
    const int rows = items.empty() ? 0 : (static_cast<int>(items.size()) + cols - 1) / cols;
    extent = padding_top + padding_bottom + rows * cell_size.y + std::max(0, rows - 1) * spacing;
    if (fit_content) set(self.rect().size.y, extent);
  }
  return moved;
}

void LayoutPass::Run() {
  // Nothing counted since a pass that moved nothing: its inputs stand.
  if (found_ && seen_version_ == world_.structure_version() && settled_at_ == Activity::Count()) return;
  if (!found_ || seen_version_ != world_.structure_version()) {
    found_ = true;
    seen_version_ = world_.structure_version();
    groups_.clear();
    struct Collect {
      static void Run(const GameObject& o, std::vector<Ref<LayoutGroup>>& out) {
        if (auto* group = o.GetComponent<LayoutGroup>()) out.emplace_back(group);
        for (const auto& child : o.children()) Run(*child, out);
      }
    };
    Collect::Run(world_.root(), groups_);
  }
  bool moved = false;
  // Apply stands left of the || so that it still runs once moved is true; the other way round, the
  // first move would skip the later groups.
  for (const Ref<LayoutGroup>& ref : groups_)
    if (LayoutGroup* group = ref.Get())
      if (group->enabled() && group->gameObject().activeInHierarchy()) moved = group->Apply() || moved;
  // A pass that moved something counts: the next one runs again, since a
  // group may read what a later one placed.
  if (moved)
    Activity::Note();
  else
    settled_at_ = Activity::Count();
}

// An inactive object ends the walk for its whole subtree. A group is applied before going down, so
// nested groups work from the size their parent has just given them.
void ApplyLayouts(GameObject& root) {
  if (!root.activeSelf()) return;
  if (auto* group = root.GetComponent<LayoutGroup>())
    if (group->enabled()) group->Apply();
  for (const auto& child : root.children()) ApplyLayouts(*child);
}

}  // namespace engine
