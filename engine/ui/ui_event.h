#pragma once
// An event of a control: runtime listeners and persistent calls, each an
// operation of a component of the control's world (engine::Call, in
// engine/ui/bound_call.h, makes them typed).
#include <functional>
#include <string>
#include <vector>

namespace engine {

class SceneObject;
class World;

struct PersistentCall {
  std::string component;          // the target's type name, e.g. "APPManager"
  std::string operation;          // e.g. "PlaySound"
  std::vector<std::string> args;  // as text: for messages, dumps and the binding test
  // Calls the operation on its target in the world; false when there is none.
  std::function<bool(World&)> invoke;
  // Whether the world has a live target for it (found by type).
  bool (*reaches)(const World&) = nullptr;
};

class UiEvent {
public:
  void AddListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
  void Add(PersistentCall call) { calls_.push_back(std::move(call)); }
  // Shows or hides an object, as a scene's authored toggles do.
  void AddSetActive(SceneObject* object, bool active);
  void RemoveAllListeners() { listeners_.clear(); }
  // Persistent calls first, in order, then listeners. A call goes to the
  // first live component of its type in `world` (the control's own); a
  // call without one is an error line.
  void Invoke(World& world) const;
  const std::vector<PersistentCall>& calls() const { return calls_; }
  bool empty() const { return calls_.empty() && listeners_.empty(); }

private:
  std::vector<PersistentCall> calls_;
  std::vector<std::function<void()>> listeners_;
};

}  // namespace engine
