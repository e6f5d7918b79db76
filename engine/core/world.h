#pragma once
// The world: the scene tree, the components in creation order, the routine
// scheduler and the frame's steps.
//
// A frame, in order: platform events and input (the host, between
// BeginFrame and RunFrame); posted main-thread work; event steps (SDK
// callbacks due in this frame); Start of components not
// yet started; Update; due routines; late steps (tweens, layout); render
// steps (audio, drawing); deferred destroys.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/scene_object.h"
#include "engine/routine/scheduler.h"

namespace engine {

class World {
public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  SceneObject& root() { return *root_; }
  Scheduler& scheduler() { return scheduler_; }

  SceneObject* CreateObject(std::string name, SceneObject* parent = nullptr);
  // A copy of `original` and its subtree (components that can be copied)
  // as the last child of `parent` (nullptr: the root), keeping its local
  // placement.
  SceneObject* Instantiate(const SceneObject& original, SceneObject* parent);
  // Deferred to the end of the frame.
  void Destroy(SceneObject* object);
  void Destroy(Component* component);
  // Kept for compatibility of the scene's authoring; every object of this
  // single-scene app survives until the end anyway.
  void DontDestroyOnLoad(SceneObject* /*object*/) {}

  SceneObject* FindPath(std::string_view path) const;  // names from the root
  SceneObject* FindWithTag(std::string_view tag) const;
  std::vector<SceneObject*> FindObjectsWithTag(std::string_view tag) const;
  // The first live component of that type name, in creation order.
  Component* FindComponent(std::string_view type_name) const;
  template <typename T>
  T* FindObjectOfType() const {
    for (Component* c : components_)
      if (c)
        if (!c->destroying_)
          if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
  }

  // While loading, components do not wake as they are added; EndLoad wakes
  // them in creation order and labels the objects their fields hold for the
  // trace.
  void BeginLoad();
  void EndLoad();
  bool IsLoading() const { return loading_; }

  // Frame steps. The host calls BeginFrame, delivers input, then RunFrame.
  void BeginFrame(std::int64_t frame, std::int64_t now_ns, std::int64_t delta_ns);
  void RunFrame();
  std::int64_t frame() const { return frame_; }
  // Changes whenever objects or components are added, removed or moved in
  // the tree (caches of the tree's shape compare it).
  std::uint64_t structure_version() const { return structure_version_; }
  // Changes whenever anything that is drawn or placed takes a new value: a
  // widget's field, an object's placement, an active or enabled flag, the
  // tree's shape. The model's setters move it, and only when the value
  // differs, so a version that stands means the picture of the model
  // stands: the layout pass and the window's drawing compare it.
  std::uint64_t model_version() const { return model_version_; }
  void ModelChanged() { ++model_version_; }

  using Step = std::function<void()>;
  // Event steps run at the start of the frame, after posted work and before
  // Start and Update (callbacks of the SDK stand-ins that are due).
  void AddEventStep(Step step) { event_steps_.push_back(std::move(step)); }
  // Late steps run after routines (tweens, layout); render steps after them.
  void AddLateStep(Step step) { late_steps_.push_back(std::move(step)); }
  void AddRenderStep(Step step) { render_steps_.push_back(std::move(step)); }
  // A source of deadlines of a step's own (an event step's scheduled
  // callbacks): the earliest time it may do something, INT64_MAX for never.
  void AddDeadlineSource(std::function<std::int64_t()> source) { deadline_sources_.push_back(std::move(source)); }
  // The earliest time the world may change by itself, with no input: a
  // routine's deadline, a deadline source's, or the current frame's time
  // when something waits to start or a routine waits a frame. INT64_MAX
  // when nothing is scheduled. A host whose world is quiet may sleep until
  // then.
  std::int64_t NextDeadline() const;

  // While held, frames leave work posted from other threads queued (a host
  // handing out a rest's frames back to back runs it in the last of them,
  // the frame at the wall's time, as it does input).
  void HoldPostedWork(bool hold) { hold_posted_ = hold; }

  // Whether the host shows the picture of this frame (set before RunFrame;
  // true unless a host says otherwise). The window shows at most its draw
  // rate's pictures a second while the world keeps its own frame rate, and
  // says false for the frames between two pictures; headless hosts show
  // every frame. A component whose only output is a picture it writes anew
  // every frame (the visualizer's bars) may leave the drawn model as it
  // stands in a frame nobody sees, and write it in the next shown one: the
  // screen still follows the model, which is only written less often.
  void SetFrameShown(bool shown) { frame_shown_ = shown; }
  bool frame_shown() const { return frame_shown_; }

  // The app goes to the background (true) or returns: every active
  // component's OnApplicationPause, then the pause listeners.
  void SetPaused(bool paused);
  void AddPauseListener(std::function<void(bool paused)> listener) { pause_listeners_.push_back(std::move(listener)); }

  // Destroys everything now (shutdown): routines first, then objects.
  void Clear();

private:
  friend class SceneObject;
  friend class Component;
  // The tree changed shape: both versions move.
  void Reshaped();
  void OnAttached(Component* component);
  // A component is going away: it leaves the world's lists.
  void Forget(Component* component);
  void QueueStart(Component* component);
  void RunStarts();
  static bool EarlierCreated(const Component* a, const Component* b);
  void Wake(Component* component);
  void CallEnable(Component* component);
  void CallDisable(Component* component);
  void RunDestroys();
  void DestroyNow(SceneObject* object);
  void DestroyComponentNow(Component* component);
  void LabelTracedObjects();
  void CompactComponents();
  std::unique_ptr<SceneObject> CloneTree(const SceneObject& original);

  std::unique_ptr<SceneObject> root_;
  Scheduler scheduler_;
  // Creation order; a destroyed component leaves a null until the next
  // compaction, which runs only after a destroy.
  std::vector<Component*> components_;
  // The components with an Update of their own, in the same order (nulls
  // likewise until the compaction): a frame's update pass walks only them.
  std::vector<Component*> updaters_;
  bool compact_ = false;
  std::uint64_t structure_version_ = 0;
  std::uint64_t model_version_ = 0;
  std::uint64_t next_creation_ = 0;
  // Components that are awake, enabled and active but have not started,
  // queued as they became so; started in creation order.
  std::vector<Component*> to_start_;
  std::vector<Component*> starting_;  // the start step's batch
  std::vector<Ref<SceneObject>> pending_objects_;
  std::vector<Ref<Component>> pending_components_;
  std::vector<Step> event_steps_;
  std::vector<Step> late_steps_;
  std::vector<std::function<void(bool)>> pause_listeners_;
  std::vector<Step> render_steps_;
  std::vector<std::function<std::int64_t()>> deadline_sources_;
  bool loading_ = false;
  bool hold_posted_ = false;
  bool frame_shown_ = true;
  std::int64_t frame_ = 0;
};

}  // namespace engine
