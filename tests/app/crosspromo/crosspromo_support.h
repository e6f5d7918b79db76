#pragma once
// Shared by the cross-promotion tests: the app against the maker server,
// and reading back what the more-apps panel built.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_harness.h"
#include "app/crosspromo/cross_promo_populate.h"
#include "app/crosspromo/crosspromotion.h"
#include "engine/ui/widgets.h"

namespace crosspromo_test {

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void Spit(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The first label of the object, then of its descendants in order.
inline const engine::Text* FirstLabel(const engine::SceneObject& object) {
  if (auto* text = object.GetComponent<engine::Text>()) return text;
  for (const auto& child : object.children())
    if (const engine::Text* text = FirstLabel(*child)) return text;
  return nullptr;
}

// The names the buttons of a list show, in order.
inline std::vector<std::string> ButtonNames(const engine::SceneObject* list) {
  std::vector<std::string> out;
  if (!list) return out;
  for (const auto& child : list->children()) {
    const engine::Text* label = FirstLabel(*child);
    out.push_back(label ? label->text() : "?");
  }
  return out;
}

// Shows the object and every object above it (as opening its screen and
// panel would), so that its buttons take clicks.
inline void ShowWithAncestors(engine::SceneObject* object) {
  for (; object; object = object->parent()) object->SetActive(true);
}

inline app::Crosspromotion& Promo() { return *app::Crosspromotion::instance; }
inline app::CrossPromoPopulate& Builder() { return *app::CrossPromoPopulate::instance; }

// The run's lines, for the failure message of a test.
inline std::string LogText(testing_app::AppHarness& app) {
  std::string out;
  for (const auto& line : app.log().lines())
    out += engine::FormatLine(line.time_ns, line.channel, line.text) + "\n";
  return out;
}

inline int CountInfo(const testing_app::AppHarness& app, engine::Channel channel, const std::string& text) {
  return static_cast<int>(app.TimesOf(channel, text).size());
}

}  // namespace crosspromo_test
