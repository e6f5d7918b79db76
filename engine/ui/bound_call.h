#pragma once
// Typed bindings of a control's events: the scene names the operation
// itself, so the compiler checks it and "go to definition" leads from a
// button to its handler.
//
//   OnClick(button).Add(engine::Call<&APPManager::PlaySound>(name));
//
// The operation must be a row of its class's Operations (checked when the
// scene compiles), so a button can do only what a scenario can `call`.
// The call records its target's type name, the operation's name and its
// arguments as text (for error lines, dumps and the binding test); when the
// event fires it calls the operation directly on the first live component
// of that type in the control's world, found at the first event and kept
// while it lives.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/core/component.h"
#include "engine/core/life.h"
#include "engine/core/operation.h"
#include "engine/core/world.h"
#include "engine/ui/ui_event.h"

namespace engine {
namespace bound_call {

// An argument as kept by the call: texts as std::string, the rest as given.
template <typename A>
using Kept = std::conditional_t<std::is_convertible_v<const A&, std::string_view>, std::string, std::decay_t<A>>;

template <typename A>
std::string Text(const A& value) {
  if constexpr (NamedEnum<A>)
    return std::string(NameOf(value));
  else if constexpr (std::is_arithmetic_v<A>)
    return std::to_string(value);
  else
    return std::string(value);
}

// The call's target, looked up again only when it is gone or going.
template <typename T>
struct Target {
  const World* world = nullptr;
  Ref<T> target;

  T* In(World& in) {
    T* t = target.Get();
    if (world != &in || !t || t->destroying()) {
      world = &in;
      target = in.FindObjectOfType<T>();
      t = target.Get();
    }
    return t;
  }
};

}  // namespace bound_call

template <auto Operation, typename... A>
PersistentCall Call(A&&... args) {
  using T = typename operation::MemberOf<decltype(Operation)>::Type;
  static_assert(kDeclared<Operation>, "the operation is not a row of its class's Operations");
  static_assert(std::is_invocable_v<decltype(Operation), T&, const bound_call::Kept<A>&...>,
                "the arguments do not fit the operation");
  PersistentCall call;
  call.component = std::string(T::kTypeName);
  call.operation = std::string(operation::MemberName<Operation>());
  call.reaches = [](const World& world) { return world.FindObjectOfType<T>() != nullptr; };
  (call.args.push_back(bound_call::Text(args)), ...);
  // Shared by the copies of the call: an event copies its calls as it fires.
  auto target = std::make_shared<bound_call::Target<T>>();
  call.invoke = [target, ... kept = bound_call::Kept<A>(std::forward<A>(args))](World& world) {
    T* t = target->In(world);
    if (!t) return false;
    (t->*Operation)(kept...);
    return true;
  };
  return call;
}

}  // namespace engine
