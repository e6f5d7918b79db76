#include "app/audio/audio_startup.h"

#include <utility>
#include <vector>

#include "app/app_runtime.h"
#include "app/shell/bellwick_config.h"
#include "engine/audio/mixer.h"
#include "engine/audio/sdl/sdl_audio_output.h"
#include "engine/core/main_thread.h"
#include "engine/base/log.h"

namespace app {

AudioStartup::AudioStartup(AppRuntime& runtime, Options options) : runtime_(runtime), options_(options) {}

AudioStartup::~AudioStartup() { Finish(); }

void AudioStartup::Start() {
  if (started()) return;
  worker_ = std::thread([this] { Work(); });
}

void AudioStartup::WaitForWorker() {
  if (worker_.joinable()) worker_.join();
}

void AudioStartup::Finish() {
  cancel_ = true;
  if (worker_.joinable()) worker_.join();
  finished_ = true;
  if (output_) output_->Detach();
}

void AudioStartup::Work() {
  // std::function wants copies: the mixer travels in a shared holder.
  auto mixer = std::make_shared<std::unique_ptr<engine::AudioMixer>>(engine::CreateMixer());
  engine::AudioMixer& pulled = **mixer;
  AppRuntime* runtime = &runtime_;
  engine::MainThread::Post([runtime, mixer] { runtime->InstallMixer(std::move(*mixer)); });
  // The device before the clips: the app knows at once whether it plays
  // aloud, and a quiet mixer costs the device (or the silent clock) nothing
  // while the clips come in.
  if (!cancel_ && options_.open_device) {
    output_ = std::make_unique<engine::SdlAudioOutput>(pulled);
    if (output_->IsSilent()) engine::Log::Warning("No sound card: the app runs silent");
  }

  std::vector<std::shared_ptr<AudioFile>> entries;
  if (const auto& config = runtime_.config()) {
    entries = config->audioFiles;
    entries.insert(entries.end(), config->musicFiles.begin(), config->musicFiles.end());
  }
  for (const std::shared_ptr<AudioFile>& entry : entries) {
    if (cancel_) return;
    if (!entry || entry->clipPath.empty()) continue;
    std::shared_ptr<const engine::AudioClip> clip = LoadEntryClip(*entry);
    engine::MainThread::Post([entry, clip] {
      entry->audioClip = clip;
      entry->clipPath.clear();
      if (engine::AudioSource* source = entry->source.Get()) source->SetClip(clip);
    });
  }
}

}  // namespace app
