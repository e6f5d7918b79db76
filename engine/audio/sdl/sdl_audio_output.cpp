#include "engine/audio/sdl/sdl_audio_output.h"

#include <SDL.h>

#include <cstring>

#include "engine/base/log.h"

namespace engine {

SdlAudioOutput::SdlAudioOutput(AudioMixer& mixer, int block_frames) : mixer_(mixer) {
  std::string error;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    subsystem_ = true;
    if (Open(block_frames, &error)) return;
    // The subsystem's reference stays ours; SDL_QuitSubSystem releases the
    // dummy driver below as it would have released this one.
    SDL_AudioQuit();
  } else {
    error = SDL_GetError();
  }

  // No sound card (alsa gives up after about 100 ms) or no usable driver:
  // the dummy driver keeps the callback, and so the app, running.
  Log::Warning("audio: no audio device (" + error + "); continuing silently");
  if (SDL_AudioInit("dummy") != 0) {
    Log::Error(std::string("audio: the dummy audio driver cannot start: ") + SDL_GetError());
    return;
  }
  if (!subsystem_) audio_init_ = true;
  if (!Open(block_frames, &error)) {
    Log::Error("audio: the dummy audio driver cannot open a device: " + error);
  }
}

SdlAudioOutput::~SdlAudioOutput() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  if (subsystem_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  } else if (audio_init_) {
    SDL_AudioQuit();
  }
}

bool SdlAudioOutput::Open(int block_frames, std::string* error) {
  SDL_AudioSpec want{};
  want.freq = kMixRate;
  want.format = AUDIO_F32SYS;
  want.channels = kMixChannels;
  want.samples = static_cast<Uint16>(block_frames > 0 && block_frames <= 8192 ? block_frames : kDefaultBlockFrames);
  want.callback = &SdlAudioOutput::Callback;
  want.userdata = this;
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

void SdlAudioOutput::Callback(void* self, std::uint8_t* stream, int length) {
  auto* output = static_cast<SdlAudioOutput*>(self);
  const int frames = length / static_cast<int>(sizeof(float) * kMixChannels);
  // SDL hands out buffers aligned for its sample format.
  output->mixer_.Render(reinterpret_cast<float*>(stream), frames);
  const int used = frames * static_cast<int>(sizeof(float) * kMixChannels);
  if (used < length) std::memset(stream + used, 0, static_cast<std::size_t>(length - used));
}

}  // namespace engine
