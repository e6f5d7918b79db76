#pragma once
// Named fields and operations of components, for the scene builder, button
// bindings and scenarios. A component lists them in Reflect().
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/life.h"

namespace engine {

class Component;
class GameObject;

// Thrown by Args on a missing or malformed argument; callers of operations
// (buttons, scenarios) catch it and report.
class ArgumentError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class Args {
public:
  Args() = default;
  explicit Args(std::vector<std::string> values) : values_(std::move(values)) {}
  std::size_t size() const { return values_.size(); }
  const std::string& String(std::size_t i) const;
  int Int(std::size_t i) const;
  float Float(std::size_t i) const;
  bool Bool(std::size_t i) const;
  // Every argument from i on, as numbers.
  std::vector<float> FloatsFrom(std::size_t i) const;
  const std::vector<std::string>& values() const { return values_; }

private:
  std::vector<std::string> values_;
};

class Reflector {
public:
  virtual ~Reflector() = default;
  virtual void Object(std::string_view /*name*/, Ref<GameObject>& /*field*/) {}
  virtual void Objects(std::string_view /*name*/, std::vector<Ref<GameObject>>& /*field*/) {}
  // params: a human-readable parameter list ("name", "i", "" for none).
  virtual void Operation(std::string_view /*name*/, std::string_view /*params*/,
                         const std::function<void(const Args&)>& /*call*/) {}
  // A read-only view of a value field, for dumps.
  virtual void Value(std::string_view /*name*/, const std::function<std::string()>& /*get*/) {}
};

// Calls operation `name` of `component`. Returns false with a message when
// there is no such operation or its arguments do not fit.
bool InvokeOperation(Component& component, std::string_view name, const Args& args, std::string* error);
// The object held by field `name` (for a list field, "name[3]").
GameObject* FieldObject(Component& component, std::string_view name, std::string* error);

struct OperationInfo {
  std::string name;
  std::string params;
};
std::vector<OperationInfo> ListOperations(Component& component);

}  // namespace engine
