#pragma once
// Shared helpers of the advertising tests: the whole app on the virtual
// clock with the scripted test network.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/ads/admob_manager.h"
#include "app/app_harness.h"
#include "app/shell/bellwick_manager.h"
#include "engine/base/log.h"

namespace ads_test {

inline constexpr double kFrame = 1.0 / 300;

using Settings = std::vector<std::pair<std::string, std::string>>;

// An English device on the scripted network, filling unless the settings
// say otherwise; the other settings as given.
inline testing_app::HarnessOptions Options(Settings settings = {}, std::string data_dir = {}) {
  testing_app::HarnessOptions o;
  settings.emplace_back("system_language", "English");
  bool fill_set = false;
  for (const auto& [key, value] : settings) fill_set |= key == "ads_fill";
  if (!fill_set) settings.emplace_back("ads_fill", "true");
  o.settings = std::move(settings);
  o.data_dir = std::move(data_dir);
  return o;
}

// No splash: the loading screen, which covers the app and takes its taps,
// goes at once, and no launch ad shows. Call before the first frame.
inline void NoSplash() { app::BellwickManager::Instance->SPLASH_BUILD = false; }

inline app::AdmobManager& Ads() { return *app::AdmobManager::Instance; }
inline app::BellwickManager& Manager() { return *app::BellwickManager::Instance; }

// Times (seconds) of log lines of a channel that start with prefix.
inline std::vector<double> Times(testing_app::AppHarness& app, engine::Channel channel, std::string_view prefix) {
  std::vector<double> out;
  for (const auto& line : app.log().Find(channel, prefix)) out.push_back(static_cast<double>(line.time_ns) / 1e9);
  return out;
}
inline std::vector<double> TraceTimes(testing_app::AppHarness& app, std::string_view prefix) {
  return Times(app, engine::Channel::Trace, prefix);
}

// Every line of the app's own log (not the trace), as "channel text".
inline std::vector<std::string> AppLines(testing_app::AppHarness& app) {
  std::vector<std::string> out;
  for (const auto& l : app.log().lines())
    if (l.channel != engine::Channel::Trace) out.push_back(std::string(engine::ChannelName(l.channel)) + " " + l.text);
  return out;
}

}  // namespace ads_test
