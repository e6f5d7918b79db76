#include "app/audio/audio_startup.h"

#include <utility>

#include "app/shell/bellwick_config.h"
#include "engine/audio/mixer.h"
#include "engine/audio/sdl/sdl_audio_output.h"
#include "engine/core/main_thread.h"
#include "engine/base/log.h"

namespace app {

AudioStartup::AudioStartup(AudioStartupInput input, Options options)
    : clips_(std::move(input.clips)),
      install_(std::make_shared<const Install>(
          Install{std::move(input.install_mixer), std::move(input.install_clip)})),
      options_(options) {}

AudioStartup::~AudioStartup() { Finish(); }

void AudioStartup::Start() {
  if (started_ || finished_) return;
  started_ = true;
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
  std::shared_ptr<const Install> install = install_;
  engine::MainThread::Post([install, mixer] {
    if (install->mixer) install->mixer(std::move(*mixer));
  });
  for (std::size_t i = 0; i < clips_.size(); ++i) {
    if (cancel_) return;
    std::shared_ptr<const engine::AudioClip> clip = LoadEntryClip(clips_[i]);
    engine::MainThread::Post([install, i, clip] {
      if (install->clip) install->clip(i, clip);
    });
  }
  if (cancel_ || !options_.open_device) return;
  output_ = std::make_unique<engine::SdlAudioOutput>(pulled);
  if (output_->IsSilent()) engine::Log::Warning("No sound card: the app runs silent");
}

}  // namespace app
