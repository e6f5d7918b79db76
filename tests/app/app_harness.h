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

namespace testing_app {

struct HarnessOptions {
  std::vector<std::pair<std::string, std::string>> settings;
  std::string data_dir;  // empty: a fresh temporary folder
  std::int64_t fps = 300;
  std::uint64_t seed = 1;
  std::string config_file;  // empty: the shipped configuration record
};

class AppHarness {
public:
  explicit AppHarness(HarnessOptions options = {}) {
    app::AppOptions o;
    o.headless = true;
    o.data_dir = options.data_dir;
    o.scenario_settings = options.settings;
    o.seed = options.seed;
    o.load_user_settings = false;
    o.config_file = options.config_file;
    std::string error;
    ok_ = runtime_.Init(o, &error);
    EXPECT_TRUE(ok_) << error;
    if (!ok_) return;
    host_ = std::make_unique<engine::HeadlessHost>(runtime_.world(), engine::FrameStep{1, options.fps}, runtime_.mixer());
    runtime_.BuildScene();
  }

  bool ok() const { return ok_; }
  engine::World& world() { return runtime_.world(); }
  engine::LogCapture& log() { return log_; }
  engine::HeadlessHost& host() { return *host_; }
  double now() const { return static_cast<double>(host_->now_ns()) / 1e9; }

  // Runs every frame up to and including `seconds` of virtual time.
  void RunUntil(double seconds) { host_->RunUntil(static_cast<std::int64_t>(seconds * 1e9 + 0.5)); }
  // Runs to `seconds`, then delivers the scenario line (e.g. "back",
  // "call BellwickManager.ExitApp", "tap @Crosspromotion.banner") in the
  // input step of the first frame at or after it.
  void At(double seconds, const std::string& action) {
    std::string error;
    auto scenario = engine::ParseScenario("at " + std::to_string(seconds) + " " + action, "test", &error);
    ASSERT_TRUE(scenario) << error;
    host_->Run(*scenario);
  }
  engine::GameObject* Find(const std::string& target) {
    std::string error;
    engine::GameObject* o = engine::ResolveTarget(world(), target, &error);
    EXPECT_NE(o, nullptr) << error;
    return o;
  }
  // Trace lines (texts) from `since` seconds on.
  std::vector<std::string> Traces(std::string_view prefix = {}, double since = 0) const {
    std::vector<std::string> out;
    for (const auto& l : log_.lines())
      if (l.channel == engine::Channel::Trace && l.time_ns >= since * 1e9 - 1 &&
          std::string_view(l.text).starts_with(prefix))
        out.push_back(l.text);
    return out;
  }
  // Times (seconds) of trace lines that equal text.
  std::vector<double> TimesOf(engine::Channel channel, std::string_view text) const {
    std::vector<double> out;
    for (const auto& l : log_.lines())
      if (l.channel == channel && l.text == text) out.push_back(static_cast<double>(l.time_ns) / 1e9);
    return out;
  }

private:
  engine::LogCapture log_;
  app::AppRuntime runtime_;
  std::unique_ptr<engine::HeadlessHost> host_;
  bool ok_ = false;
};

}  // namespace testing_app
