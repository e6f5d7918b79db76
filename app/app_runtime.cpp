#include "app/app_runtime.h"

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>

#include "app/app_settings.h"
#include "app/audio/audio_startup.h"
#include "app/scene/main_scene.h"
#include "app/shell/bellwick_config.h"
#include "app/shell/pop_message.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/mixer.h"
#include "engine/core/local_clock.h"
#include "engine/core/main_thread.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/host/frame_steps.h"
#include "engine/i18n/localization.h"
#include "engine/mail/mail_client.h"
#include "engine/net/web_replay.h"
#include "engine/net/web_transfers.h"
#include "engine/platform/system_language.h"
#include "engine/platform/application.h"
#include "engine/base/log.h"
#include "engine/platform/settings.h"
#include "engine/storage/files.h"
#include "engine/storage/folder_lock.h"
#include "engine/core/background_work.h"
#include "engine/ui/picture_decode.h"
#include "engine/storage/preferences.h"
#include "engine/storage/preference_store.h"
#include "sdk/host/sdk_host.h"

namespace app {

// A step of the bring-up that undoes itself: its take-down, given beside
// its bring-up, runs when the step goes.
class Step {
public:
  Step() = default;
  Step(const Step&) = delete;
  Step& operator=(const Step&) = delete;
  ~Step() {
    if (down_) down_();
  }
  void OnDown(std::function<void()> down) { down_ = std::move(down); }

private:
  std::function<void()> down_;
};

// What Init brings up, one member per step. Members go in the reverse of
// their declaration, so this order is the take-down's, last first (docs/
// engine.md, "Process-wide state"): the world goes first, then a mail
// still sending, the SDKs, the audio, the preference store, the posted
// work and the decoders, the data folder, and the folder's lock last.
struct Steps {
  std::unique_ptr<engine::FolderLock> instance_lock;  // after every write into the folder
  std::shared_ptr<BellwickConfig> config;
  Step data_folder;  // a temporary folder removed
  Step decoders;     // a picture still decoding, or background work, has its worker end
  Step posted_work;  // work posted to the main thread dropped
  std::unique_ptr<engine::PreferenceStore> prefs;
  Step preferences;  // uninstalled before the store closes
  std::unique_ptr<engine::AudioMixer> mixer;
  Step audio;  // uninstalled before the mixer goes
  Step sdks;
  std::unique_ptr<engine::MailClient> mail;
  Step mail_client;  // a confirmed feedback gets its grace, then uninstalled
  std::unique_ptr<engine::World> world;  // components first: they hold voices and preferences
};

struct AppRuntime::Impl {
  AppSettings settings;
  std::string data_dir;
  std::string ignored_settings;
  bool data_folder_in_use = false;
  std::optional<Steps> steps;

  void Stop() { steps.reset(); }

  // The steps of Init, in their order; each false with *error on failure.
  bool ReadSettings(const AppOptions& options, std::string* error);
  void StartNetwork(const AppOptions& options);
  void StartClocks(const AppOptions& options);
  void StartLinks();
  bool OpenDataFolder(const AppOptions& options, std::string* error);
  bool OpenPreferences(std::string* error);
  bool LoadLocalization(std::string* error);
  void StartAudio(const AppOptions& options);
  void StartMail(const AppOptions& options);
  bool MakeWorld(const AppOptions& options, std::string* error);
};

AppRuntime::AppRuntime() : impl_(std::make_unique<Impl>()) {}
AppRuntime::~AppRuntime() { impl_->Stop(); }

void AppRuntime::Stop() { impl_->Stop(); }

engine::World& AppRuntime::world() { return *impl_->steps->world; }
engine::AudioMixer* AppRuntime::mixer() { return impl_->steps ? impl_->steps->mixer.get() : nullptr; }
const std::shared_ptr<BellwickConfig>& AppRuntime::config() const {
  static const std::shared_ptr<BellwickConfig> kNone;
  return impl_->steps ? impl_->steps->config : kNone;
}

void AppRuntime::InstallMixer(std::unique_ptr<engine::AudioMixer> mixer) {
  if (!impl_->steps || impl_->steps->mixer || !mixer) return;
  impl_->steps->mixer = std::move(mixer);
  engine::AudioSource::InstallMixer(impl_->steps->mixer.get());
}

AudioStartupInput AppRuntime::DeferredAudio() {
  AudioStartupInput input;
  std::vector<std::shared_ptr<AudioFile>> entries;
  if (const auto& config = this->config()) {
    for (const auto* list : {&config->audioFiles, &config->musicFiles})
      for (const std::shared_ptr<AudioFile>& entry : *list) {
        if (!entry || entry->clipPath.empty()) continue;
        entries.push_back(entry);
        input.clips.push_back(entry->PendingClip());
        input.sources.push_back(entry->source);
      }
  }
  input.install_mixer = [this](std::unique_ptr<engine::AudioMixer> mixer) { InstallMixer(std::move(mixer)); };
  input.install_clip = [entries = std::move(entries)](std::size_t index,
                                                      std::shared_ptr<const engine::AudioClip> clip) {
    AudioFile& entry = *entries.at(index);
    entry.audioClip = clip;
    entry.clipPath.clear();
    if (engine::AudioSource* source = entry.source.Get()) source->SetClip(std::move(clip));
  };
  return input;
}

const std::string& AppRuntime::data_dir() const { return impl_->data_dir; }
bool AppRuntime::data_folder_in_use() const { return impl_->data_folder_in_use; }
const std::string& AppRuntime::ignored_settings() const { return impl_->ignored_settings; }
bool AppRuntime::lost_writes() const {
  return impl_->steps && impl_->steps->prefs && impl_->steps->prefs->failed_writes() > 0;
}

bool LoadAppSettings(const AppOptions& options, std::string* ignored, std::string* error) {
  using engine::Settings;
  Settings::Reset();
  Settings& settings = Settings::Current();
  DeclareAppSettings(settings);

  const std::string shipped = engine::Application::AssetsDir() + "/settings.json";
  // A settings path that is there in any form is read: a folder or a
  // dangling link in its place is an error, not a missing file.
  const auto present = [](const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
  };
  if (present(shipped) && !settings.LoadFile(shipped, false, error)) return false;
  if (ignored) ignored->clear();
  if (options.load_user_settings) {
    // The user's own file is theirs to mend: a broken one is left as it is
    // and the app starts on the shipped settings (a failed load changes
    // nothing).
    const std::string user = engine::XdgDir(engine::XdgKind::Config) + "/cattranslator/settings.json";
    std::string why;
    if (present(user) && !settings.LoadFile(user, true, &why) && ignored)
      *ignored = "Your settings file was ignored and the app uses its shipped settings: " + why;
  }
  settings.LoadEnvironment();
  for (const auto& [key, value] : options.scenario_settings)
    if (!settings.SetFromArgument(key + "=" + value, error)) return false;
  for (const std::string& arg : options.set_arguments)
    if (!settings.SetFromArgument(arg, error)) return false;
  // Every value reads as declared, or the app does not start.
  const std::vector<std::string> problems = settings.Problems();
  if (problems.empty()) return true;
  if (error) *error = problems.front();
  return false;
}

bool AppRuntime::Init(const AppOptions& options, std::string* error) {
  Impl& s = *impl_;
  s.Stop();
  s.steps.emplace();
  return s.ReadSettings(options, error) && (s.StartNetwork(options), s.StartClocks(options), s.StartLinks(), true) &&
         s.OpenDataFolder(options, error) && s.OpenPreferences(error) && s.LoadLocalization(error) &&
         (engine::Random::Seed(options.seed), s.StartAudio(options), s.StartMail(options), true) &&
         s.MakeWorld(options, error);
}

bool AppRuntime::Impl::ReadSettings(const AppOptions& options, std::string* error) {
  engine::Application::Reset();
  if (!LoadAppSettings(options, &ignored_settings, error)) return false;
  if (!ignored_settings.empty()) engine::Log::Warning(ignored_settings);
  settings = ReadAppSettings(engine::Settings::Current());
  return true;
}

void AppRuntime::Impl::StartNetwork(const AppOptions& options) {
  const NetSettings& net = settings.net;
  // The network: headless runs are alike on every machine unless told.
  if (net.network != "auto")
    engine::Application::SetReachabilityOverride(engine::ParseReachability(net.network));
  else if (options.headless)
    engine::Application::SetReachabilityOverride(engine::NetworkReachability::ReachableViaLocalAreaNetwork);

  // Web requests: headless runs charge each a fixed virtual latency.
  engine::WebTransfers::Reset();
  engine::WebReplay::Enable(options.replay);
  engine::WebTransfers::SetCaFile(net.ca_file);
  engine::WebTransfers::SetTimeouts(std::llround(net.connect_timeout * 1e9), net.idle_timeout,
                                    std::llround(net.total_timeout * 1e9));
  engine::WebTransfers::SetNetworkDown(net.network == "none");
  if (options.headless) engine::WebTransfers::UseVirtualTime(std::llround(net.latency * 1e9));
  // Pictures decode on workers; a headless frame waits for them, and the
  // take-down waits for those still running (over their limit).
  engine::PictureDecode::WaitInFrame(options.headless);
  // Work kept out of the window's frames (reading a big catalogue, building
  // its lists) is done in its frame on the virtual clock.
  engine::BackgroundWork::SetExactFrames(options.headless);
  steps->decoders.OnDown([] {
    engine::PictureDecode::WaitForWorkers(std::chrono::seconds(10));
    engine::BackgroundWork::WaitForWorkers(std::chrono::seconds(10));
  });
}

void AppRuntime::Impl::StartClocks(const AppOptions& options) {
  // A run starts at frame time 0 (an earlier run in this process may have
  // left the frame clock later), which the device clock anchors to.
  engine::Time::Set(0, 0, 0);
  // The device's wall clock: headless runs start at a fixed moment unless told.
  const std::string& device_time = settings.device.device_time;
  engine::LocalClock::UseSystemTime();
  if (!device_time.empty()) {
    engine::LocalClock::Set(*engine::LocalClock::ParseIso(device_time));
  } else if (options.headless) {
    engine::LocalClock::Set(*engine::LocalClock::ParseIso("2026-01-01 12:00:00"));
  }
}

void AppRuntime::Impl::StartLinks() {
  // Links: the user hears of one that did not open (the opener is missing
  // or failed), in their language, with what the machine lacks when that
  // is known; the engine has logged why.
  engine::Application::SetOpenUrlCommand(settings.net.url_opener);
  engine::Application::SetOpenUrlFailureListener([](const engine::Application::OpenUrlFailure& failure) {
    using Missing = engine::Application::OpenUrlFailure::Missing;
    const char* text = failure.missing == Missing::Opener    ? "Links need the xdg-utils package, which is not installed"
                       : failure.missing == Missing::Handler ? "This link needs a web browser, and none is installed"
                                                             : "This link cannot be opened";
    engine::MainThread::Post([text] {
      if (PopMessage::Instance) PopMessage::Instance->Show(engine::Localization::Current().Lookup(text));
    });
  });
  // What the listeners post is dropped at the take-down.
  steps->posted_work.OnDown([] { engine::MainThread::Clear(); });

  // Store links: a desktop seldom opens market: addresses; the store's web
  // page for the same app does instead.
  engine::Application::SetSchemeFallback("market", [store = settings.net.store_web_url](const std::string& url) {
    constexpr std::string_view kDetails = "market://details?id=";
    if (!url.starts_with(kDetails)) return std::string();
    return store + url.substr(kDetails.size());
  });

  const std::string& device_language = settings.device.system_language;
  engine::Application::SetSystemLanguage(device_language.empty() ? engine::SystemLanguageFromLocale() : device_language);
}

bool AppRuntime::Impl::OpenDataFolder(const AppOptions& options, std::string* error) {
  bool remove = false;
  if (!options.data_dir.empty()) {
    data_dir = options.data_dir;
    remove = options.scratch_data_dir;
  } else if (options.headless) {
    std::string pattern = (std::filesystem::temp_directory_path() / "cattranslator-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      if (error) *error = "cannot make a temporary data folder";
      return false;
    }
    data_dir = pattern;
    remove = true;
  } else {
    data_dir = engine::AppDataDir("");
  }
  if (remove)
    steps->data_folder.OnDown([folder = data_dir] {
      std::error_code ec;
      std::filesystem::remove_all(folder, ec);
    });
  if (!engine::CreateDirectories(data_dir, error)) return false;
  // One instance per data folder: a second would meet a store that is
  // locked and remove the first one's temporary files as stale.
  const std::string lock_file = data_dir + "/" + engine::kInstanceLockName;
  std::string lock_error;
  switch (engine::FolderLock::Acquire(lock_file, &steps->instance_lock, &lock_error)) {
    case engine::FolderLock::Outcome::Held: break;
    case engine::FolderLock::Outcome::HeldByAnother:
      data_folder_in_use = true;
      if (error) *error = std::string(kAlreadyOpen) + " on the data folder " + data_dir + ". " + kAlreadyOpenAdvice;
      return false;
    // A folder where no lock file can be made takes no writes from a
    // second instance either; the store's own open says what is wrong.
    case engine::FolderLock::Outcome::Failed: break;
  }
  for (const auto& [path, from] : options.data_files) {
    const std::filesystem::path to = std::filesystem::path(data_dir) / path;
    std::error_code ec;
    std::filesystem::create_directories(to.parent_path(), ec);
    if (ec || !std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec)) {
      if (error) *error = "cannot put " + from + " into the data folder as " + path + ": " + ec.message();
      return false;
    }
  }
  engine::Application::SetPersistentDataPath(data_dir);
  return true;
}

bool AppRuntime::Impl::OpenPreferences(std::string* error) {
  try {
    steps->prefs = std::make_unique<engine::PreferenceStore>(data_dir + "/prefs.sqlite");
  } catch (const engine::StorageError& e) {
    if (error) {
      *error = e.what();
      // Never removed for the user: it may still hold their unlocks.
      if (e.corrupt()) *error += ". The file is kept as it is; moving it aside (renaming it) lets the app start afresh";
    }
    return false;
  }
  engine::Preferences::Install(steps->prefs.get());
  steps->preferences.OnDown([] { engine::Preferences::Install(nullptr); });
  // Each failed write has its error line; the user hears of it once, in
  // their language, on the next frame (the scene may still be building).
  steps->prefs->SetWriteFailureListener([told = false]() mutable {
    if (std::exchange(told, true)) return;
    engine::MainThread::Post([] {
      if (PopMessage::Instance)
        PopMessage::Instance->Show(engine::Localization::Current().Lookup("Your progress cannot be saved"));
    });
  });
  return true;
}

bool AppRuntime::Impl::LoadLocalization(std::string* error) {
  engine::Localization& l10n = engine::Localization::Current();
  if (!l10n.LoadFile(engine::Application::AssetsDir() + "/i18n/strings.json", error)) return false;
  const std::string& language = settings.device.language;
  l10n.SetLanguage(language.empty() ? engine::Application::SystemLanguage() : language);
  return true;
}

void AppRuntime::Impl::StartAudio(const AppOptions& options) {
  // The window's mixer comes later (AppRuntime::InstallMixer); either is
  // uninstalled at the take-down.
  if (!options.defer_audio) steps->mixer = engine::CreateMixer();
  engine::AudioSource::InstallMixer(steps->mixer.get());
  steps->audio.OnDown([] { engine::AudioSource::InstallMixer(nullptr); });
}

void AppRuntime::Impl::StartMail(const AppOptions& options) {
  steps->mail = std::make_unique<engine::MailClient>();
  engine::MailClient::Install(steps->mail.get());
  if (options.replay)
    steps->mail->UseReplay();
  else if (options.headless)
    // The same virtual latency as web requests.
    steps->mail->UseVirtualTime(std::llround(settings.net.latency * 1e9));
  const auto grace = std::chrono::milliseconds(std::llround(settings.mail.quit_wait * 1000));
  steps->mail_client.OnDown([mail = steps->mail.get(), grace] {
    // A feedback the user confirmed gets its chance to reach the server.
    mail->Shutdown(grace);
    engine::MailClient::Install(nullptr);
  });
}

bool AppRuntime::Impl::MakeWorld(const AppOptions& options, std::string* error) {
  const std::string assets = engine::Application::AssetsDir();
  steps->config = LoadBellwickConfig(options.config_file.empty() ? assets + "/config/bellwick.json" : options.config_file,
                                     assets, error, options.defer_audio ? ClipLoading::Later : ClipLoading::Now);
  if (!steps->config) return false;
  steps->world = std::make_unique<engine::World>();
  engine::InstallFrameSteps(*steps->world);
  sdk::SdkHostOptions sdk_options;
  sdk_options.headless = options.headless;
  sdk_options.data_dir = data_dir;
  sdk_options.settings = settings.sdk;
  // The SDKs go after the world and the mail client, whatever they had under way cancelled.
  steps->sdks.OnDown([] { sdk::StopSdks(); });
  return sdk::StartSdks(*steps->world, sdk_options, error);
}

void AppRuntime::BuildScene() {
  scene::SceneOptions options;
  options.config = config();
  options.settings = impl_->settings;
  scene::BuildMainScene(world(), options);
}

}  // namespace app
