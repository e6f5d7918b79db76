// cattranslator: the app in a window, or headless on a virtual clock.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app_runtime.h"
#include "app/app_settings.h"
#include "engine/platform/setting_group.h"
#include "app/exit_status.h"
#include "app/audio/audio_startup.h"
#include "engine/host/clock.h"
#include "engine/host/headless_host.h"
#include "engine/host/scenario.h"
#include "engine/host/session_recorder.h"
#include "engine/host/window/message_box.h"
#include "engine/host/window/window_host.h"
#include "engine/host/window/window_scenario.h"
#include "engine/platform/application.h"
#include "engine/platform/optional_libraries.h"
#include "engine/platform/running_copy.h"
#include "engine/base/log.h"
#include "engine/base/memory.h"
#include "engine/core/main_thread.h"
#include "engine/platform/settings.h"
#include "engine/core/background_work.h"
#include "engine/ui/picture_decode.h"
#include "engine/storage/files.h"
#include "sdk/host/sdk_host.h"

namespace {

// The window's icon: the app icon from the assets.
std::string WindowIcon() { return engine::Application::AssetsDir() + "/icons/cattranslator-48.png"; }

struct CommandLine {
  bool headless = false;
  bool window = false;  // run the script in the window on the real clock
  std::string script;
  std::string dt = "1/300";
  std::uint64_t seed = 1;
  std::string data_dir;
  std::string config;  // the configuration record; empty: the shipped one
  std::vector<std::string> sets;
  long quit_after_frames = 0;  // window: quit after this many frames (0: never)
  std::string screenshots;     // headless: the folder for relative screenshot names ("" : the working folder)
  bool seed_given = false;
  bool record = false;      // window: record the session
  std::string record_file;  // empty: a dated file in the state folder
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
  options.config_file = cl.config;
  if (scenario) {
    options.scenario_settings = scenario->settings;
    options.replay = scenario->replay;
    options.data_files = scenario->data_files;
    // A replay runs in a folder at the recorded data folder's path when
    // there is none there (its path shows in lines and in what the app
    // writes), made for the run and removed after it; else in a fresh one.
    std::error_code ec;
    const std::filesystem::path folder(scenario->data_folder);
    if (cl.data_dir.empty() && !folder.empty() && !std::filesystem::exists(std::filesystem::symlink_status(folder, ec)) &&
        std::filesystem::is_directory(folder.parent_path(), ec)) {
      options.data_dir = folder.string();
      options.scratch_data_dir = true;
    }
  }
  options.set_arguments = cl.sets;
  options.seed = scenario && scenario->seed && !cl.seed_given ? *scenario->seed : cl.seed;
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
// headless into screenshots. The command line is checked first: a tour is
// announced only when it can run.
int RunTour(const CommandLine& cl, const std::string& why) {
  const std::string script = engine::Application::AssetsDir() + "/scenarios/tour.scn";
  std::string error;
  sdk::RegisterSdkScenarioCommands();
  auto scenario = engine::LoadScenario(script, &error);
  if (!scenario || !engine::ParseFrameStep(cl.dt, &error) ||
      !app::LoadAppSettings(Options(cl, &*scenario), nullptr, &error)) {
    std::fprintf(stderr, "cattranslator: %s\n", error.c_str());
    return app::kExitCannotStart;
  }
  const std::string dir = engine::XdgDir(engine::XdgKind::State) + "/cattranslator/tour";
  if (!engine::CreateDirectories(dir, &error)) {
    std::fprintf(stderr, "cattranslator: %s\n", error.c_str());
    return app::kExitCannotStart;
  }
  std::printf("cattranslator: %s; running the demo tour headless.\n", why.c_str());
  std::printf("cattranslator: screenshots go to %s\n", dir.c_str());
  std::fflush(stdout);
  const int status = RunHeadless(cl, script, dir);
  if (status == app::kExitCannotStart) return status;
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

// The log file, its folder made first (a log_file setting may name one
// that does not exist yet); one that still cannot be written is said on
// standard error, the one place left to say it.
class LogFile {
public:
  explicit LogFile(const std::string& path) : sink_(WithFolder(path)) {
    if (!sink_.IsOpen())
      std::fprintf(stderr, "cattranslator: cannot write the log file %s: %s\n", path.c_str(), sink_.error().c_str());
  }
  engine::FileSink& sink() { return sink_; }

private:
  static const std::string& WithFolder(const std::string& path) {
    if (const std::size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0)
      engine::CreateDirectories(path.substr(0, slash));
    return path;
  }
  engine::FileSink sink_;
};

// A failure before the window's app could run: one line on standard error,
// an error line in the log file and, when there is a display, a message box
// (started from the desktop menu, nobody reads standard error).
int StartupFailure(const std::string& message, const std::string& log_path, bool display) {
  std::fprintf(stderr, "cattranslator: %s\n", message.c_str());
  {
    LogFile file(log_path);
    file.sink().Write(0, engine::Channel::Error, message);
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
    const std::string setting = engine::SettingGroup<app::DeviceSettings>::Read(engine::Settings::Current()).log_file;
    return setting.empty() ? log_dir + "/cattranslator.log" : setting;
  };
  // The network, sound and picture libraries are opened after the first
  // frame is presented; web requests sent before then wait for it.
  engine::HoldUntilFirstFrame();
  // Declared before the runtime: the recording hears the app's teardown.
  std::unique_ptr<engine::SessionRecorder> recorder;
  app::AppRuntime runtime;
  std::string error;
  app::AppOptions options = Options(cl, nullptr);
  options.defer_audio = true;
  engine::ScopedSink console_sink(console);
  if (!runtime.Init(options, &error)) {
    if (!runtime.data_folder_in_use()) return StartupFailure(error, log_path(), true);
    // Another copy holds the folder: its window comes to the front and
    // this one ends without a word (the log file is the other's).
    const std::string door = engine::RunningCopySocketPath(runtime.data_dir());
    if (engine::AskRunningCopyToShow(door, std::chrono::seconds(5))) return app::kExitOk;
    std::fprintf(stderr, "cattranslator: %s\n", error.c_str());
    engine::ShowMessageBox(engine::BoxKind::Information, app::kAlreadyOpen, app::kAlreadyOpenAdvice);
    return app::kExitCannotStart;
  }
  LogFile file(log_path());
  engine::ScopedSink file_sink(file.sink());
  if (const std::string& ignored = runtime.ignored_settings(); !ignored.empty()) {
    // Said once on each channel: standard error had it from Init.
    file.sink().Write(0, engine::Channel::Warning, ignored);
    engine::ShowMessageBox(engine::BoxKind::Warning, std::string(CT_PRODUCT_NAME) + ": settings ignored", ignored);
  }
  if (cl.record) {
    const std::string path = cl.record_file.empty() ? engine::DefaultRecordingPath() : cl.record_file;
    recorder = engine::SessionRecorder::Open(path, &error);
    if (!recorder || !recorder->Start(options.seed, runtime.data_dir(), &error))
      return StartupFailure("cannot record the session: " + error, log_path(), true);
    engine::Log::Info("recording the session to " + path);
    // A picture decoded on a worker lands in whatever frame it finishes in,
    // which a replay cannot know: while recording, a decode ends in the
    // frame that polls it, as on the virtual clock (still within its limit).
    engine::PictureDecode::WaitInFrame(true);
    // So is work kept out of the frames otherwise (engine/core/background_work.h).
    engine::BackgroundWork::SetExactFrames(true);
  }

  engine::WindowOptions window_options;
  window_options.icon_path = WindowIcon();
  window_options.state_file = engine::DefaultWindowStateFile();
  if (const std::string cache = engine::XdgDir(engine::XdgKind::Cache); !cache.empty())
    window_options.picture_cache = cache + "/cattranslator/pictures";
  engine::WindowHost window(window_options);
  if (!window.Open(&error)) return StartupFailure("cannot show a window: " + error, log_path(), false);
  // A second copy started on this data folder asks this one to show itself.
  // The request runs on the main thread, and only while the window is
  // there (work posted late may run after it has gone).
  auto shown_window = std::make_shared<engine::WindowHost*>(&window);
  std::unique_ptr<engine::RunningCopyListener> door;
  if (const std::string path = engine::RunningCopySocketPath(runtime.data_dir()); !path.empty()) {
    door = engine::RunningCopyListener::Listen(
        path,
        [shown_window] {
          engine::MainThread::Post([shown_window] {
            if (*shown_window) (*shown_window)->BringToFront();
          });
        },
        &error);
    if (!door) engine::Log::Warning("a second copy cannot reach this one: " + error);
  } else {
    engine::Log::Info("no runtime folder: a second copy will say that this one is open");
  }
  if (recorder) {
    const engine::WindowBox box = window.Geometry();
    recorder->WindowSize(box.w, box.h);
    window.SetRecorder(recorder.get());
  }
  runtime.BuildScene();
  // Sound is not part of the first frame: it comes in after it.
  app::AudioStartup audio(runtime.DeferredAudio());
  long frames = 0;
  const long limit = cl.quit_after_frames;
  bool first_frame = true;
  int status = window.Run(runtime.world(), {}, [&frames, limit, &audio, &first_frame] {
    if (limit > 0 && ++frames >= limit) return true;
    if (first_frame) {
      // The start-up's temporaries (the record, the scene, the fonts) are
      // freed by now: their pages go back before the audio and the
      // network come in.
      engine::ReturnFreeMemory();
      first_frame = false;
    }
    audio.Start();  // asked after each frame: the first has been presented
    engine::LoadInBackground();
    return false;
  });
  door.reset();
  *shown_window = nullptr;
  if (recorder) recorder->Quit(window.ended_by());
  if (runtime.lost_writes()) status = app::kExitNotSaved;
  audio.Finish();  // nothing waits on the audio device from here on
  runtime.world().Clear();
  engine::FinishBackgroundLoad();
  // What is still under way (a web request, a mail) ends now, as in a
  // headless run's teardown, while the log file and the recording listen.
  runtime.Stop();
  return status;
}

int RunWindow(const CommandLine& cl) {
  if (!HasDisplay() && cl.record) {
    std::fprintf(stderr, "cattranslator: --record needs a display (it records the window)\n");
    return app::kExitCannotStart;
  }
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
  // Checked as text: a negative number would wrap around to a huge seed.
  cli.add_option("--seed", cl.seed, "seed of the random generator")
      ->capture_default_str()
      ->check(CLI::Validator(
          [](std::string& text) -> std::string {
            if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
              return "expected a whole number from 0 up, not \"" + text + "\"";
            // Past the largest seed the parser would quietly clamp to it.
            const std::string digits = text.substr(std::min(text.find_first_not_of('0'), text.size()));
            if (digits.size() > 20 || (digits.size() == 20 && digits > "18446744073709551615"))
              return "expected a whole number up to 18446744073709551615, not \"" + text + "\"";
            // Decimal always: the parser would read a leading 0 as octal.
            text = digits.empty() ? "0" : digits;
            return {};
          },
          "UINT", "seed"));
  cli.add_option("--data-dir", cl.data_dir, "folder for the preference store and caches");
  cli.add_option("--config", cl.config, "the configuration record instead of assets/config/bellwick.json")
      ->check(CLI::ExistingFile);
  cli.add_option("--set", cl.sets, "a setting, key=value (repeatable)");
  cli.add_option("--quit-after-frames", cl.quit_after_frames,
                 "in a window: quit after this many frames (the first is always drawn; for measurements)");
  auto* record = cli.add_option("--record", cl.record_file,
                                "in the window: write the session as a scenario that replays it headless "
                                "(without FILE: a dated file in the state folder; see docs/recording.md)")
                     ->expected(0, 1);
  auto* seed = cli.get_option("--seed");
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
  cl.record = record->count() > 0;
  cl.seed_given = seed->count() > 0;
  if (cl.record && (cl.headless || cl.window || !cl.script.empty())) {
    std::fprintf(stderr, "cattranslator: --record records the app in its window, not a scenario\n");
    return app::kExitCannotStart;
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
