#pragma once
// Carries an array through JSON inside a wrapper object whose one member,
// "Items", is the array: {"Items": [ ... ]}. Element types provide
//   nlohmann::ordered_json ToJsonValue(const T&);
//   T FromJsonValue(const nlohmann::json&, std::size_t index, std::type_identity<T>);  // throws JsonError
#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "app/crosspromo/app_data.h"

namespace app {

// A text that yields no wrapper: the message says where and why.
class JsonError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Documents nested deeper than this are refused while parsing.
inline constexpr int kMaxJsonDepth = 32;

class JsonHelper {
public:
  template <typename T>
  struct Wrapper {
    std::vector<T> Items;
  };

  // The wrapper's Items; throws JsonError when json is not JSON, not an
  // object, has no "Items" array, or holds an element of the wrong shape.
  template <typename T>
  static std::vector<T> FromJson(std::string_view json) {
    const nlohmann::json items = ParseItems(json);
    std::vector<T> out;
    out.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) out.push_back(FromJsonValue(items[i], i, std::type_identity<T>{}));
    return out;
  }

  // The wrapper of array as text; prettyPrint: indented by four spaces, one
  // member a line. Members in field order.
  template <typename T>
  static std::string ToJson(const std::vector<T>& array, bool prettyPrint) {
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    for (const T& item : array) items.push_back(ToJsonValue(item));
    nlohmann::ordered_json wrapper;
    wrapper["Items"] = std::move(items);
    return prettyPrint ? wrapper.dump(4, ' ', false, nlohmann::json::error_handler_t::replace)
                       : wrapper.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }

private:
  // The "Items" array of the wrapper in json.
  static nlohmann::json ParseItems(std::string_view json);
};

nlohmann::ordered_json ToJsonValue(const AppData& app);
AppData FromJsonValue(const nlohmann::json& value, std::size_t index, std::type_identity<AppData>);

}  // namespace app
