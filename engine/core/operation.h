#pragma once
// The operations of a component class: one row per operation, written once
// in the class from the typed member. The row's name is the member's own,
// its arguments are parsed from the member's parameter types, and a bad
// argument comes back as an error text (nothing is thrown). Scenarios'
// `call`, the scene's typed bindings (engine::Call, which checks at compile
// time that its member is a row of its class) and the operation listings
// all read this one table.
//
//   class RateUs : public engine::Component {
//     ...
//     void StarsButton(int rate);
//     using Operations = engine::Operations<engine::Op<&RateUs::RatePopup>,
//                                           engine::Op<&RateUs::StarsButton, "rate">>;
//   };
//
// The text after the member names its parameters for listings; a name in
// brackets ("[message]") may be left out, and the member then gets an empty
// value. Parameter types: std::string, int, float, bool, an enum with
// names (EnumNames below), and std::vector<float> as the last one (every
// remaining argument). A member that returns a Routine is started as a
// routine of the component.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/routine/routine.h"

namespace engine {

class Component;

// One operation as the table keeps it.
struct OperationRow {
  std::string_view name;
  std::string_view params;  // "name duration", "" for none
  // Calls the operation on `self` (a component of the row's class) with
  // arguments as text; returns what is wrong with them, empty when called.
  std::string (*call)(Component& self, const std::vector<std::string>& args);
};

// A text given as a template argument.
template <std::size_t N>
struct Label {
  constexpr Label(const char (&s)[N]) { std::copy_n(s, N, text); }
  constexpr std::string_view view() const { return {text, N - 1}; }
  char text[N];
};

// An enum whose values have printed names: the enum's namespace declares
//   constexpr std::span<const std::string_view> EnumNames(MyEnum);
// giving the name of each value in order from 0.
template <typename E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) {
  { EnumNames(e) } -> std::convertible_to<std::span<const std::string_view>>;
};

template <NamedEnum E>
constexpr std::string_view NameOf(E value) {
  const auto names = EnumNames(E{});
  const auto i = static_cast<std::size_t>(value);
  return i < names.size() ? names[i] : std::string_view("?");
}

namespace operation {

template <typename M>
struct MemberOf;
template <typename T, typename R, typename... P>
struct MemberOf<R (T::*)(P...)> {
  using Type = T;
  using Result = R;
  using Params = std::tuple<std::remove_cvref_t<P>...>;
};

// The member's own name, from the compiler's name of this function:
// "... [with auto Member = &app::APPManager::onPress; ...]" (GCC) or
// "... [Member = &app::APPManager::onPress]" (Clang).
template <auto Member>
constexpr std::string_view MemberName() {
  std::string_view name = __PRETTY_FUNCTION__;
  name.remove_prefix(name.find("Member = ") + 9);
  name = name.substr(0, name.find_first_of(";]"));
  return name.substr(name.rfind("::") + 2);
}

// How many arguments must be given: the parameter names not in brackets.
constexpr std::size_t Required(std::string_view params) {
  std::size_t n = 0;
  bool in_word = false;
  for (char c : params) {
    if (c == ' ') {
      in_word = false;
    } else if (!in_word) {
      in_word = true;
      if (c != '[') ++n;
    }
  }
  return n;
}

inline std::string Position(std::size_t i) { return "argument " + std::to_string(i + 1); }

// Parses argument i into `out`; returns the fault, empty when it fits.
inline std::string Parse(const std::string& s, std::size_t /*i*/, std::string& out) {
  out = s;
  return {};
}
inline std::string Parse(const std::string& s, std::size_t i, int& out) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  if (ec != std::errc() || end != s.data() + s.size()) return Position(i) + " is not a whole number: \"" + s + "\"";
  return {};
}
inline std::string Parse(const std::string& s, std::size_t i, float& out) {
  char* end = nullptr;
  const double value = std::strtod(s.c_str(), &end);
  if (s.empty() || end != s.c_str() + s.size() || !std::isfinite(value))
    return Position(i) + " is not a number: \"" + s + "\"";
  out = static_cast<float>(value);
  return {};
}
inline std::string Parse(const std::string& s, std::size_t i, bool& out) {
  if (s == "true" || s == "1") return out = true, std::string();
  if (s == "false" || s == "0") return out = false, std::string();
  return Position(i) + " is not true or false: \"" + s + "\"";
}
template <NamedEnum E>
std::string Parse(const std::string& s, std::size_t i, E& out) {
  const auto names = EnumNames(E{});
  // A value printed as nothing (a state before any) is not one to name.
  for (std::size_t k = 0; k < names.size(); ++k)
    if (!names[k].empty() && names[k] == s) return out = static_cast<E>(k), std::string();
  std::string all;
  for (std::string_view name : names)
    if (!name.empty()) all += (all.empty() ? "" : ", ") + std::string(name);
  return Position(i) + " is not one of " + all + ": \"" + s + "\"";
}

template <typename P>
std::string Take(const std::vector<std::string>& args, std::size_t i, std::size_t required, P& out) {
  if constexpr (std::is_same_v<P, std::vector<float>>) {
    for (std::size_t k = i; k < args.size(); ++k) {
      float value = 0;
      if (std::string fault = Parse(args[k], k, value); !fault.empty()) return fault;
      out.push_back(value);
    }
    return {};
  } else {
    if (i < args.size()) return Parse(args[i], i, out);
    if (i < required) return "missing " + Position(i);
    return {};
  }
}

template <auto Member, Label Params>
std::string Invoke(Component& self, const std::vector<std::string>& args) {
  using M = MemberOf<decltype(Member)>;
  using T = typename M::Type;
  typename M::Params values{};
  std::string fault;
  std::apply(
      [&](auto&... value) {
        std::size_t i = 0;
        ((fault.empty() ? (fault = Take(args, i++, Required(Params.view()), value), 0) : 0), ...);
      },
      values);
  if (!fault.empty()) return fault;
  T& t = static_cast<T&>(self);
  std::apply(
      [&](auto&... value) {
        if constexpr (std::is_same_v<typename M::Result, Routine>)
          t.StartRoutine((t.*Member)(value...));
        else
          (void)(t.*Member)(value...);
      },
      values);
  return {};
}

template <auto>
struct Tag {};

}  // namespace operation

// One row: the member and the names of its parameters.
template <auto Member, Label Params = "">
struct Op {
  static constexpr auto kMember = Member;
  static constexpr OperationRow Row() {
    return {operation::MemberName<Member>(), Params.view(), &operation::Invoke<Member, Params>};
  }
};

// A class's table of operations, in the order listings show them.
template <typename... Ops>
struct Operations {
  template <auto Member>
  static constexpr bool kHas = (std::is_same_v<operation::Tag<Member>, operation::Tag<Ops::kMember>> || ...);
  static std::span<const OperationRow> Rows() {
    static constexpr std::array<OperationRow, sizeof...(Ops)> rows{Ops::Row()...};
    return rows;
  }
};

// The rows of component class T (none when it declares no Operations).
template <typename T>
std::span<const OperationRow> OperationsOf() {
  if constexpr (requires { typename T::Operations; })
    return T::Operations::Rows();
  else
    return {};
}

// Whether Member is a row of its class's table.
template <auto Member>
constexpr bool kDeclared = [] {
  using T = typename operation::MemberOf<decltype(Member)>::Type;
  if constexpr (requires { typename T::Operations; })
    return T::Operations::template kHas<Member>;
  else
    return false;
}();

}  // namespace engine
