#pragma once
// Typed bindings of a control's events: the scene names the operation
// itself, so the compiler checks it and "go to definition" leads from a
// button to its handler.
//
//   OnClick(button).Add(engine::Call<&APPManager::PlaySound>(name));
//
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
#include "engine/core/world.h"
#include "engine/ui/ui_event.h"

namespace engine {
namespace bound_call {

template <typename M>
struct MemberOf;
template <typename T, typename... P>
struct MemberOf<void (T::*)(P...)> {
  using Type = T;
};

// The operation's own name, from the compiler's name of this function:
// "... [with auto Operation = &app::APPManager::onPress; ...]" (GCC) or
// "... [Operation = &app::APPManager::onPress]" (Clang).
template <auto Operation>
constexpr std::string_view OperationName() {
  std::string_view name = __PRETTY_FUNCTION__;
  name.remove_prefix(name.find("Operation = ") + 12);
  name = name.substr(0, name.find_first_of(";]"));
  return name.substr(name.rfind("::") + 2);
}

// An argument as kept by the call: texts as std::string, the rest as given.
template <typename A>
using Kept = std::conditional_t<std::is_convertible_v<const A&, std::string_view>, std::string, std::decay_t<A>>;

template <typename A>
std::string Text(const A& value) {
  if constexpr (std::is_arithmetic_v<A>)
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
      target = dynamic_cast<T*>(in.FindComponent(T::kTypeName));
      t = target.Get();
    }
    return t;
  }
};

}  // namespace bound_call

template <auto Operation, typename... A>
PersistentCall Call(A&&... args) {
  using T = typename bound_call::MemberOf<decltype(Operation)>::Type;
  static_assert(std::is_invocable_v<decltype(Operation), T&, const bound_call::Kept<A>&...>,
                "the arguments do not fit the operation");
  PersistentCall call;
  call.component = std::string(T::kTypeName);
  call.operation = std::string(bound_call::OperationName<Operation>());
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
