// cattranslator: the app in a window, or headless on a virtual clock.
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app_runtime.h"
#include "app/app_settings.h"
#include "app/exit_status.h"
#include "app/audio/audio_startup.h"
#include "engine/host/clock.h"
#include "engine/host/headless_host.h"
#include "engine/host/scenario.h"
#include "engine/host/window/message_box.h"
#include "engine/host/window/window_host.h"
#include "engine/host/window/window_scenario.h"
#include "engine/platform/application.h"
#include "engine/base/log.h"
#include "engine/platform/settings.h"
#include "engine/storage/files.h"
#include "sdk/host/sdk_host.h"

namespace {

// The window's icon: the app icon from the assets.
std::string WindowIcon() { return engine::Application::AssetsDir() + "/icons/cattranslator-256.png"; }

struct CommandLine {
  bool headless = false;
  bool window = false;  // run the script in the window on the real clock
  std::string script;
  std::string dt = "1/300";
  std::uint64_t seed = 1;
  std::string data_dir;
  std::vector<std::string> sets;
  long quit_after_frames = 0;  // window: quit after this many frames (0: never)
  std::string screenshots;     // headless: the folder for relative screenshot names ("" : the working folder)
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
    return app::kExitCannotStart;
  }
  if (!shot_dir.empty() && !engine::CreateDirectories(shot_dir, &error)) {
    std::fprintf(stderr, "cattranslator: --screenshots: %s\n", error.c_str());
    return app::kExitCannotStart;
  }
  sdk::RegisterSdkScenarioCommands();
  auto scenario = engine::LoadScenario(script, &error);
  if (!scenario) {
    std::fprintf(stderr, "cattranslator: %s\n", error.c_str());
    return app::kExitCannotStart;
  }
  engine::StreamSink out(stdout);
  int status = 0;
  {
    engine::ScopedSink out_sink(out);
    app::AppRuntime runtime;
    if (!runtime.Init(Options(cl, &*scenario), &error)) {
      std::fprintf(stderr, "cattranslator: %s\n", error.c_str());
      return app::kExitCannotStart;
    }
    engine::HeadlessOptions host_options;
    host_options.screenshot_dir = shot_dir;
    engine::HeadlessHost host(runtime.world(), *step, runtime.mixer(), host_options);
    runtime.BuildScene();
    status = host.Run(*scenario);
    if (runtime.lost_writes()) status = app::kExitNotSaved;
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
    return app::kExitCannotStart;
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
    return app::kExitCannotStart;
  }
  if (!HasDisplay()) {
    std::fprintf(stderr, "cattranslator: --window needs a display\n");
    return app::kExitCannotStart;
  }
  engine::StreamSink out(stdout);
  int status = 0;
  {
    engine::ScopedSink out_sink(out);
    app::AppRuntime runtime;
    if (!runtime.Init(Options(cl, &*scenario), &error)) {
      std::fprintf(stderr, "cattranslator: %s\n", error.c_str());
      return app::kExitCannotStart;
    }
    engine::WindowOptions window_options;  // no saved geometry: every run alike
    window_options.icon_path = WindowIcon();
    engine::WindowHost window(window_options);
    if (!window.Open(&error)) {
      std::fprintf(stderr, "cattranslator: the window did not open (%s)\n", error.c_str());
      return app::kExitCannotStart;
    }
    engine::Application::SetOpenUrlEnabled(false);  // a script opens no browser
    // Sound is there from the start, as headless: the sound lines keep
    // the headless timeline.
    window.StartAudio(*runtime.mixer());
    runtime.BuildScene();
    status = engine::RunScenarioInWindow(window, runtime.world(), *scenario);
    if (runtime.lost_writes()) status = app::kExitNotSaved;
    runtime.world().Clear();  // the scene goes before the audio device
  }
  std::fflush(stdout);
  return status;
}

// A failure before the window's app could run: one line on standard error,
// an error line in the log file and, when there is a display, a message box
// (started from the desktop menu, nobody reads standard error).
int StartupFailure(const std::string& message, const std::string& log_path, bool display) {
  std::fprintf(stderr, "cattranslator: %s\n", message.c_str());
  {
    engine::FileSink file(log_path);
    file.Write(0, engine::Channel::Error, message);
  }
  if (display) engine::ShowErrorBox(std::string(CT_PRODUCT_NAME) + " cannot start", message);
  return app::kExitCannotStart;
}

// The app in its window.
int RunInWindow(const CommandLine& cl) {
  const std::string log_dir = engine::XdgDir(engine::XdgKind::State) + "/cattranslator";
  engine::CreateDirectories(log_dir);
  engine::StreamSink console(stderr, false);
  // Until the settings say otherwise, the log file is the default one.
  const auto log_path = [&log_dir] {
    const std::string setting = engine::Settings::Current().Get("log_file");
    return setting.empty() ? log_dir + "/cattranslator.log" : setting;
  };
  app::AppRuntime runtime;
  std::string error;
  app::AppOptions options = Options(cl, nullptr);
  options.defer_audio = true;
  engine::ScopedSink console_sink(console);
  if (!runtime.Init(options, &error)) return StartupFailure(error, log_path(), true);
  engine::FileSink file(log_path());
  engine::ScopedSink file_sink(file);

  engine::WindowOptions window_options;
  window_options.icon_path = WindowIcon();
  window_options.state_file = engine::DefaultWindowStateFile();
  if (const std::string cache = engine::XdgDir(engine::XdgKind::Cache); !cache.empty())
    window_options.picture_cache = cache + "/cattranslator/pictures";
  engine::WindowHost window(window_options);
  if (!window.Open(&error)) return StartupFailure("cannot show a window: " + error, log_path(), false);
  runtime.BuildScene();
  // Sound is not part of the first frame: it comes in after it.
  app::AudioStartup audio(runtime.DeferredAudio());
  long frames = 0;
  const long limit = cl.quit_after_frames;
  int status = window.Run(runtime.world(), {}, [&frames, limit, &audio] {
    if (limit > 0 && ++frames >= limit) return true;
    audio.Start();  // asked after each frame: the first has been presented
    return false;
  });
  if (runtime.lost_writes()) status = app::kExitNotSaved;
  audio.Finish();  // nothing waits on the audio device from here on
  runtime.world().Clear();
  return status;
}

int RunWindow(const CommandLine& cl) {
  if (!HasDisplay()) return RunTour(cl, "there is no display");
  return RunInWindow(cl);
}

}  // namespace

int main(int argc, char** argv) {
  // Past a file-size limit (ulimit -f) a write fails with EFBIG like one to
  // a full disk, and is reported; the default action would kill the app
  // without a word.
  std::signal(SIGXFSZ, SIG_IGN);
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
  cli.add_option("--screenshots", cl.screenshots,
                 "headless: folder for the scenario's relative screenshot names (default: the working folder)");
  {
    // Every setting with its default, after the options.
    engine::Settings declared;
    app::DeclareAppSettings(declared);
    std::string footer = "\nSettings (--set key=value, a settings file; see docs/settings.md):\n";
    for (const auto& d : declared.Declared()) {
      footer += "  " + d.key + " = " + (d.secret ? std::string("(secret)") : "\"" + d.default_value + "\"") + "\n      " +
                d.description + "\n";
    }
    footer += "\nExit status: 0 ended normally; 1 a scenario event failed; 2 could not start;\n"
              "3 a preference write failed (progress not saved). See docs/command-line.md.";
    cli.footer(footer);
  }
  cli.set_version_flag("--version", std::string(CT_PRODUCT_NAME) + " " + CT_VERSION);
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version end here too, with status 0.
    return cli.exit(e) == 0 ? app::kExitOk : app::kExitCannotStart;
  }
  if (cl.headless) {
    if (cl.script.empty()) {
      std::fprintf(stderr, "cattranslator: --headless needs --script FILE\n");
      return app::kExitCannotStart;
    }
    return RunHeadless(cl, cl.script, cl.screenshots);
  }
  if (cl.window) {
    if (cl.script.empty()) {
      std::fprintf(stderr, "cattranslator: --window needs --script FILE\n");
      return app::kExitCannotStart;
    }
    return RunScriptInWindow(cl);
  }
  if (!cl.script.empty()) return RunHeadless(cl, cl.script, cl.screenshots);
  return RunWindow(cl);
}
