#include "engine/audio/sdl/sdl_audio_output.h"

#include <SDL.h>
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/base/log.h"
#include "engine/base/process_state.h"

namespace engine {

// What the callback reaches: the mixer, until detached.
struct SdlAudioOutput::Shared {
  std::atomic<AudioMixer*> mixer{nullptr};
};

// Pulls the mixer in blocks at the rate they would play, on a thread of
// ours. While the mixer is quiet, and the block before was silence too (so
// the spectrum has gone to zero), the thread rests until something plays:
// an idle app without a sound card does not wake 94 times a second to mix
// nothing.
class SdlAudioOutput::SilentClock {
public:
  SilentClock(AudioMixer& mixer, int block_frames)
      : mixer_(mixer), block_frames_(block_frames) {
    // Listening before the thread starts: no Play can slip past a rest.
    mixer_.SetPlayListener([this] {
      std::lock_guard lock(mutex_);
      played_ = true;
      wake_.notify_all();
    });
    thread_ = std::thread([this] { Run(); });
  }
  ~SilentClock() {
    mixer_.SetPlayListener({});
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

private:
  void Run() {
    std::vector<float> block(static_cast<std::size_t>(block_frames_) * kMixChannels);
    const auto period = std::chrono::nanoseconds(1'000'000'000LL * block_frames_ / kMixRate);
    auto next = std::chrono::steady_clock::now();
    bool quiet_before = false;
    std::unique_lock lock(mutex_);
    while (!stop_) {
      played_ = false;
      lock.unlock();
      mixer_.Render(block.data(), block_frames_);
      const bool quiet = mixer_.IsQuiet();
      lock.lock();
      if (quiet && quiet_before && !played_) {
        wake_.wait(lock, [this] { return stop_ || played_; });
        next = std::chrono::steady_clock::now();  // the rest is not made up for
        quiet_before = false;
        continue;
      }
      quiet_before = quiet && !played_;
      next += period;
      wake_.wait_until(lock, next, [this] { return stop_; });
    }
  }

  AudioMixer& mixer_;
  const int block_frames_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  bool played_ = false;  // something was played since the last block began
  std::thread thread_;
};

namespace {

void Callback(void* userdata, std::uint8_t* stream, int length) {
  auto* state = static_cast<std::atomic<AudioMixer*>*>(userdata);
  AudioMixer* mixer = state->load(std::memory_order_acquire);
  int used = 0;
  if (mixer) {
    const int frames = length / static_cast<int>(sizeof(float) * kMixChannels);
    // SDL hands out buffers aligned for its sample format.
    mixer->Render(reinterpret_cast<float*>(stream), frames);
    used = frames * static_cast<int>(sizeof(float) * kMixChannels);
  }
  if (used < length) std::memset(stream + used, 0, static_cast<std::size_t>(length - used));
}

// alsa-lib's error handler type, as its documentation gives it.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void QuietAlsaProbe() {
  static std::once_flag once;
  std::call_once(once, [] {
    // The same library instance that SDL loads later; it stays loaded.
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa) return;
    using SetHandler = int (*)(AlsaErrorHandler);
    void* symbol = dlsym(alsa, "snd_lib_error_set_handler");
    if (!symbol) return;
    SetHandler set = nullptr;
    static_assert(sizeof(set) == sizeof(symbol));
    std::memcpy(&set, &symbol, sizeof(set));
    set(&IgnoreAlsaMessage);
  });
}

// Set once for the life of the process.
const ProcessState kAlsaState{"one-time library set-up", nullptr};

SdlAudioOutput::SdlAudioOutput(AudioMixer& mixer, int block_frames) : shared_(std::make_unique<Shared>()) {
  Begin(&mixer, block_frames);
}

SdlAudioOutput::SdlAudioOutput(std::nullptr_t, int block_frames) : shared_(std::make_unique<Shared>()) {
  Begin(nullptr, block_frames);
}

void SdlAudioOutput::Begin(AudioMixer* mixer, int block_frames) {
  shared_->mixer.store(mixer);
  attached_ = mixer != nullptr;
  const int block = block_frames > 0 && block_frames <= 8192 ? block_frames : kDefaultBlockFrames;
  QuietAlsaProbe();
  std::string error;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    subsystem_ = true;
    if (Open(block, &error)) return;
  } else {
    error = SDL_GetError();
  }
  // No sound card (or no usable driver): our own clock keeps the mixer,
  // and so the app, running.
  Log::Warning("audio: no audio device (" + error + "); continuing silently");
  if (subsystem_) {
    // A driver that starts but has no device to open (ALSA on a machine
    // without a sound card) would keep its device-watching thread waking
    // for the whole run; no device of it is ever used. Said first: letting
    // it go waits for that thread's next step (up to 100 ms). The
    // subsystem is counted, so another output's hold on it stays.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
  }
  block_frames_ = block;
  driver_ = "silent";
  silent_ = true;
  if (mixer) clock_ = std::make_unique<SilentClock>(*mixer, block);
}

void SdlAudioOutput::Attach(AudioMixer& mixer) {
  if (attached_ || detached_) return;
  attached_ = true;
  if (silent_) {
    clock_ = std::make_unique<SilentClock>(mixer, block_frames_);
  } else if (device_ != 0) {
    shared_->mixer.store(&mixer, std::memory_order_release);
  }
}

SdlAudioOutput::~SdlAudioOutput() {
  clock_.reset();
  if (detached_) {
    // The device stays open for the process's exit to reclaim (closing it
    // would wait on SDL's audio threads), and its callback may still read
    // the mixer slot until then: the slot is leaked on purpose, one small
    // object per process. Without a device nothing refers to it.
    if (device_ != 0) shared_.release();
    return;
  }
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudioOutput::IsOpen() const { return device_ != 0 || (silent_ && !detached_); }

void SdlAudioOutput::Detach() {
  if (detached_) return;
  detached_ = true;
  clock_.reset();
  if (device_ != 0) {
    // The device lock is held around every callback: once it is ours, no
    // Render is under way and none will start with the mixer.
    SDL_LockAudioDevice(device_);
    shared_->mixer.store(nullptr, std::memory_order_release);
    SDL_UnlockAudioDevice(device_);
  }
}

bool SdlAudioOutput::Open(int block_frames, std::string* error) {
  SDL_AudioSpec want{};
  want.freq = kMixRate;
  want.format = AUDIO_F32SYS;
  want.channels = kMixChannels;
  want.samples = static_cast<Uint16>(block_frames);
  want.callback = &Callback;
  want.userdata = &shared_->mixer;
  SDL_AudioSpec got{};
  // No changes allowed: SDL converts if the hardware wants another format,
  // so the callback always renders 48 kHz stereo float.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &got, 0);
  if (device == 0) {
    *error = SDL_GetError();
    return false;
  }
  device_ = device;
  block_frames_ = got.samples;
  const char* driver = SDL_GetCurrentAudioDriver();
  driver_ = driver ? driver : "";
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

}  // namespace engine
