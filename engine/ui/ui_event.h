#pragma once
// An event of a control: runtime listeners and persistent calls, each a
// public operation of a component found by its type name when the event
// fires (as a scene's authored bindings are).
#include <functional>
#include <string>
#include <vector>

namespace engine {

class GameObject;
class World;

struct PersistentCall {
  std::string component;  // type name, e.g. "APPManager"
  std::string operation;  // e.g. "PlaySound"
  std::vector<std::string> args;
};

class UiEvent {
public:
  void AddListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
  void AddCall(std::string component, std::string operation, std::vector<std::string> args = {}) {
    calls_.push_back({std::move(component), std::move(operation), std::move(args)});
  }
  // Shows or hides an object, as a scene's authored toggles do.
  void AddSetActive(GameObject* object, bool active);
  void RemoveAllListeners() { listeners_.clear(); }
  // Persistent calls first, in order, then listeners. A call goes to the
  // first live component of its type in `world` (the control's own).
  // Errors are logged.
  void Invoke(World& world) const;
  const std::vector<PersistentCall>& calls() const { return calls_; }
  bool empty() const { return calls_.empty() && listeners_.empty(); }

private:
  std::vector<PersistentCall> calls_;
  std::vector<std::function<void()>> listeners_;
};

}  // namespace engine
