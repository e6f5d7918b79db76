/*
 * Keeps the scene tree and tells the world what changes in it. Each object owns its children and
 * components, while parent_ and world_ are plain back pointers. A setter compares first and moves
 * the world's version only on a real change. A change of active state, whether by flag or by new
 * parent, goes through PropagateActive, which calls back into World to wake, enable or disable
 * components.
 */
#include "engine/core/scene_object.h"

#include <algorithm>

#include "engine/core/component.h"
#include "engine/core/world.h"
#include "engine/base/log.h"

namespace engine {

SceneObject::SceneObject(World& world, std::string name) : world_(&world), name_(std::move(name)) {}

SceneObject::~SceneObject() {
  MarkDead();
  // Children first, then own components, so nothing sees a half-gone parent.
  children_.clear();
  // All components are marked before the first is freed, so while one's destructor runs its
  // siblings already carry the mark.
  for (auto& c : components_) c->MarkDead();
  components_.clear();
}

bool SceneObject::activeInHierarchy() const {
  for (const SceneObject* o = this; o; o = o->parent_)
    if (!o->active_) return false;
  return true;
}

void SceneObject::SetActive(bool active) {
  if (active_ == active) return;
  // Taken before the flag changes, to be compared afterwards. Under a hidden parent both values
  // are false: the flag, version and trace line still change, but no component is called.
  const bool was = activeInHierarchy();
  active_ = active;
  world_->ModelChanged();
  if (!trace_label_.empty()) Log::Trace((active ? "show " : "hide ") + trace_label_);
  const bool now = activeInHierarchy();
  if (was != now) PropagateActive(now);
}

// Both loops go by index and re-read the size, because the callbacks may attach components or add
// children, which would invalidate iterators.
void SceneObject::PropagateActive(bool now_active) {
  // Only objects whose own flag is set change state with an ancestor.
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i].get();
    if (now_active) {
      // An object that was hidden when its components were attached wakes them here, the first
      // time it shows. During loading they stay asleep, so the next line skips them too and
      // EndLoad does both.
      if (!c->awoken_ && !world_->IsLoading()) world_->Wake(c);
      if (c->enabled_ && c->awoken_) world_->CallEnable(c);
    } else {
      world_->CallDisable(c);
      world_->scheduler().StopAll(c);
    }
  }
  for (std::size_t i = 0; i < children_.size(); ++i) {
    SceneObject* child = children_[i].get();
    if (child->active_) child->PropagateActive(now_active);
  }
}

SceneObject* SceneObject::GetChild(std::size_t index) const {
  return index < children_.size() ? children_[index].get() : nullptr;
}

void SceneObject::SetParent(SceneObject* parent) {
  if (!parent) parent = &world_->root();
  if (parent == parent_) {
    // Moves to the end, as re-parenting under the same parent does.
    auto it = std::find_if(parent_->children_.begin(), parent_->children_.end(),
                           [&](const auto& c) { return c.get() == this; });
    // Rotating by one keeps the order of the others: with children A, B, C, moving A gives B, C,
    // A.
    std::rotate(it, it + 1, parent_->children_.end());
    world_->Reshaped();
    return;
  }
  // The walk starts at the new parent itself, so this also refuses an object as its own parent.
  for (const SceneObject* o = parent; o; o = o->parent_)
    if (o == this) {
      Log::Error("SetParent: an object cannot become its own descendant");
      return;
    }
  const bool was = activeInHierarchy();
  world_->Reshaped();
  std::unique_ptr<SceneObject> self;
  if (parent_) {
    auto& siblings = parent_->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& c) { return c.get() == this; });
    // Ownership is taken out before the emptied slot is erased; erasing first would delete this
    // object.
    self = std::move(*it);
    siblings.erase(it);
  }
  parent_ = parent;
  parent->children_.push_back(std::move(self));
  const bool now = activeInHierarchy();
  if (was != now && active_) PropagateActive(now);
}

SceneObject* SceneObject::Find(std::string_view path) const {
  const SceneObject* current = this;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    // Empty parts are skipped, so "/Screen//Button" finds the same object as "Screen/Button", and
    // an empty path returns this object.
    if (part.empty()) continue;
    const SceneObject* next = nullptr;
    // The first child of that name is the only one followed: if the rest of the path is not below
    // it, a later sibling of the same name is not tried.
    for (const auto& child : current->children_)
      if (child->name_ == part && !child->destroying_) {
        next = child.get();
        break;
      }
    if (!next) return nullptr;
    current = next;
  }
  return const_cast<SceneObject*>(current);
}

std::string SceneObject::Path() const {
  if (!parent_) return "";
  const std::string up = parent_->Path();
  return up.empty() ? name_ : up + "/" + name_;
}

void SceneObject::SetRect(const RectLayout& rect) {
  if (rect_ == rect) return;
  rect_ = rect;
  world_->ModelChanged();
}

namespace {
template <typename T>
bool Assign(T& field, const T& value) {
  if (field == value) return false;
  field = value;
  return true;
}
}  // namespace

void SceneObject::SetAnchors(Vec2 min, Vec2 max) {
  // Stored first and tested last, so that || cannot skip the assignment of max when min has
  // changed.
  const bool a = Assign(rect_.anchor_min, min);
  if (Assign(rect_.anchor_max, max) || a) world_->ModelChanged();
}

void SceneObject::SetPivot(Vec2 pivot) {
  if (Assign(rect_.pivot, pivot)) world_->ModelChanged();
}

void SceneObject::SetPosition(Vec2 position) {
  if (Assign(rect_.position, position)) world_->ModelChanged();
}

void SceneObject::SetSize(Vec2 size) {
  if (Assign(rect_.size, size)) world_->ModelChanged();
}

void SceneObject::SetScale(Vec2 scale) {
  if (Assign(rect_.scale, scale)) world_->ModelChanged();
}

void SceneObject::SetRotation(float degrees) {
  if (Assign(rect_.rotation, degrees)) world_->ModelChanged();
}

void SceneObject::Attach(std::unique_ptr<Component> component) {
  component->object_ = this;
  Component* raw = component.get();
  components_.push_back(std::move(component));
  // Comes last because it may run Awake and OnEnable at once, and these need object_ set and the
  // component in the list, where GetComponent finds it.
  world_->OnAttached(raw);
}

}  // namespace engine
