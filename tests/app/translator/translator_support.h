#pragma once
// Shared helpers for the translator's app tests.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/app_harness.h"
#include "app/translator/app_manager.h"
#include "engine/base/log.h"
#include "engine/ui/widgets.h"

namespace translator_test {

// One frame at the harness's default 300 frames per second.
inline constexpr double kFrame = 1.0 / 300;

inline app::APPManager& Translator() { return *app::APPManager::instance; }

// The device is English unless a test says otherwise, so the machine's
// locale never decides a result.
inline testing_app::HarnessOptions Options(std::vector<std::pair<std::string, std::string>> settings = {}) {
  testing_app::HarnessOptions o;
  o.after_splash = true;
  bool has_system_language = false;
  for (const auto& [key, value] : settings) has_system_language |= key == "system_language";
  if (!has_system_language) settings.emplace_back("system_language", "English");
  // No ad ever fills unless a test says so: the translator's own paths.
  bool has_fill = false;
  for (const auto& [key, value] : settings) has_fill |= key == "ads_fill";
  if (!has_fill) settings.emplace_back("ads_fill", "false");
  o.settings = std::move(settings);
  return o;
}

// Times (seconds) of the log lines of a channel that start with prefix.
inline std::vector<double> Times(testing_app::AppHarness& app, engine::Channel channel, std::string_view prefix) {
  std::vector<double> out;
  for (const auto& line : app.log().Find(channel, prefix)) out.push_back(app.Seconds(line));
  return out;
}
inline std::vector<double> TraceTimes(testing_app::AppHarness& app, std::string_view prefix) {
  return Times(app, engine::Channel::Trace, prefix);
}

// Holds the record button from `at` for `seconds` (through the scene's
// pointer trigger, as a finger would).
inline void Hold(testing_app::AppHarness& app, double at, double seconds) {
  app.At(at, "press @APPManager.recbutton");
  app.At(at + seconds, "release @APPManager.recbutton");
}

// The record button takes presses: its button is interactable and its
// trigger enabled. Blocked: both off.
inline bool Usable() {
  engine::SceneObject* rec = Translator().recbutton.Get();
  auto* button = rec->GetComponent<engine::Button>();
  auto* trigger = rec->GetComponent<engine::EventTrigger>();
  return button->interactable() && trigger->enabled();
}
inline bool Blocked() {
  engine::SceneObject* rec = Translator().recbutton.Get();
  return !rec->GetComponent<engine::Button>()->interactable() && !rec->GetComponent<engine::EventTrigger>()->enabled();
}

inline std::string AnswerText() {
  return Translator().answer->GetComponentInChildren<engine::Text>(true)->text();
}

// The index of the latest "index: N" line, or -1.
inline int LastIndex(testing_app::AppHarness& app) {
  const auto lines = app.log().Find(engine::Channel::Info, "index: ");
  return lines.empty() ? -1 : std::stoi(lines.back().text.substr(7));
}

}  // namespace translator_test
