// cattranslator: the app in a window, or headless on a virtual clock.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app_runtime.h"
#include "app/audio/audio_startup.h"
#include "engine/host/clock.h"
#include "engine/host/headless_host.h"
#include "engine/host/scenario.h"
#include "engine/host/window/window_host.h"
#include "engine/host/window/window_scenario.h"
#include "engine/platform/application.h"
#include "engine/base/log.h"
#include "engine/platform/settings.h"
#include "engine/storage/files.h"
#include "sdk/host/sdk_host.h"

namespace {

struct CommandLine {
  bool headless = false;
  bool window = false;  // run the script in the window on the real clock
  std::string script;
  std::string dt = "1/300";
  std::uint64_t seed = 1;
  std::string data_dir;
  std::vector<std::string> sets;
  long quit_after_frames = 0;  // window: quit after this many frames (0: never)
};

bool HasDisplay() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

app::AppOptions Options(const CommandLine& cl, const engine::Scenario* scenario) {
  app::AppOptions options;
  // A scripted run, in a window or not, is alike every time unless told
  // otherwise: a fresh data folder, a local network, a fixed start on the
  // wall clock and a fixed latency for web requests.
  options.headless = scenario != nullptr;
  options.data_dir = cl.data_dir;
  if (scenario) options.scenario_settings = scenario->settings;
  options.set_arguments = cl.sets;
  options.seed = cl.seed;
  return options;
}

int RunHeadless(const CommandLine& cl, const std::string& script, const std::string& shot_dir = {}) {
  std::string error;
  auto step = engine::ParseFrameStep(cl.dt, &error);
  if (!step) {
    std::fprintf(stderr, "cattranslator: --dt: %s\n", error.c_str());
    return 2;
  }
  sdk::RegisterSdkScenarioCommands();
  auto scenario = engine::LoadScenario(script, &error);
  if (!scenario) {
    std::fprintf(stderr, "cattranslator: %s\n", error.c_str());
    return 2;
  }
  engine::StreamSink out(stdout);
  int status = 0;
  {
    engine::ScopedSink out_sink(out);
    app::AppRuntime runtime;
    if (!runtime.Init(Options(cl, &*scenario), &error)) {
      std::fprintf(stderr, "cattranslator: %s\n", error.c_str());
      return 2;
    }
    engine::HeadlessOptions host_options;
    host_options.screenshot_dir = shot_dir;
    engine::HeadlessHost host(runtime.world(), *step, runtime.mixer(), host_options);
    runtime.BuildScene();
    status = host.Run(*scenario);
  }
  std::fflush(stdout);
  return status;
}

// With no display there is still something to see: the tour, drawn
// headless into screenshots.
int RunTour(const CommandLine& cl, const std::string& why) {
  const std::string dir = engine::XdgDir(engine::XdgKind::State) + "/cattranslator/tour";
  std::string error;
  if (!engine::CreateDirectories(dir, &error)) {
    std::fprintf(stderr, "cattranslator: %s\n", error.c_str());
    return 2;
  }
  std::printf("cattranslator: %s; running the demo tour headless.\n", why.c_str());
  std::printf("cattranslator: screenshots go to %s\n", dir.c_str());
  std::fflush(stdout);
  const int status = RunHeadless(cl, engine::Application::AssetsDir() + "/scenarios/tour.scn", dir);
  std::printf("cattranslator: the tour is done; see the screenshots in %s\n", dir.c_str());
  return status;
}

// A scenario in the window: the same trace as headless, on standard output.
int RunScriptInWindow(const CommandLine& cl) {
  std::string error;
  sdk::RegisterSdkScenarioCommands();
  auto scenario = engine::LoadScenario(cl.script, &error);
  if (!scenario) {
    std::fprintf(stderr, "cattranslator: %s\n", error.c_str());
    return 2;
  }
  if (!HasDisplay()) {
    std::fprintf(stderr, "cattranslator: --window needs a display\n");
    return 2;
  }
  engine::StreamSink out(stdout);
  int status = 0;
  {
    engine::ScopedSink out_sink(out);
    app::AppRuntime runtime;
    if (!runtime.Init(Options(cl, &*scenario), &error)) {
      std::fprintf(stderr, "cattranslator: %s\n", error.c_str());
      return 2;
    }
    engine::WindowOptions window_options;  // no saved geometry: every run alike
    window_options.icon_path = engine::Application::AssetsDir() + "/icons/cattranslator-256.png";
    engine::WindowHost window(window_options);
    if (!window.Open(&error)) {
      std::fprintf(stderr, "cattranslator: the window did not open (%s)\n", error.c_str());
      return 2;
    }
    engine::Application::SetOpenUrlEnabled(false);  // a script opens no browser
    // Sound is there from the start, as headless: the sound lines keep
    // the headless timeline.
    window.StartAudio(*runtime.mixer());
    runtime.BuildScene();
    status = engine::RunScenarioInWindow(window, runtime.world(), *scenario);
    runtime.world().Clear();  // the scene goes before the audio device
  }
  std::fflush(stdout);
  return status;
}

// The app in its window. When the window does not open, *why_not says why
// and nothing of the app is left running.
int RunInWindow(const CommandLine& cl, std::string* why_not) {
  const std::string log_dir = engine::XdgDir(engine::XdgKind::State) + "/cattranslator";
  engine::CreateDirectories(log_dir);
  engine::StreamSink console(stderr, false);
  engine::ScopedSink console_sink(console);
  app::AppRuntime runtime;
  std::string error;
  app::AppOptions options = Options(cl, nullptr);
  options.defer_audio = true;
  if (!runtime.Init(options, &error)) {
    std::fprintf(stderr, "cattranslator: %s\n", error.c_str());
    return 2;
  }
  const std::string log_path = engine::Settings::Current().Get("log_file");
  engine::FileSink file(log_path.empty() ? log_dir + "/cattranslator.log" : log_path);
  engine::ScopedSink file_sink(file);

  engine::WindowOptions window_options;
  window_options.icon_path = engine::Application::AssetsDir() + "/icons/cattranslator-256.png";
  window_options.state_file = engine::DefaultWindowStateFile();
  if (const std::string cache = engine::XdgDir(engine::XdgKind::Cache); !cache.empty())
    window_options.picture_cache = cache + "/cattranslator/pictures";
  engine::WindowHost window(window_options);
  if (!window.Open(why_not)) return 2;
  runtime.BuildScene();
  // Sound is not part of the first frame: it comes in after it.
  app::AudioStartup audio(runtime);
  long frames = 0;
  const long limit = cl.quit_after_frames;
  const int status = window.Run(runtime.world(), {}, [&frames, limit, &audio] {
    if (limit > 0 && ++frames >= limit) return true;
    audio.Start();  // asked after each frame: the first has been presented
    return false;
  });
  audio.Finish();  // nothing waits on the audio device from here on
  runtime.world().Clear();
  return status;
}

int RunWindow(const CommandLine& cl) {
  if (!HasDisplay()) return RunTour(cl, "there is no display");
  std::string why_not;
  const int status = RunInWindow(cl, &why_not);
  if (!why_not.empty()) return RunTour(cl, "the window did not open (" + why_not + ")");
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Cat Translator: hold the record button, let go, and hear what your cat says.", "cattranslator"};
  CommandLine cl;
  cli.add_flag("--headless", cl.headless, "run without a window on a virtual clock (needs --script)");
  cli.add_option("--script", cl.script, "scenario file of timed input for a headless run")->check(CLI::ExistingFile);
  cli.add_flag("--window", cl.window, "run --script in the window on the real clock (needs a display)");
  cli.add_option("--dt", cl.dt, "headless frame step in seconds, e.g. 1/300 or 0.004")->capture_default_str();
  cli.add_option("--seed", cl.seed, "seed of the random generator")->capture_default_str();
  cli.add_option("--data-dir", cl.data_dir, "folder for the preference store and caches");
  cli.add_option("--set", cl.sets, "a setting, key=value (repeatable)");
  cli.add_option("--quit-after-frames", cl.quit_after_frames,
                 "in a window: quit after this many frames (the first is always drawn; for measurements)");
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
  if (cl.window) {
    if (cl.script.empty()) {
      std::fprintf(stderr, "cattranslator: --window needs --script FILE\n");
      return 2;
    }
    return RunScriptInWindow(cl);
  }
  if (!cl.script.empty()) return RunHeadless(cl, cl.script);
  return RunWindow(cl);
}
