#include "app/app_runtime.h"

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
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
#include "engine/ui/picture_decode.h"
#include "engine/storage/player_prefs.h"
#include "engine/storage/preference_store.h"
#include "sdk/host/sdk_host.h"

namespace app {

struct AppRuntime::Impl {
  std::string data_dir;
  bool remove_data_dir = false;
  // Declared first, so released last: after every write into the folder.
  std::unique_ptr<engine::FolderLock> instance_lock;
  std::unique_ptr<engine::PreferenceStore> prefs;
  std::unique_ptr<engine::AudioMixer> mixer;
  std::shared_ptr<BellwickConfig> config;
  std::unique_ptr<engine::World> world;
  std::unique_ptr<engine::MailClient> mail;
  std::chrono::milliseconds mail_grace{0};
  std::string ignored_settings;
  bool data_folder_in_use = false;
  bool stopped = false;

  ~Impl() { Stop(); }

  void Stop() {
    if (stopped) return;
    stopped = true;
    world.reset();  // components first: they hold voices and preferences
    if (mail) {
      // A feedback the user confirmed gets its chance to reach the server.
      mail->Shutdown(mail_grace);
      engine::MailClient::Install(nullptr);
      mail.reset();
    }
    sdk::StopSdks();
    engine::AudioSource::InstallMixer(nullptr);
    mixer.reset();
    engine::PlayerPrefs::Install(nullptr);
    prefs.reset();
    engine::MainThread::Clear();
    // A picture still decoding (over its limit) has its worker end first.
    engine::PictureDecode::WaitForWorkers(std::chrono::seconds(10));
    std::error_code ec;
    if (remove_data_dir) std::filesystem::remove_all(data_dir, ec);
  }
};

AppRuntime::AppRuntime() : impl_(std::make_unique<Impl>()) {}
AppRuntime::~AppRuntime() = default;

void AppRuntime::Stop() { impl_->Stop(); }

engine::World& AppRuntime::world() { return *impl_->world; }
engine::AudioMixer* AppRuntime::mixer() { return impl_->mixer.get(); }
const std::shared_ptr<BellwickConfig>& AppRuntime::config() const { return impl_->config; }

void AppRuntime::InstallMixer(std::unique_ptr<engine::AudioMixer> mixer) {
  if (impl_->mixer || !mixer) return;
  impl_->mixer = std::move(mixer);
  engine::AudioSource::InstallMixer(impl_->mixer.get());
}

AudioStartupInput AppRuntime::DeferredAudio() {
  AudioStartupInput input;
  std::vector<std::shared_ptr<AudioFile>> entries;
  if (const auto& config = impl_->config) {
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
bool AppRuntime::lost_writes() const { return impl_->prefs && impl_->prefs->failed_writes() > 0; }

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
  // Every value read at start reads as declared, or the app does not start.
  return settings.Check({"network", "net_latency", "url_opener", "device_time", "mail_quit_wait", "language", "mail_port",
                         "media_cache_max_files", "media_cache_max_bytes", "disk_reserve_bytes",
                         "catalogue_max_bytes", "icon_max_bytes", "video_max_bytes", "net_connect_timeout",
                         "net_idle_timeout", "net_total_timeout"},
                        error) &&
         sdk::CheckSdkSettings(error);
}

bool AppRuntime::Init(const AppOptions& options, std::string* error) {
  using engine::Settings;
  engine::Application::Reset();
  if (!LoadAppSettings(options, &impl_->ignored_settings, error)) return false;
  if (!impl_->ignored_settings.empty()) engine::Log::Warning(impl_->ignored_settings);
  Settings& settings = Settings::Current();
  const std::string assets = engine::Application::AssetsDir();

  // The network: headless runs are alike on every machine unless told.
  const std::string network = settings.Get("network");
  if (network != "auto")
    engine::Application::SetReachabilityOverride(engine::ParseReachability(network));
  else if (options.headless)
    engine::Application::SetReachabilityOverride(engine::NetworkReachability::ReachableViaLocalAreaNetwork);

  // Web requests: headless runs charge each a fixed virtual latency.
  engine::WebTransfers::Reset();
  engine::WebReplay::Enable(options.replay);
  engine::WebTransfers::SetCaFile(settings.Get("ca_file"));
  engine::WebTransfers::SetTimeouts(std::llround(settings.GetDouble("net_connect_timeout", 15) * 1e9),
                                    settings.GetInt("net_idle_timeout", 30),
                                    std::llround(settings.GetDouble("net_total_timeout", 300) * 1e9));
  engine::WebTransfers::SetNetworkDown(network == "none");
  // The same virtual latency is charged to mail sends.
  std::int64_t virtual_latency_ns = 0;
  if (options.headless) {
    virtual_latency_ns = std::llround(settings.GetDouble("net_latency") * 1e9);
    engine::WebTransfers::UseVirtualTime(virtual_latency_ns);
  }
  // Pictures decode on workers; a headless frame waits for them.
  engine::PictureDecode::WaitInFrame(options.headless);

  // A run starts at frame time 0 (an earlier run in this process may have
  // left the frame clock later), which the device clock anchors to.
  engine::Time::Set(0, 0, 0);
  // The device's wall clock: headless runs start at a fixed moment unless told.
  const std::string device_time = settings.Get("device_time");
  engine::LocalClock::UseSystemTime();
  if (!device_time.empty()) {
    engine::LocalClock::Set(*engine::LocalClock::ParseIso(device_time));
  } else if (options.headless) {
    engine::LocalClock::Set(*engine::LocalClock::ParseIso("2026-01-01 12:00:00"));
  }

  // Links: the user hears of one that did not open (the opener is missing
  // or failed), in their language, with what the machine lacks when that
  // is known; the engine has logged why.
  engine::Application::SetOpenUrlCommand(settings.Get("url_opener"));
  engine::Application::SetOpenUrlFailureListener([](const engine::Application::OpenUrlFailure& failure) {
    using Missing = engine::Application::OpenUrlFailure::Missing;
    const char* text = failure.missing == Missing::Opener    ? "Links need the xdg-utils package, which is not installed"
                       : failure.missing == Missing::Handler ? "This link needs a web browser, and none is installed"
                                                             : "This link cannot be opened";
    engine::MainThread::Post([text] {
      if (PopMessage::Instance) PopMessage::Instance->Show(engine::Localization::Current().Lookup(text));
    });
  });

  // Store links: a desktop seldom opens market: addresses; the store's web
  // page for the same app does instead.
  engine::Application::SetSchemeFallback("market", [](const std::string& url) {
    constexpr std::string_view kDetails = "market://details?id=";
    if (!url.starts_with(kDetails)) return std::string();
    return engine::Settings::Current().Get("store_web_url") + url.substr(kDetails.size());
  });

  const std::string device_language = settings.Get("system_language");
  engine::Application::SetSystemLanguage(device_language.empty() ? engine::SystemLanguageFromLocale() : device_language);

  // The data folder and the preference store.
  Impl& s = *impl_;
  if (!options.data_dir.empty()) {
    s.data_dir = options.data_dir;
    s.remove_data_dir = options.scratch_data_dir;
  } else if (options.headless) {
    std::string pattern = (std::filesystem::temp_directory_path() / "cattranslator-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      if (error) *error = "cannot make a temporary data folder";
      return false;
    }
    s.data_dir = pattern;
    s.remove_data_dir = true;
  } else {
    s.data_dir = engine::AppDataDir("");
  }
  if (!engine::CreateDirectories(s.data_dir, error)) return false;
  // One instance per data folder: a second would meet a store that is
  // locked and remove the first one's temporary files as stale.
  const std::string lock_file = s.data_dir + "/" + engine::kInstanceLockName;
  std::string lock_error;
  switch (engine::FolderLock::Acquire(lock_file, &s.instance_lock, &lock_error)) {
    case engine::FolderLock::Outcome::Held: break;
    case engine::FolderLock::Outcome::HeldByAnother:
      s.data_folder_in_use = true;
      if (error) *error = std::string(kAlreadyOpen) + " on the data folder " + s.data_dir + ". " + kAlreadyOpenAdvice;
      return false;
    // A folder where no lock file can be made takes no writes from a
    // second instance either; the store's own open says what is wrong.
    case engine::FolderLock::Outcome::Failed: break;
  }
  for (const auto& [path, from] : options.data_files) {
    const std::filesystem::path to = std::filesystem::path(s.data_dir) / path;
    std::error_code ec;
    std::filesystem::create_directories(to.parent_path(), ec);
    if (ec || !std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec)) {
      if (error) *error = "cannot put " + from + " into the data folder as " + path + ": " + ec.message();
      return false;
    }
  }
  engine::Application::SetPersistentDataPath(s.data_dir);
  try {
    s.prefs = std::make_unique<engine::PreferenceStore>(s.data_dir + "/prefs.sqlite");
  } catch (const engine::StorageError& e) {
    if (error) {
      *error = e.what();
      // Never removed for the user: it may still hold their unlocks.
      if (e.corrupt()) *error += ". The file is kept as it is; moving it aside (renaming it) lets the app start afresh";
    }
    return false;
  }
  engine::PlayerPrefs::Install(s.prefs.get());
  // Each failed write has its error line; the user hears of it once, in
  // their language, on the next frame (the scene may still be building).
  s.prefs->SetWriteFailureListener([told = false]() mutable {
    if (std::exchange(told, true)) return;
    engine::MainThread::Post([] {
      if (PopMessage::Instance)
        PopMessage::Instance->Show(engine::Localization::Current().Lookup("Your progress cannot be saved"));
    });
  });

  engine::Localization& l10n = engine::Localization::Current();
  if (!l10n.LoadFile(assets + "/i18n/strings.json", error)) return false;
  const std::string language = settings.Get("language");
  l10n.SetLanguage(language.empty() ? engine::Application::SystemLanguage() : language);

  engine::Random::Seed(options.seed);
  if (!options.defer_audio) {
    s.mixer = engine::CreateMixer();
    engine::AudioSource::InstallMixer(s.mixer.get());
  } else {
    engine::AudioSource::InstallMixer(nullptr);
  }

  s.mail = std::make_unique<engine::MailClient>();
  engine::MailClient::Install(s.mail.get());
  if (options.replay)
    s.mail->UseReplay();
  else if (options.headless)
    s.mail->UseVirtualTime(virtual_latency_ns);
  s.mail_grace = std::chrono::milliseconds(std::llround(settings.GetDouble("mail_quit_wait") * 1000));

  s.config = LoadBellwickConfig(options.config_file.empty() ? assets + "/config/bellwick.json" : options.config_file,
                                assets, error, options.defer_audio ? ClipLoading::Later : ClipLoading::Now);
  if (!s.config) return false;
  s.world = std::make_unique<engine::World>();
  engine::InstallFrameSteps(*s.world);
  sdk::SdkHostOptions sdk_options;
  sdk_options.headless = options.headless;
  sdk_options.data_dir = s.data_dir;
  if (!sdk::StartSdks(*s.world, sdk_options, error)) return false;
  return true;
}

void AppRuntime::BuildScene() {
  scene::SceneOptions options;
  options.config = impl_->config;
  scene::BuildMainScene(*impl_->world, options);
}

}  // namespace app
