/*
 * Reaches a component's operations and object fields by name, for callers that hold only text.
 * InvokeOperation finds the row and lets it parse the arguments. FieldObject splits off an
 * optional index, then sends a FieldFinder through the component's Reflect to pick up the matching
 * field. Failures are described in error, which may be null.
 */
#include "engine/core/reflect.h"

#include <charconv>

#include "engine/core/component.h"

namespace engine {

namespace {

// An index below 0 asks for a single field, 0 or more for an element of a list, so a name matches
// only the kind asked for. Matched with a null object means the field exists but its reference is
// empty or dead, or the index is past the end.
class FieldFinder final : public Reflector {
public:
  FieldFinder(std::string_view name, long index) : name_(name), index_(index) {}
  void Object(std::string_view name, Ref<SceneObject>& field) override {
    if (name == name_ && index_ < 0) {
      matched = true;
      object = field.Get();
    }
  }
  void Objects(std::string_view name, std::vector<Ref<SceneObject>>& field) override {
    if (name != name_ || index_ < 0) return;
    matched = true;
    if (static_cast<std::size_t>(index_) < field.size()) object = field[static_cast<std::size_t>(index_)].Get();
  }
  bool matched = false;
  SceneObject* object = nullptr;

private:
  std::string_view name_;
  long index_;
};

}  // namespace

bool InvokeOperation(Component& component, std::string_view name, const std::vector<std::string>& args,
                     std::string* error) {
  for (const OperationRow& row : component.OperationRows()) {
    if (row.name != name) continue;
    // The first row with this name decides. A fault means the arguments did not fit and the member
    // was not called.
    std::string fault = row.call(component, args);
    if (fault.empty()) return true;
    if (error) *error = std::string(component.TypeName()) + "." + std::string(name) + ": " + fault;
    return false;
  }
  if (error) *error = std::string(component.TypeName()) + " has no operation " + std::string(name);
  return false;
}

SceneObject* FieldObject(Component& component, std::string_view name, std::string* error) {
  long index = -1;
  std::string_view base = name;
  if (const auto open = name.find('['); open != std::string_view::npos && name.ends_with(']')) {
    base = name.substr(0, open);
    // For "slots[2]", open is 5 and the size 8, leaving the one character "2". Empty brackets, or
    // text after the digits, fail the check below.
    const std::string_view digits = name.substr(open + 1, name.size() - open - 2);
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    if (ec != std::errc() || end != digits.data() + digits.size() || index < 0) {
      if (error) *error = "bad index in " + std::string(name);
      return nullptr;
    }
  }
  FieldFinder finder(base, index);
  component.Reflect(finder);
  if (!finder.matched) {
    if (error) *error = std::string(component.TypeName()) + " has no object field " + std::string(name);
    return nullptr;
  }
  if (!finder.object && error) *error = std::string(component.TypeName()) + "." + std::string(name) + " holds no object";
  return finder.object;
}

std::vector<OperationInfo> ListOperations(Component& component) {
  std::vector<OperationInfo> out;
  for (const OperationRow& row : component.OperationRows()) out.push_back({std::string(row.name), std::string(row.params)});
  return out;
}

}  // namespace engine
