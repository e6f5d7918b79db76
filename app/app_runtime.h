#pragma once
// Everything the app needs before its scene runs: settings, the data
// folder and preference store, the localization table, the audio mixer, the
// configuration record, the world and its scene. Used by main and by tests.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace engine {
class AudioMixer;
class World;
}  // namespace engine

namespace app {

struct AudioStartupInput;
struct BellwickConfig;

struct AppOptions {
  bool headless = false;
  // Empty: the XDG data folder (window), or a fresh temporary folder that
  // is removed at exit (headless).
  std::string data_dir;
  std::vector<std::pair<std::string, std::string>> scenario_settings;
  std::vector<std::string> set_arguments;  // "key=value", applied last
  std::uint64_t seed = 1;
  bool load_user_settings = true;
  // The window brings its audio in after the first frame (AudioStartup):
  // Init then makes no mixer and reads no clip, only notes their files.
  bool defer_audio = false;
  // A recorded session's replay: web requests and mails are answered only
  // by the scenario (engine::WebReplay, MailClient::UseReplay).
  bool replay = false;
  // The data folder is made for this run and removed at its end (it must
  // not be there before).
  bool scratch_data_dir = false;
  // Files put into the data folder before anything opens it: path inside
  // the folder, file to copy.
  std::vector<std::pair<std::string, std::string>> data_files;
  // The configuration record; empty: assets/config/bellwick.json. Its clip
  // paths are read relative to the assets folder either way.
  std::string config_file;
};

// Reads every settings source as Init does, into the process-wide settings,
// and refuses the first value Settings::Problems() names; starts nothing: the command line's
// check before anything is announced. A broken user settings file is no
// error: *ignored (when given) says which file was ignored and why, and the
// other sources still count.
bool LoadAppSettings(const AppOptions& options, std::string* ignored, std::string* error);

// What a copy started while another holds its data folder says, when the
// other cannot be asked to show its window.
inline constexpr const char* kAlreadyOpen = CT_PRODUCT_NAME " is already open";
inline constexpr const char* kAlreadyOpenAdvice = "Switch to its window, or close it first.";

class AppRuntime {
public:
  AppRuntime();
  ~AppRuntime();
  AppRuntime(const AppRuntime&) = delete;
  AppRuntime& operator=(const AppRuntime&) = delete;

  // False with a message naming the file and key at fault; nothing starts.
  bool Init(const AppOptions& options, std::string* error);
  // Builds the main scene and wakes it.
  void BuildScene();
  // Takes the app down, as the destructor would: the world, a mail still
  // sending (given its grace), the SDKs (what they have under way is
  // cancelled), the audio, the preference store. A host calls it while
  // its log sinks still listen, so that those lines are written; nothing
  // of the runtime is used after it.
  void Stop();

  engine::World& world();
  // nullptr until there is one (deferred audio).
  engine::AudioMixer* mixer();
  // A mixer made later, for the scene's sources (main thread).
  void InstallMixer(std::unique_ptr<engine::AudioMixer> mixer);
  // What AudioStartup needs for the audio left for later (defer_audio):
  // copies of the clips' files, the sources that play them (the audio
  // manager makes them: call it after BuildScene), and install calls that
  // hand the mixer to this runtime and each clip to its entry and that
  // entry's source. The runtime must outlive the startup and its posted work.
  AudioStartupInput DeferredAudio();
  // The configuration record; its entries are the audio manager's.
  const std::shared_ptr<BellwickConfig>& config() const;
  const std::string& data_dir() const;
  // Init failed because another copy of the app holds the data folder.
  bool data_folder_in_use() const;
  // Non-empty when Init ignored the user's broken settings file: the one
  // message saying which and why (Init has logged it as a warning).
  const std::string& ignored_settings() const;
  // A preference write failed during the run: some progress is not saved.
  bool lost_writes() const;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace app
