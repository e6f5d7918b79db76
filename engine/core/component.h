#pragma once
// Components: behaviour attached to a scene object, called by the frame loop.
//
// Lifecycle: Awake (once, when the scene wakes or the object first becomes
// active), OnEnable, Start (before the first Update), Update (every frame
// while active and enabled), OnDisable, OnDestroy (at the end of the frame of
// the Destroy call), OnApplicationPause(paused).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>
#include <string_view>

#include "engine/core/scene_object.h"
#include "engine/core/life.h"
#include "engine/core/reflect.h"
#include "engine/routine/routine.h"

namespace engine {

class World;

class Component : public Lifetime {
public:
  Component() = default;
  Component(const Component& other) : Lifetime(other), enabled_(other.enabled_) {}
  Component& operator=(const Component&) = delete;
  ~Component() override;

  SceneObject& sceneObject() const { return *object_; }
  World& world() const { return object_->world(); }

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const { return enabled_ && object_ && object_->activeInHierarchy(); }
  // World::Destroy was called on it or its object: it goes at the frame's end.
  bool destroying() const { return destroying_; }

  // The component's class name, as scenarios and bindings spell it.
  virtual std::string_view TypeName() const = 0;
  virtual void Reflect(Reflector& /*r*/) {}
  // The class's operations (its Operations table; engine/core/operation.h).
  virtual std::span<const OperationRow> OperationRows() const { return {}; }
  // A copy for Instantiate; nullptr: the component is not copied.
  virtual std::unique_ptr<Component> Clone() const { return nullptr; }

  // Starts a routine owned by this component; its first step runs now.
  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId routine);
  void StopAllRoutines();

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  // Whether the class has an Update of its own: the world's frames call
  // only those (CT_COMPONENT answers for its class; true by default).
  virtual bool HasUpdate() const { return true; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}

protected:
  // A drawn field of this component took a new value (the widgets' setters
  // call it): the world's model version moves. Nothing before the component
  // is attached: attaching moves it.
  void ModelChanged();

private:
  friend class SceneObject;
  friend class World;
  SceneObject* object_ = nullptr;
  std::uint64_t creation_ = 0;  // the world's creation order
  std::size_t world_slot_ = 0;  // index in the world's component list
  bool listed_ = false;         // in the world's component list
  std::size_t update_slot_ = 0;  // index in the world's list of those with an Update
  bool updates_ = false;         // in that list
  bool start_queued_ = false;   // waits in the world's start list
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool on_enable_called_ = false;  // OnEnable ran and OnDisable has not yet
  bool destroying_ = false;
};

// Declares TypeName() (and the class's kTypeName) for a component class,
// and whether it has an Update of its own.
#define CT_COMPONENT(Type)                                                          \
  static constexpr std::string_view kTypeName = #Type;                              \
  std::string_view TypeName() const override { return kTypeName; }                  \
  std::span<const engine::OperationRow> OperationRows() const override {            \
    return engine::OperationsOf<Type>();                                            \
  }                                                                                 \
  bool HasUpdate() const override {                                                 \
    return !std::is_same_v<decltype(&Type::Update), void (engine::Component::*)()>; \
  }

// Declares TypeName() and a copying Clone() for a component class.
#define CT_COMPONENT_COPYABLE(Type)                                      \
  CT_COMPONENT(Type)                                                    \
  std::unique_ptr<engine::Component> Clone() const override {           \
    return std::make_unique<Type>(*this);                               \
  }

}  // namespace engine
