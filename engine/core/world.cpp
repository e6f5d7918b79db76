/*
 * Drives the life of objects and components and the steps of a frame. A component enters through
 * OnAttached, is woken and enabled once its object is active, is queued for Start, and then gets
 * Update from RunFrame. Destroy only marks and queues; RunDestroys does the freeing at the end of
 * the frame. The scene objects own the components, and the world's lists hold raw pointers to
 * them. Forget leaves nulls in those lists so that walks by index stay valid, and
 * CompactComponents closes the gaps later.
 */
#include "engine/core/world.h"

#include <algorithm>

#include "engine/core/input.h"
#include "engine/core/main_thread.h"
#include "engine/core/time.h"
#include "engine/base/log.h"

namespace engine {
World::World() : root_(std::make_unique<SceneObject>(*this, "")) {
  // The frame clock is process-wide: a new world starts it again.
  Time::Set(0, 0, 0);
  Log::SetClock([] { return Time::timeNs(); });
  scheduler_.BeginFrame(0, 0);
}

// Clearing here, before any member is destroyed, lets OnDestroy callbacks still use the scheduler
// and the lists.
World::~World() { Clear(); }

void World::Reshaped() {
  ++structure_version_;
  ++model_version_;
}

void World::Clear() {
  scheduler_.StopEverything();
  std::vector<SceneObject*> top;
  for (auto& child : root_->children_) top.push_back(child.get());
  for (SceneObject* o : top) Destroy(o);
  RunDestroys();
  // Frees what callbacks created under the root during the teardown above.
  root_->children_.clear();
  root_->components_.clear();
  components_.clear();
  updaters_.clear();
  compact_ = false;
  to_start_.clear();
  starting_.clear();
  // A second time, for routines that callbacks started during the teardown.
  scheduler_.StopEverything();
}

SceneObject* World::CreateObject(std::string name, SceneObject* parent) {
  if (!parent) parent = root_.get();
  Reshaped();
  auto object = std::make_unique<SceneObject>(*this, std::move(name));
  SceneObject* raw = object.get();
  // Set directly, without SetParent: a new object has no components or children to notify.
  raw->parent_ = parent;
  parent->children_.push_back(std::move(object));
  return raw;
}

void World::OnAttached(Component* component) {
  Reshaped();
  component->creation_ = next_creation_++;
  // The slot lets Forget empty this entry without a search. Since components are only appended,
  // the list stays in creation order.
  component->world_slot_ = components_.size();
  component->listed_ = true;
  components_.push_back(component);
  if (component->HasUpdate()) {
    component->update_slot_ = updaters_.size();
    component->updates_ = true;
    updaters_.push_back(component);
  }
  // A component on a hidden object stays asleep until PropagateActive reaches it.
  if (!loading_ && component->object_->activeInHierarchy()) {
    Wake(component);
    // enabled_ is read after Wake, because Awake may change it.
    if (component->enabled_) CallEnable(component);
  }
}

void World::Wake(Component* component) {
  if (component->awoken_) return;
  // Set before the call, so that an Awake which shows or hides its own object cannot run Awake
  // again.
  component->awoken_ = true;
  component->Awake();
}

void World::CallEnable(Component* component) {
  if (component->on_enable_called_ || component->destroying_) return;
  // Set before OnEnable, so that a disable from inside it still gets its matching OnDisable.
  component->on_enable_called_ = true;
  QueueStart(component);
  component->OnEnable();
}

void World::QueueStart(Component* component) {
  // started_ is never reset here, so a component enabled again after a pause does not start twice.
  if (component->started_ || component->start_queued_) return;
  component->start_queued_ = true;
  to_start_.push_back(component);
}

void World::Forget(Component* component) {
  Reshaped();
  if (component->listed_) {
    components_[component->world_slot_] = nullptr;
    component->listed_ = false;
    compact_ = true;
  }
  if (component->updates_) {
    updaters_[component->update_slot_] = nullptr;
    component->updates_ = false;
  }
  if (component->start_queued_) {
    std::erase(to_start_, component);
    // RunStarts may be walking this batch. Erasing would shift the entries and make it skip one,
    // so the place is only emptied.
    std::replace(starting_.begin(), starting_.end(), component, static_cast<Component*>(nullptr));
    component->start_queued_ = false;
  }
}

void World::RunStarts() {
  if (to_start_.empty()) return;
  // Components made during this step start next frame.
  const std::uint64_t limit = next_creation_;
  starting_.swap(to_start_);
  // The queue is in the order components became enabled, which may differ from creation order.
  std::sort(starting_.begin(), starting_.end(), EarlierCreated);
  for (std::size_t i = 0; i < starting_.size(); ++i) {
    Component* c = starting_[i];
    if (!c) continue;
    c->start_queued_ = false;
    // One that was hidden or disabled while waiting is dropped, not kept. As its queued flag is
    // now clear, the next CallEnable queues it again.
    if (c->started_ || !c->awoken_ || c->destroying_ || !c->isActiveAndEnabled()) continue;
    c->started_ = true;
      c->Start();
    if (to_start_.empty()) continue;
    // Those it made startable that come later in creation order start in
    // this step, as a walk in creation order would reach them.
    const std::uint64_t after = c->creation_;
    // Entries to leave for the next frame go to the front. If the running component has creation
    // number 4, the limit is 10, and its Start enabled 2, 7 and 12, then 2 and 12 stay queued and
    // 7 joins this batch.
    auto later = std::stable_partition(to_start_.begin(), to_start_.end(), [&](const Component* e) {
      return e->creation_ <= after || e->creation_ >= limit;
    });
    if (later == to_start_.end()) continue;
    starting_.insert(starting_.end(), later, to_start_.end());
    to_start_.erase(later, to_start_.end());
    // Only the part behind the current index is sorted, so components already visited keep their
    // places.
    std::sort(starting_.begin() + static_cast<std::ptrdiff_t>(i) + 1, starting_.end(), EarlierCreated);
  }
  starting_.clear();
}

void World::CallDisable(Component* component) {
  // OnDisable runs only to answer an earlier OnEnable, so repeated calls or a component never
  // enabled do nothing.
  if (!component->on_enable_called_) return;
  component->on_enable_called_ = false;
  component->OnDisable();
}

void World::BeginLoad() { loading_ = true; }

void World::EndLoad() {
  // Cleared before any waking, or components attached by an Awake would stay asleep.
  loading_ = false;
  // Before the waking, so that objects shown or hidden by the first Awake already have a label to
  // trace.
  LabelTracedObjects();
  // Components added while waking are woken by OnAttached itself.
  const std::size_t count = components_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Component* c = components_[i];
    if (!c || c->awoken_ || !c->object_->activeInHierarchy()) continue;
    Wake(c);
    // Activity is tested again because Awake may have hidden the object.
    if (c->enabled_ && c->object_->activeInHierarchy()) CallEnable(c);
  }
}

namespace {
// Names each object after the field that holds it, such as "Menu.tabs[2]" for the third entry of
// field tabs in type Menu. An existing label is kept, so with several holders the first component
// created wins.
class TraceLabeler final : public Reflector {
public:
  explicit TraceLabeler(std::string_view type) : type_(type) {}
  void Object(std::string_view name, Ref<SceneObject>& field) override {
    if (SceneObject* o = field.Get())
      if (o->trace_label().empty()) o->SetTraceLabel(std::string(type_) + "." + std::string(name));
  }
  void Objects(std::string_view name, std::vector<Ref<SceneObject>>& field) override {
    for (std::size_t i = 0; i < field.size(); ++i)
      if (SceneObject* o = field[i].Get())
        if (o->trace_label().empty())
          o->SetTraceLabel(std::string(type_) + "." + std::string(name) + "[" + std::to_string(i) + "]");
  }

private:
  std::string_view type_;
};
}  // namespace

void World::LabelTracedObjects() {
  for (Component* c : components_)
    if (c) {
      TraceLabeler labeler(c->TypeName());
      c->Reflect(labeler);
    }
}

SceneObject* World::Instantiate(const SceneObject& original, SceneObject* parent) {
  if (!parent) parent = root_.get();
  Reshaped();
  std::unique_ptr<SceneObject> copy = CloneTree(original);
  // Only the top of the copy is renamed; names below it stay, so relative paths for Find still
  // work.
  copy->name_ += "(Clone)";
  SceneObject* raw = copy.get();
  raw->parent_ = parent;
  parent->children_.push_back(std::move(copy));
  // Components attach (and wake) only once the copy sits in the tree.
  struct Attacher {
    static void Run(World& world, SceneObject* object, const SceneObject& source) {
      for (const auto& c : source.components_)
        if (std::unique_ptr<Component> clone = c->Clone()) {
          // The flags are reset so that Attach wakes and enables the clone afresh instead of
          // taking over its source's progress.
          clone->awoken_ = false;
          clone->started_ = false;
          clone->on_enable_called_ = false;
          clone->destroying_ = false;
          object->Attach(std::move(clone));
        }
      for (std::size_t i = 0; i < source.children_.size(); ++i)
        Run(world, object->children_[i].get(), *source.children_[i]);
    }
  };
  Attacher::Run(*this, raw, original);
  return raw;
}

// Copies objects without components. Fields are written directly, as the copy is not in the tree
// yet and has nobody to notify. The trace label is not copied, so showing or hiding the copy is
// silent unless it gets its own.
std::unique_ptr<SceneObject> World::CloneTree(const SceneObject& original) {
  auto copy = std::make_unique<SceneObject>(*this, original.name_);
  copy->tag_ = original.tag_;
  copy->active_ = original.active_;
  copy->rect_ = original.rect_;
  for (const auto& child : original.children_) {
    if (child->destroying_) continue;
    std::unique_ptr<SceneObject> c = CloneTree(*child);
    c->parent_ = copy.get();
    copy->children_.push_back(std::move(c));
  }
  return copy;
}

void World::Destroy(SceneObject* object) {
  if (!object || object == root_.get() || object->destroying_) return;
  struct Mark {
    static void Run(SceneObject* o) {
      o->destroying_ = true;
      for (auto& c : o->components_) c->destroying_ = true;
      for (auto& child : o->children_) Run(child.get());
    }
  };
  // The whole subtree is marked at once, so look-ups skip it from now on, but only its top is
  // queued, since DestroyNow tears down everything below. The mark also keeps an object from being
  // queued twice.
  Mark::Run(object);
  pending_objects_.push_back(Ref<SceneObject>(object));
}

void World::Destroy(Component* component) {
  if (!component || component->destroying_) return;
  component->destroying_ = true;
  pending_components_.push_back(Ref<Component>(component));
}

void World::RunDestroys() {
  // OnDestroy may destroy more; loop until settled.
  while (!pending_objects_.empty() || !pending_components_.empty()) {
    std::vector<Ref<Component>> components;
    // The queue is swapped out first, so that a Destroy called from a callback goes to the fresh
    // list and not into the one being walked.
    components.swap(pending_components_);
    for (auto& ref : components)
      if (Component* c = ref.Get()) DestroyComponentNow(c);
    std::vector<Ref<SceneObject>> objects;
    objects.swap(pending_objects_);
    for (auto& ref : objects)
      if (SceneObject* o = ref.Get()) DestroyNow(o);
  }
  CompactComponents();
}

void World::DestroyComponentNow(Component* component) {
  if (component->object_->activeInHierarchy()) CallDisable(component);
  scheduler_.StopAll(component);
  // A component that never woke gets no OnDestroy.
  if (component->awoken_) component->OnDestroy();
  SceneObject* owner = component->object_;
  auto& list = owner->components_;
  // Searched for only after the callbacks, which may have changed the list. Erasing frees the
  // component, so it must not be used afterwards.
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.get() == component; });
  if (it != list.end()) list.erase(it);
}

void World::DestroyNow(SceneObject* object) {
  struct Teardown {
    static void Run(World& world, SceneObject* o, bool active) {
      // The active state is handed down instead of asking each object to walk up to the root
      // again. Children are torn down before their parent's components.
      const bool here = active && o->active_;
      for (auto& child : o->children_) Run(world, child.get(), here);
      for (auto& c : o->components_) {
        if (here) world.CallDisable(c.get());
        world.scheduler_.StopAll(c.get());
        if (c->awoken_) c->OnDestroy();
      }
    }
  };
  Teardown::Run(*this, object, object->parent_ && object->parent_->activeInHierarchy());
  SceneObject* parent = object->parent_;
  auto& siblings = parent->children_;
  auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& c) { return c.get() == object; });
  if (it == siblings.end()) return;
  Reshaped();
  // Taken out of the list before it is freed, so destructors run while the sibling list is already
  // whole.
  std::unique_ptr<SceneObject> doomed = std::move(*it);
  siblings.erase(it);
  doomed.reset();
}

void World::CompactComponents() {
  if (!compact_) return;
  compact_ = false;
  std::erase(components_, nullptr);
  // Forget indexes by these slots, so they must follow the move: in A, null, C the slot of C goes
  // from 2 to 1.
  for (std::size_t i = 0; i < components_.size(); ++i) components_[i]->world_slot_ = i;
  std::erase(updaters_, nullptr);
  for (std::size_t i = 0; i < updaters_.size(); ++i) updaters_[i]->update_slot_ = i;
}

SceneObject* World::FindPath(std::string_view path) const { return root_->Find(path); }

SceneObject* World::FindWithTag(std::string_view tag) const {
  auto all = FindObjectsWithTag(tag);
  return all.empty() ? nullptr : all.front();
}

std::vector<SceneObject*> World::FindObjectsWithTag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  struct Walk {
    static void Run(const SceneObject* o, std::string_view t, std::vector<SceneObject*>& out) {
      for (const auto& child : o->children_) {
        // A hidden or dying object is skipped with its whole subtree, even if objects below it
        // have their own flag set.
        if (!child->activeSelf() || child->IsDestroying()) continue;  // only active objects are found
        if (child->tag() == t) out.push_back(child.get());
        Run(child.get(), t, out);
      }
    }
  };
  Walk::Run(root_.get(), tag, out);
  return out;
}

Component* World::FindComponent(std::string_view type_name) const {
  // Components on hidden objects are found as well; only those being destroyed are passed over.
  for (Component* c : components_)
    if (c)
      if (!c->destroying_ && c->TypeName() == type_name) return c;
  return nullptr;
}

void World::BeginFrame(std::int64_t frame, std::int64_t now_ns, std::int64_t delta_ns) {
  frame_ = frame;
  Time::Set(frame, now_ns, delta_ns);
  scheduler_.BeginFrame(frame, now_ns);
}

std::int64_t World::NextDeadline() const {
  // A waiting Start needs a frame right away, so the current time is returned and the host does
  // not sleep.
  if (!to_start_.empty()) return scheduler_.now_ns();
  std::int64_t earliest = scheduler_.NextDeadline();
  for (const auto& source : deadline_sources_) earliest = std::min(earliest, source());
  return earliest;
}

void World::RunFrame() {
  if (!hold_posted_) MainThread::Drain();
  for (auto& step : event_steps_) step();

  RunStarts();
  // Update, in creation order. A started component is active and enabled
  // exactly while its OnEnable stands (one being destroyed may be enabled
  // again without it).
  const std::size_t update_count = updaters_.size();
  for (std::size_t i = 0; i < update_count && i < updaters_.size(); ++i) {
    Component* c = updaters_[i];
    if (!c || !c->started_) continue;
    if (c->on_enable_called_ || (c->destroying_ && c->isActiveAndEnabled())) {
      c->Update();
    }
  }
  scheduler_.Tick();
  for (auto& step : late_steps_) step();
  for (auto& step : render_steps_) step();
  // Runs after the late and render steps, so objects destroyed during this frame stay valid for
  // them.
  RunDestroys();
  // Input arrives before RunFrame, so it is cleared last, once every step has been able to read
  // it.
  Input::ClearFrame();
}

void World::SetPaused(bool paused) {
  const std::size_t count = components_.size();
  for (std::size_t i = 0; i < count && i < components_.size(); ++i) {
    Component* c = components_[i];
    if (c && c->awoken_ && !c->destroying_ && c->isActiveAndEnabled()) c->OnApplicationPause(paused);
  }
  for (auto& listener : pause_listeners_) listener(paused);
}

bool World::EarlierCreated(const Component* a, const Component* b) {
  // Emptied entries (destroyed while waiting) sort last.
  if (!a || !b) return a && !b;
  return a->creation_ < b->creation_;
}

}  // namespace engine
