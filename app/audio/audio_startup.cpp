/*
 * Passes requests from the main thread to a worker and results back. The main thread's flags drop
 * repeated asks, the rest are queued under mutex_ and signalled through changed_, and Work takes
 * them in batches. Mixer and clips return as closures posted to the main thread, which hold the
 * install calls but not this object. Finish cancels and joins the worker before it touches the
 * output.
 */
#include "app/audio/audio_startup.h"

#include <utility>

#include "app/shell/bellwick_config.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/mixer.h"
#include "engine/audio/sdl/sdl_audio_output.h"
#include "engine/core/main_thread.h"
#include "engine/base/log.h"

namespace app {

// clip_asked_ is sized from clips_, since input.clips has been moved from by then; this relies on
// clips_ being declared first.
AudioStartup::AudioStartup(AudioStartupInput input, Options options)
    : clips_(std::move(input.clips)),
      sources_(std::move(input.sources)),
      install_(std::make_shared<const Install>(
          Install{std::move(input.install_mixer), std::move(input.install_clip)})),
      options_(options),
      clip_asked_(clips_.size(), false) {
  // The listener captures this, so Finish has to remove it before the object goes.
  engine::AudioSource::SetDemandListener([this](engine::AudioSource& source) { OnDemand(source); });
}

AudioStartup::~AudioStartup() { Finish(); }

void AudioStartup::Start() {
  if (started_ || finished_) return;
  started_ = true;
  worker_ = std::thread([this] { Work(); });
}

void AudioStartup::OnDemand(engine::AudioSource& source) {
  if (!engine::AudioSource::mixer()) WantMixer();
  if (!source.IsWaitingForClip()) return;
  // There is no early exit: a source listed for several clips asks for each of them.
  for (std::size_t i = 0; i < sources_.size() && i < clips_.size(); ++i)
    if (sources_[i].Get() == &source) WantClip(i);
}

void AudioStartup::WantMixer() {
  if (mixer_asked_ || finished_) return;
  mixer_asked_ = true;
  {
    std::lock_guard lock(mutex_);
    mixer_wanted_ = true;
  }
  changed_.notify_all();
}

void AudioStartup::WantClip(std::size_t index) {
  if (index >= clips_.size() || clip_asked_[index] || finished_) return;
  clip_asked_[index] = true;
  // Called before the lock is taken: WantMixer locks the same non-recursive mutex and would
  // otherwise deadlock.
  WantMixer();  // a clip is asked for to be heard
  {
    std::lock_guard lock(mutex_);
    wanted_.push_back(index);
  }
  changed_.notify_all();
}

void AudioStartup::WaitForWorker() {
  if (!worker_.joinable()) return;
  std::unique_lock lock(mutex_);
  // busy_ starts out true, so a wait right after Start does not return before the file checks are
  // done. cancel_ must end the wait too, as a cancelled worker can leave busy_ set.
  changed_.wait(lock, [this] { return cancel_ || (!busy_ && !mixer_wanted_ && wanted_.empty()); });
}

void AudioStartup::Finish() {
  // Finish runs again from the destructor; the test keeps that second call from removing a
  // listener set by someone else since.
  if (!finished_) engine::AudioSource::SetDemandListener({});
  {
    std::lock_guard lock(mutex_);
    cancel_ = true;
  }
  changed_.notify_all();
  // Joined without holding mutex_, which the worker needs in order to see cancel_.
  if (worker_.joinable()) worker_.join();
  finished_ = true;
  if (output_) output_->Detach();
}

void AudioStartup::MakeMixer() {
  // std::function wants copies: the mixer travels in a shared holder, which
  // the posted work keeps alive until the app takes it.
  auto holder = std::make_shared<std::unique_ptr<engine::AudioMixer>>(engine::CreateMixer());
  mixer_ = holder->get();
  // Attached before the post: once posted, the mixer belongs to the main thread.
  if (output_) output_->Attach(*mixer_);
  engine::MainThread::Post([install = install_, holder] {
    if (install->mixer) install->mixer(std::move(*holder));
  });
}

void AudioStartup::Work() {
  std::shared_ptr<const Install> install = install_;
  const auto post_clip = [&install](std::size_t i, std::shared_ptr<const engine::AudioClip> clip) {
    engine::MainThread::Post([install, i, clip = std::move(clip)] {
      if (install->clip) install->clip(i, clip);
    });
  };
  const auto cancelled = [this] {
    std::lock_guard lock(mutex_);
    return cancel_;
  };
  // The device first: the app knows at once whether it plays aloud. It
  // plays silence until the mixer comes.
  if (!cancelled() && options_.open_device) {
    output_ = std::make_unique<engine::SdlAudioOutput>(nullptr);
    if (output_->IsSilent()) engine::Log::Warning("No sound card: the app runs silent");
  }
  // A missing file is reported now, not at its first play; decoding (and
  // any fault the decoder finds) waits for that play.
  std::vector<bool> settled(clips_.size(), false);
  for (std::size_t i = 0; i < clips_.size(); ++i) {
    if (cancelled()) return;
    if (!CheckEntryClipFile(clips_[i])) {
      // A null clip is delivered at once and the index marked settled, so a later ask does not try
      // the file again.
      post_clip(i, nullptr);
      settled[i] = true;
    }
  }
  for (;;) {
    bool make_mixer = false;
    std::deque<std::size_t> clips;
    {
      std::unique_lock lock(mutex_);
      busy_ = false;
      changed_.notify_all();
      changed_.wait(lock, [this] { return cancel_ || mixer_wanted_ || !wanted_.empty(); });
      if (cancel_) return;
      busy_ = true;
      // Takes all pending asks in one go, so decoding runs unlocked and new asks can queue up
      // meanwhile.
      make_mixer = std::exchange(mixer_wanted_, false);
      clips.swap(wanted_);
    }
    // The mixer is posted ahead of the clips asked for in the same batch.
    if (make_mixer && !mixer_) MakeMixer();
    for (const std::size_t i : clips) {
      if (cancelled()) return;
      if (!settled[i]) post_clip(i, LoadEntryClip(clips_[i]));
      settled[i] = true;
    }
  }
}

}  // namespace app
