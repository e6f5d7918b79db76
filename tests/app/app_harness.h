#pragma once
// The whole app in-process on the virtual clock, for scenario-like tests.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/app_runtime.h"
#include "engine/core/world.h"
#include "engine/host/clock.h"
#include "engine/host/headless_host.h"
#include "engine/base/log.h"
#include "support/sandbox.h"

namespace testing_app {

struct HarnessOptions {
  std::vector<std::pair<std::string, std::string>> settings;
  std::string data_dir;  // empty: a fresh temporary folder
  std::int64_t fps = 300;
  std::uint64_t seed = 1;
  std::string config_file;  // empty: the shipped configuration record (its counters at the closed port)
  // Starts the test's clock when the splash has gone (at 10 s), as a user
  // can only touch the app then: every time the test gives or reads counts
  // from that moment (what came before has negative times).
  bool after_splash = false;
  // The shipped server addresses instead of the test's closed port (see
  // KeepToTheTest), with the network down so that none is reached.
  bool shipped_addresses = false;
};

// Keeps an app of the test to the test (support/sandbox.h): every server
// the app reaches by default, at the process's closed loopback port, and
// the configuration record with its counters there unless the test names
// its own. The test's own settings come later and win.
inline void KeepToTheTest(app::AppOptions& o) {
  const testing_support::Sandbox& sandbox = testing_support::TheSandbox();
  EXPECT_EQ(sandbox.why_not, "");
  o.scenario_settings.insert(o.scenario_settings.begin(), sandbox.settings.begin(), sandbox.settings.end());
  if (o.config_file.empty()) o.config_file = sandbox.config_file;
}

inline constexpr double kSplashSeconds = 10;

inline HarnessOptions AfterSplash() {
  HarnessOptions options;
  options.after_splash = true;
  return options;
}

class AppHarness {
public:
  explicit AppHarness(HarnessOptions options = {}) {
    app::AppOptions o;
    o.headless = true;
    o.data_dir = options.data_dir;
    o.config_file = options.config_file;
    if (options.shipped_addresses)
      o.scenario_settings.emplace_back("network", "none");
    else
      KeepToTheTest(o);
    for (const auto& setting : options.settings) o.scenario_settings.push_back(setting);
    // The app's own paths: unless a test sets them, no test ad ever comes
    // (requests stay unanswered: nothing covers the screen, no load error
    // is logged).
    bool ads_set = false;
    for (const auto& [key, value] : options.settings) ads_set |= key == "ads_fill" || key == "ads_latency";
    if (!ads_set) {
      o.scenario_settings.emplace_back("ads_fill", "false");
      o.scenario_settings.emplace_back("ads_latency", "3600");
    }
    o.seed = options.seed;
    o.load_user_settings = false;
    std::string error;
    ok_ = runtime_.Init(o, &error);
    EXPECT_TRUE(ok_) << error;
    if (!ok_) return;
    host_ = std::make_unique<engine::HeadlessHost>(runtime_.world(), engine::FrameStep{1, options.fps}, runtime_.mixer());
    runtime_.BuildScene();
    if (options.after_splash) {
      RunUntil(kSplashSeconds);
      start_ = kSplashSeconds;
    }
  }

  bool ok() const { return ok_; }
  engine::World& world() { return runtime_.world(); }
  engine::LogCapture& log() { return log_; }
  engine::HeadlessHost& host() { return *host_; }
  double now() const { return static_cast<double>(host_->now_ns()) / 1e9 - start_; }
  // The time of a log line on the test's clock.
  double Seconds(const engine::LogCapture::Line& line) const { return static_cast<double>(line.time_ns) / 1e9 - start_; }

  // Runs every frame up to and including `seconds` of virtual time.
  void RunUntil(double seconds) { host_->RunUntil(static_cast<std::int64_t>((seconds + start_) * 1e9 + 0.5)); }
  // Runs to `seconds`, then delivers the scenario line (e.g. "back",
  // "call BellwickManager.ExitApp", "tap @Crosspromotion.banner") in the
  // input step of the first frame at or after it.
  void At(double seconds, const std::string& action) {
    std::string error;
    auto scenario = engine::ParseScenario("at " + std::to_string(seconds + start_) + " " + action, "test", &error);
    ASSERT_TRUE(scenario) << error;
    host_->Run(*scenario);
  }
  engine::SceneObject* Find(const std::string& target) {
    std::string error;
    engine::SceneObject* o = engine::ResolveTarget(world(), target, &error);
    EXPECT_NE(o, nullptr) << error;
    return o;
  }
  // Trace lines (texts) from `since` seconds on (by default all of them).
  std::vector<std::string> Traces(std::string_view prefix = {}, double since = -kSplashSeconds) const {
    std::vector<std::string> out;
    for (const auto& l : log_.lines())
      if (l.channel == engine::Channel::Trace && l.time_ns >= (since + start_) * 1e9 - 1 &&
          std::string_view(l.text).starts_with(prefix))
        out.push_back(l.text);
    return out;
  }
  // Times (seconds) of trace lines that equal text.
  std::vector<double> TimesOf(engine::Channel channel, std::string_view text) const {
    std::vector<double> out;
    for (const auto& l : log_.lines())
      if (l.channel == channel && l.text == text) out.push_back(Seconds(l));
    return out;
  }

  // When the coordinator had the ads coordinator show an interstitial
  // (seconds on the test's clock), whichever way it went: with one loaded
  // its overlay is shown, with none the log says "Interstitial is not ready
  // yet" and the house interstitial stands in.
  std::vector<double> InterstitialShows() const {
    std::vector<double> out;
    for (const auto& l : log_.lines())
      if ((l.channel == engine::Channel::Trace && l.text == "show AdmobManager.ADLOAD") ||
          (l.channel == engine::Channel::Info && l.text == "Interstitial is not ready yet"))
        out.push_back(Seconds(l));
    return out;
  }

private:
  engine::LogCapture log_;
  app::AppRuntime runtime_;
  std::unique_ptr<engine::HeadlessHost> host_;
  bool ok_ = false;
  double start_ = 0;  // seconds of virtual time before the test's clock starts
};

}  // namespace testing_app
