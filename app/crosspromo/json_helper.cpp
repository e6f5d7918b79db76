/*
 * Converts the catalogue between JSON text and AppData. ParseItems checks the outer shape and
 * hands out the "Items" array, while FromJsonValue and ToJsonValue each map one entry. Parse and
 * shape failures leave as JsonError, so a caller needs one handler for them. A member without a
 * value is written as null and read back as no value, so it survives the round trip.
 */
#include "app/crosspromo/json_helper.h"

#include "engine/base/json_error.h"

namespace app {
namespace {

// Thrown by the parse callback and caught in ParseItems, so that the depth limit gets its own
// message apart from syntax errors.
struct TooDeep {};

}  // namespace

nlohmann::json JsonHelper::ParseItems(std::string_view json) {
  nlohmann::json document;
  try {
    // Nesting is bounded while parsing, so that no hostile document can
    // exhaust the stack later.
    document = nlohmann::json::parse(json.begin(), json.end(), [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
      if (depth > kMaxJsonDepth) throw TooDeep{};
      return true;
    });
  } catch (const TooDeep&) {
    throw JsonError("the catalogue is nested more than " + std::to_string(kMaxJsonDepth) + " levels deep");
  } catch (const nlohmann::json::parse_error& e) {
    throw JsonError("the catalogue is not JSON: " + engine::JsonSyntaxMessage(json, e.byte, e.what(), e.id));
  } catch (const nlohmann::json::exception& e) {
    // These exceptions carry no byte position, so 0 is passed. The handler must stay after the one
    // for parse_error, which derives from this class.
    throw JsonError("the catalogue is not JSON: " + engine::JsonSyntaxMessage(json, 0, e.what(), e.id));
  }
  if (!document.is_object()) throw JsonError("the catalogue is not a JSON object with an \"Items\" array");
  const auto items = document.find("Items");
  if (items == document.end() || !items->is_array())
    throw JsonError("the catalogue has no \"Items\" array");
  return std::move(*items);
}

nlohmann::ordered_json ToJsonValue(const AppData& app) {
  // The ordered type keeps the keys in the order of the put calls below.
  nlohmann::ordered_json out;
  auto put = [&out](const char* key, const std::optional<std::string>& member) {
    if (member)
      out[key] = *member;
    else
      out[key] = nullptr;
  };
  put("icon", app.icon);
  put("iconLocal", app.iconLocal);
  put("video", app.video);
  put("videoLocal", app.videoLocal);
  put("link", app.link);
  put("name", app.name);
  return out;
}

// The unnamed last parameter only selects the overload for the wanted type, and index serves the
// messages alone.
AppData FromJsonValue(const nlohmann::json& value, std::size_t index, std::type_identity<AppData>) {
  const std::string where = "the catalogue's entry " + std::to_string(index);
  if (!value.is_object()) throw JsonError(where + " is not an object");
  AppData app;
  auto get = [&](const char* key, std::optional<std::string>& member) {
    const auto it = value.find(key);
    // An absent or null key is accepted, but a value of another type, such as a number as the
    // name, throws instead of being skipped.
    if (it == value.end() || it->is_null()) return;
    if (!it->is_string()) throw JsonError(where + ": \"" + key + "\" is not a string");
    member = it->get<std::string>();
  };
  get("icon", app.icon);
  get("iconLocal", app.iconLocal);
  get("video", app.video);
  get("videoLocal", app.videoLocal);
  get("link", app.link);
  get("name", app.name);
  return app;
}

}  // namespace app
