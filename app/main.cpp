// cattranslator: the app in a window, or headless on a virtual clock.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app_runtime.h"
#include "engine/host/clock.h"
#include "engine/host/headless_host.h"
#include "engine/host/scenario.h"
#include "engine/platform/application.h"
#include "engine/platform/log.h"

namespace {

struct CommandLine {
  bool headless = false;
  std::string script;
  std::string dt = "1/300";
  std::uint64_t seed = 1;
  std::string data_dir;
  std::vector<std::string> sets;
};

int RunHeadless(const CommandLine& cl, const std::string& script) {
  std::string error;
  auto step = engine::ParseFrameStep(cl.dt, &error);
  if (!step) {
    std::fprintf(stderr, "cattranslator: --dt: %s\n", error.c_str());
    return 2;
  }
  auto scenario = engine::LoadScenario(script, &error);
  if (!scenario) {
    std::fprintf(stderr, "cattranslator: %s\n", error.c_str());
    return 2;
  }
  engine::StreamSink out(stdout);
  engine::Log::AddSink(&out);
  int status = 0;
  {
    app::AppRuntime runtime;
    app::AppOptions options;
    options.headless = true;
    options.data_dir = cl.data_dir;
    options.scenario_settings = scenario->settings;
    options.set_arguments = cl.sets;
    options.seed = cl.seed;
    if (!runtime.Init(options, &error)) {
      engine::Log::RemoveSink(&out);
      std::fprintf(stderr, "cattranslator: %s\n", error.c_str());
      return 2;
    }
    engine::HeadlessHost host(runtime.world(), *step, runtime.mixer());
    runtime.BuildScene();
    status = host.Run(*scenario);
  }
  engine::Log::RemoveSink(&out);
  std::fflush(stdout);
  return status;
}

int RunWindow(const CommandLine& cl) {
  // The window host is not part of this build yet: show what the app does
  // with the headless tour instead.
  std::printf("cattranslator: no window host in this build; running the headless tour\n");
  return RunHeadless(cl, engine::Application::AssetsDir() + "/scenarios/tour.scn");
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Cat Translator: hold the record button, let go, and hear what your cat says.", "cattranslator"};
  CommandLine cl;
  cli.add_flag("--headless", cl.headless, "run without a window on a virtual clock (needs --script)");
  cli.add_option("--script", cl.script, "scenario file of timed input for a headless run")->check(CLI::ExistingFile);
  cli.add_option("--dt", cl.dt, "headless frame step in seconds, e.g. 1/300 or 0.004")->capture_default_str();
  cli.add_option("--seed", cl.seed, "seed of the random generator")->capture_default_str();
  cli.add_option("--data-dir", cl.data_dir, "folder for the preference store and caches");
  cli.add_option("--set", cl.sets, "a setting, key=value (repeatable)");
  cli.set_version_flag("--version", std::string(CT_PRODUCT_NAME) + " " + CT_VERSION);
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return cli.exit(e);
  }
  if (cl.headless) {
    if (cl.script.empty()) {
      std::fprintf(stderr, "cattranslator: --headless needs --script FILE\n");
      return 2;
    }
    return RunHeadless(cl, cl.script);
  }
  if (!cl.script.empty()) return RunHeadless(cl, cl.script);
  return RunWindow(cl);
}
