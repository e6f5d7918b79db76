/*
 * Finds a component's operations and object fields by name at run time. Each lookup passes a small
 * Reflector to the component's Reflect, which reports its members, and the Reflector keeps what
 * matches. InvokeOperation then calls the operation with Args, whose readers turn text into values
 * and throw ArgumentError on bad input, which it turns into a false result and a message.
 */
#include "engine/core/reflect.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "engine/core/component.h"

namespace engine {

const std::string& Args::String(std::size_t i) const {
  // Indexes count from 0 but messages from 1, so a missing String(0) is reported as argument 1.
  if (i >= values_.size()) throw ArgumentError("missing argument " + std::to_string(i + 1));
  return values_[i];
}

int Args::Int(std::size_t i) const {
  const std::string& s = String(i);
  int value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // Comparing end with the end of the text refuses trailing characters as in "12x"; ec covers
  // empty text and values too large for an int.
  if (ec != std::errc() || end != s.data() + s.size())
    throw ArgumentError("argument " + std::to_string(i + 1) + " is not a whole number: \"" + s + "\"");
  return value;
}

float Args::Float(std::size_t i) const {
  const std::string& s = String(i);
  char* end = nullptr;
  const double value = std::strtod(s.c_str(), &end);
  // Empty text needs its own test, because strtod then stops at the start, which is also the end;
  // isfinite refuses "inf" and "nan".
  if (s.empty() || end != s.c_str() + s.size() || !std::isfinite(value))
    throw ArgumentError("argument " + std::to_string(i + 1) + " is not a number: \"" + s + "\"");
  return static_cast<float>(value);
}

bool Args::Bool(std::size_t i) const {
  const std::string& s = String(i);
  if (s == "true" || s == "1") return true;
  if (s == "false" || s == "0") return false;
  throw ArgumentError("argument " + std::to_string(i + 1) + " is not true or false: \"" + s + "\"");
}

std::vector<float> Args::FloatsFrom(std::size_t i) const {
  std::vector<float> out;
  // A start beyond the last argument gives an empty list, not an error.
  for (std::size_t k = i; k < values_.size(); ++k) out.push_back(Float(k));
  return out;
}

namespace {

class OperationFinder final : public Reflector {
public:
  explicit OperationFinder(std::string_view name) : name_(name) {}
  void Operation(std::string_view name, std::string_view, const std::function<void(const Args&)>& call) override {
    // The first match wins, and the call is copied so that it can run after Reflect has returned.
    if (!found && name == name_) found = call;
  }
  std::function<void(const Args&)> found;

private:
  std::string_view name_;
};

// A negative index looks for a single object field, any other for an element of a list, so a name
// of the wrong kind does not match.
class FieldFinder final : public Reflector {
public:
  FieldFinder(std::string_view name, long index) : name_(name), index_(index) {}
  void Object(std::string_view name, Ref<GameObject>& field) override {
    if (name == name_ && index_ < 0) {
      matched = true;
      object = field.Get();
    }
  }
  void Objects(std::string_view name, std::vector<Ref<GameObject>>& field) override {
    if (name != name_ || index_ < 0) return;
    // Set before the range test, so an index past the end is reported as holding no object and not
    // as an unknown field.
    matched = true;
    if (static_cast<std::size_t>(index_) < field.size()) object = field[static_cast<std::size_t>(index_)].Get();
  }
  bool matched = false;
  GameObject* object = nullptr;

private:
  std::string_view name_;
  long index_;
};

class OperationLister final : public Reflector {
public:
  void Operation(std::string_view name, std::string_view params, const std::function<void(const Args&)>&) override {
    out.push_back({std::string(name), std::string(params)});
  }
  std::vector<OperationInfo> out;
};

}  // namespace

bool InvokeOperation(Component& component, std::string_view name, const Args& args, std::string* error) {
  OperationFinder finder(name);
  component.Reflect(finder);
  if (!finder.found) {
    if (error) *error = std::string(component.TypeName()) + " has no operation " + std::string(name);
    return false;
  }
  try {
    // Runs once Reflect is done; exceptions other than ArgumentError pass through to the caller.
    finder.found(args);
  } catch (const ArgumentError& e) {
    if (error) *error = std::string(component.TypeName()) + "." + std::string(name) + ": " + e.what();
    return false;
  }
  return true;
}

GameObject* FieldObject(Component& component, std::string_view name, std::string* error) {
  long index = -1;
  std::string_view base = name;
  if (const auto open = name.find('['); open != std::string_view::npos && name.ends_with(']')) {
    base = name.substr(0, open);
    // For "slots[2]" the size is 8 and the bracket is at 5, so one character, "2", is read and
    // base is "slots".
    const std::string_view digits = name.substr(open + 1, name.size() - open - 2);
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    // A negative index must be refused here, since FieldFinder would take it to mean no index at
    // all.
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
  // An empty or destroyed reference also returns nullptr, but with a message of its own.
  if (!finder.object && error) *error = std::string(component.TypeName()) + "." + std::string(name) + " holds no object";
  return finder.object;
}

std::vector<OperationInfo> ListOperations(Component& component) {
  OperationLister lister;
  component.Reflect(lister);
  return lister.out;
}

}  // namespace engine
