/*
 * Holds the behaviour behind the widgets: setters that record changes, input entry points that
 * fire events, and the layout that places children. The setters go through Assign and call
 * ModelChanged only when a field really changes. LayoutPass relies on this: it compares the
 * world's version numbers with those it saw last and skips a frame in which nothing was written.
 * Pointer and typing methods first check that the component can take input, then invoke the event
 * with the component's own world.
 */
#include "engine/ui/widgets.h"

#include <algorithm>
#include <cmath>

#include "engine/base/log.h"
#include "engine/core/world.h"
#include "engine/ui/layout_math.h"

namespace engine {

namespace {
// Gives `field` the value; whether it was another.
template <typename T>
bool Assign(T& field, T value) {
  // An equal value must leave the model version alone. Otherwise a setter called every frame with
  // the same value would keep LayoutPass from ever settling.
  if (field == value) return false;
  field = std::move(value);
  return true;
}
}  // namespace

void Image::SetSprite(Sprite sprite) {
  if (Assign(sprite_, std::move(sprite))) ModelChanged();
}
void Image::SetColor(Color color) {
  if (Assign(color_, color)) ModelChanged();
}
void Image::SetFill(Fill fill) {
  if (Assign(fill_, fill)) ModelChanged();
}
void Image::SetFillAmount(float amount) {
  if (Assign(fill_amount_, amount)) ModelChanged();
}
void Image::SetPreserveAspect(bool preserve) {
  if (Assign(preserve_aspect_, preserve)) ModelChanged();
}

void Text::SetText(std::string text) {
  if (Assign(text_, std::move(text))) ModelChanged();
}
void Text::SetFontSize(float size) {
  if (Assign(font_size_, size)) ModelChanged();
}
void Text::SetColor(Color color) {
  if (Assign(color_, color)) ModelChanged();
}
void Text::SetAlign(Align align) {
  if (Assign(align_, align)) ModelChanged();
}
void Text::SetBold(bool bold) {
  if (Assign(bold_, bold)) ModelChanged();
}
void Text::SetWrap(bool wrap) {
  if (Assign(wrap_, wrap)) ModelChanged();
}

void Button::SetInteractable(bool interactable) {
  if (Assign(interactable_, interactable)) ModelChanged();
}
void Button::SetPressed(bool pressed) {
  if (Assign(pressed_, pressed)) ModelChanged();
}

// True means that onClick was fired, even if nothing was bound to it. A refused click returns
// false before any handler runs.
bool Button::Click() {
  if (!interactable_ || !isActiveAndEnabled()) return false;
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

void Slider::SetRange(float min_value, float max_value) {
  // Stored in a variable first, because writing both assignments into one || would skip the second
  // whenever the first reported a change.
  const bool a = Assign(min_value_, min_value);
  if (Assign(max_value_, max_value) || a) {
    ModelChanged();
    // Runs after both bounds are stored. With a value of 0.8 in 0 to 1, a new range of 0 to 0.5
    // brings the value to 0.5. Even a value that stays as it is needs this call, since its share
    // of the range, and so the fill amount, may differ.
    SetValue(value_);
  }
}

void Slider::SetFillObject(SceneObject* fill) {
  if (fill_.Get() == fill) return;
  fill_ = Ref<SceneObject>(fill);
  ModelChanged();
}

void Slider::SetHandle(SceneObject* handle) {
  if (handle_.Get() == handle) return;
  handle_ = Ref<SceneObject>(handle);
  ModelChanged();
}

void Slider::SetValue(float value) {
  // NaN has to be stopped here, because std::clamp would not bring it into the range.
  if (!std::isfinite(value)) return;
  // The bounds may be given in reverse, but std::clamp needs the lower one first. With min 10 and
  // max 0, a value of 4 is kept and normalized() gives (4 - 10) / (0 - 10) = 0.6.
  if (Assign(value_, std::clamp(value, std::min(min_value_, max_value_), std::max(min_value_, max_value_))))
    ModelChanged();
  // Done even when the value did not change, because SetRange counts on it to refresh the image. A
  // fill object without an Image is passed over.
  if (SceneObject* f = fill_.Get())
    if (auto* image = f->GetComponent<Image>()) image->SetFillAmount(normalized());
}

float Slider::normalized() const {
  const float range = max_value_ - min_value_;
  // A range of zero width gives 0 instead of a division by zero.
  return range == 0 ? 0 : (value_ - min_value_) / range;
}

void ScrollRect::SetContent(SceneObject* content) {
  if (content_.Get() == content) return;
  content_ = Ref<SceneObject>(content);
  ModelChanged();
}

void ScrollRect::SetDirections(bool horizontal, bool vertical) {
  // Both fields must be assigned whatever the first one reports, hence the separate variable.
  const bool h = Assign(horizontal_, horizontal);
  if (Assign(vertical_, vertical) || h) ModelChanged();
}

void ScrollRect::SetNormalizedPosition(Vec2 position) {
  SetHorizontalNormalizedPosition(position.x);
  SetVerticalNormalizedPosition(position.y);
}

void ScrollRect::SetVerticalNormalizedPosition(float v) {
  if (std::isfinite(v) && Assign(normalized_position_.y, std::clamp(v, 0.0f, 1.0f))) ModelChanged();
}

void ScrollRect::SetHorizontalNormalizedPosition(float v) {
  if (std::isfinite(v) && Assign(normalized_position_.x, std::clamp(v, 0.0f, 1.0f))) ModelChanged();
}

namespace {
// Counts the bytes that are not UTF-8 continuation bytes (binary 10xxxxxx), so "é", stored as 0xC3
// 0xA9, counts once.
std::size_t CodePoints(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}
}  // namespace

// The result says whether the field took the input, not whether the text changed: an enabled field
// that is already full still returns true.
bool InputField::Type(std::string_view typed) {
  if (!interactable_ || !isActiveAndEnabled()) return false;
  std::string accepted;
  std::size_t count = CodePoints(text_);
  for (std::size_t i = 0; i < typed.size();) {
    const unsigned char lead = static_cast<unsigned char>(typed[i]);
    // The lead byte gives the length of the sequence: 0x41 gives 1, 0xC3 gives 2, 0xE2 gives 3 and
    // 0xF0 gives 4. The next line cuts it to the bytes left, so a sequence broken off at the end
    // is not read past.
    std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    len = std::min(len, typed.size() - i);
    const std::string_view cp = typed.substr(i, len);
    i += len;
    // Line breaks are dropped without ending the loop, so typing "a\nb" into a single-line field
    // adds "ab" and they use up none of the limit.
    if (!multiline_ && (cp == "\n" || cp == "\r")) continue;
    // With a limit of 5 and 4 characters held, typing "xyz" adds only "x".
    if (character_limit > 0 && count >= static_cast<std::size_t>(character_limit)) break;
    accepted += cp;
    ++count;
  }
  // With nothing accepted, neither the model version nor the listeners are touched.
  if (accepted.empty()) return true;
  text_ += accepted;
  ModelChanged();
  onValueChanged.Invoke(world());
  return true;
}

void InputField::SetText(std::string value) {
  // Only the model version depends on a real change; onValueChanged fires even when the same text
  // is set again.
  if (Assign(text_, std::move(value))) ModelChanged();
  onValueChanged.Invoke(world());
}

void InputField::SetPlaceholder(std::string placeholder) {
  if (Assign(placeholder_, std::move(placeholder))) ModelChanged();
}
void InputField::SetMultiline(bool multiline) {
  if (Assign(multiline_, multiline)) ModelChanged();
}
void InputField::SetInteractable(bool interactable) {
  if (Assign(interactable_, interactable)) ModelChanged();
}
void InputField::SetFocused(bool focused) {
  if (Assign(focused_, focused)) ModelChanged();
}

void LayoutGroup::SetShape(const Shape& shape) {
  if (Assign(shape_, shape)) ModelChanged();
}

bool LayoutGroup::Apply() {
  SceneObject& self = sceneObject();
  bool moved = false;
  const auto note = [&moved](bool changed) { moved = changed || moved; };
  const Shape& g = shape_;
  // The placed size: a stretched object's own size is only what it adds.
  const Vec2 size = ObjectSize(self);
  std::vector<SceneObject*> items;
  for (const auto& child : self.children())
    if (child->activeSelf() && !child->IsDestroying()) items.push_back(child.get());
  auto place = [&note](SceneObject* o, float x, float y) {
    RectLayout r = o->rect();
    // With anchors and pivot at zero, the position is a plain offset from one corner of the
    // parent, whatever anchoring the child had before.
    r.anchor_min = r.anchor_max = r.pivot = Vec2{0, 0};
    r.position = Vec2{x, y};
    note(r != o->rect());
    o->SetRect(r);
  };
  auto resize = [&note](SceneObject* o, Vec2 to) {
    note(to != o->rect().size);
    o->SetSize(to);
  };
  float extent = 0;
  if (g.kind == Kind::Vertical) {
    // With paddings of 10, spacing 5 and heights 30 and 40, the children land at 10 and 45 and y
    // ends at 90. Taking off the spacing after the last child and adding the bottom padding gives
    // an extent of 95.
    float y = g.padding_top;
    for (SceneObject* o : items) {
      const float w = o->rect().size.x;
      const float x = g.center ? (size.x - w) / 2 : g.padding_left;
      place(o, x, y);
      y += o->rect().size.y + g.spacing;
    }
    extent = items.empty() ? g.padding_top + g.padding_bottom : y - g.spacing + g.padding_bottom;
    // The width passed back is the object's own, not the placed one in size, which would add the
    // stretched part again.
    if (g.fit_content) resize(&self, {self.rect().size.x, extent});
  } else if (g.kind == Kind::Horizontal) {
    float x = g.padding_left;
    for (SceneObject* o : items) {
      const float h = o->rect().size.y;
      const float y = g.center ? (size.y - h) / 2 : g.padding_top;
      place(o, x, y);
      x += o->rect().size.x + g.spacing;
    }
    extent = items.empty() ? g.padding_left + g.padding_right : x - g.spacing + g.padding_right;
    if (g.fit_content) resize(&self, {extent, self.rect().size.y});
  } else {
    const float inner = size.x - g.padding_left - g.padding_right;
    // A width of 650 inside the paddings, cells of 200 and spacing 10 give 660 / 210, so 3
    // columns. The inner max keeps the divisor from reaching zero, and the outer one keeps cols at
    // 1 or more for the divisions below.
    int cols = g.columns > 0 ? g.columns
                           : std::max(1, static_cast<int>((inner + g.spacing) / std::max(1.0f, g.cell_size.x + g.spacing)));
    const float row_width = cols * g.cell_size.x + (cols - 1) * g.spacing;
    const float x0 = g.center ? g.padding_left + (inner - row_width) / 2 : g.padding_left;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const int col = static_cast<int>(i) % cols;
      const int row = static_cast<int>(i) / cols;
      resize(items[i], g.cell_size);
      place(items[i], x0 + col * (g.cell_size.x + g.spacing), g.padding_top + row * (g.cell_size.y + g.spacing));
    }
    // Rounds up: 7 items in 3 columns give (7 + 2) / 3 = 3 rows.
    const int rows = items.empty() ? 0 : (static_cast<int>(items.size()) + cols - 1) / cols;
    extent = g.padding_top + g.padding_bottom + rows * g.cell_size.y + std::max(0, rows - 1) * g.spacing;
    if (g.fit_content) resize(&self, {self.rect().size.x, extent});
  }
  return moved;
}

void LayoutPass::Run() {
  // Nothing written since a pass that moved nothing: its inputs stand.
  if (found_ && seen_version_ == world_.structure_version() && settled_at_ == world_.model_version()) return;
  if (!found_ || seen_version_ != world_.structure_version()) {
    found_ = true;
    seen_version_ = world_.structure_version();
    groups_.clear();
    struct Collect {
      static void Run(const SceneObject& o, std::vector<Ref<LayoutGroup>>& out) {
        // Disabled groups and inactive objects are collected too, since their state is tested
        // again on every pass.
        if (auto* group = o.GetComponent<LayoutGroup>()) out.emplace_back(group);
        for (const auto& child : o.children()) Run(*child, out);
      }
    };
    Collect::Run(world_.root(), groups_);
  }
  bool moved = false;
  // Apply stands left of the || so that it runs for every active group, even after an earlier one
  // has moved something. A reference that no longer yields a group is skipped.
  for (const Ref<LayoutGroup>& ref : groups_)
    if (LayoutGroup* group = ref.Get())
      if (group->enabled() && group->sceneObject().activeInHierarchy()) moved = group->Apply() || moved;
  // A pass that moved something moved the version: the next one runs
  // again, since a group may read what a later one placed.
  if (!moved) settled_at_ = world_.model_version();
}

// An inactive object ends the walk for its whole subtree, while a disabled group only skips its
// own placement and its children are still visited.
void ApplyLayouts(SceneObject& root) {
  if (!root.activeSelf()) return;
  if (auto* group = root.GetComponent<LayoutGroup>())
    if (group->enabled()) group->Apply();
  for (const auto& child : root.children()) ApplyLayouts(*child);
}

}  // namespace engine
