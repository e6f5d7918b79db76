#pragma once
// Named fields of components, for the scene builder, dumps and scenarios
// (a component lists them in Reflect()), and the look-up of its operations
// by name (the table itself: engine/core/operation.h).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/life.h"
#include "engine/core/operation.h"

namespace engine {

class Component;
class SceneObject;

class Reflector {
public:
  virtual ~Reflector() = default;
  virtual void Object(std::string_view /*name*/, Ref<SceneObject>& /*field*/) {}
  virtual void Objects(std::string_view /*name*/, std::vector<Ref<SceneObject>>& /*field*/) {}
  // A read-only view of a value field, for dumps.
  virtual void Value(std::string_view /*name*/, const std::function<std::string()>& /*get*/) {}
};

// Calls operation `name` of `component` (its class's Operations, see
// engine/core/operation.h). Returns false with a message when there is no
// such operation or its arguments do not fit.
bool InvokeOperation(Component& component, std::string_view name, const std::vector<std::string>& args,
                     std::string* error);
// The object held by field `name` (for a list field, "name[3]").
SceneObject* FieldObject(Component& component, std::string_view name, std::string* error);

struct OperationInfo {
  std::string name;
  std::string params;
};
std::vector<OperationInfo> ListOperations(Component& component);

}  // namespace engine
