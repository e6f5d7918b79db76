#include "engine/audio/openal/openal_mixer.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/audio/spectrum_tap.h"
#include "engine/base/log.h"

namespace engine {
namespace {

struct OneShot {
  ALuint source = 0;
  std::shared_ptr<const AudioClip> clip;
};

struct Voice {
  ALuint source = 0;
  std::shared_ptr<const AudioClip> clip;
  float volume = 1.0f;
  float pitch = 1.0f;
  bool loop = false;
  std::vector<OneShot> one_shots;
};

// One AL buffer per clip, shared by every source that holds the clip.
struct Buffer {
  ALuint name = 0;
  int users = 0;
};

std::string AlErrorText(ALenum code) {
  const ALchar* text = alGetString(code);
  return text ? text : "unknown OpenAL error";
}

class OpenAlMixer final : public AudioMixer {
public:
  OpenAlMixer() {
    // Only the loopback device is used; keep OpenAL from probing (and
    // possibly stalling on) the system's sound servers.
    setenv("ALSOFT_DRIVERS", "null", 1);

    device_ = alcLoopbackOpenDeviceSOFT(nullptr);
    if (!device_) throw AudioBackendError("OpenAL loopback device cannot be opened");
    if (!alcIsRenderFormatSupportedSOFT(device_, kMixRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
      alcCloseDevice(device_);
      throw AudioBackendError("OpenAL loopback device cannot render 48 kHz stereo float");
    }
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,     ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY,            kMixRate,
                                 ALC_HRTF_SOFT,            ALC_FALSE,
                                 0};
    context_ = alcCreateContext(device_, attributes);
    if (!context_) {
      const ALCenum code = alcGetError(device_);
      alcCloseDevice(device_);
      throw AudioBackendError("OpenAL context cannot be created (ALC error " +
                              std::to_string(code) + ")");
    }
    MakeCurrent();
    alListenerf(AL_GAIN, 1.0f);
  }

  ~OpenAlMixer() override {
    std::lock_guard lock(mutex_);
    MakeCurrent();
    for (auto& [id, voice] : voices_) {
      for (OneShot& shot : voice.one_shots) FreeSource(shot.source, shot.clip);
      FreeSource(voice.source, voice.clip);
    }
    voices_.clear();
    if (alcGetThreadContext() == context_) alcSetThreadContext(nullptr);
    if (alcGetCurrentContext() == context_) alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
  }

  OpenAlMixer(const OpenAlMixer&) = delete;
  OpenAlMixer& operator=(const OpenAlMixer&) = delete;

  std::string_view BackendName() const override { return "openal"; }

  VoiceId CreateVoice() override {
    std::lock_guard lock(mutex_);
    MakeCurrent();
    ReapLocked();
    const ALuint source = NewSource();
    if (!source) {
      Log::Error("audio: cannot create a voice, all " + std::to_string(kMaxSources) +
                 " sources are in use");
      return VoiceId::kNone;
    }
    const auto id = static_cast<VoiceId>(++last_id_);
    voices_.emplace(id, Voice{source, nullptr, 1.0f, 1.0f, false, {}});
    return id;
  }

  void DestroyVoice(VoiceId id) override {
    std::lock_guard lock(mutex_);
    auto it = voices_.find(id);
    if (it == voices_.end()) return;
    MakeCurrent();
    Voice& voice = it->second;
    for (OneShot& shot : voice.one_shots) FreeSource(shot.source, shot.clip);
    FreeSource(voice.source, voice.clip);
    voices_.erase(it);
  }

  bool IsValid(VoiceId id) const override {
    std::lock_guard lock(mutex_);
    return voices_.contains(id);
  }

  void SetClip(VoiceId id, std::shared_ptr<const AudioClip> clip) override {
    std::lock_guard lock(mutex_);
    Voice* voice = Find(id);
    if (!voice || voice->clip == clip) return;
    MakeCurrent();
    // A buffer can only be swapped on a source that is not playing.
    alSourceStop(voice->source);
    alSourcei(voice->source, AL_BUFFER, 0);
    if (voice->clip) ReleaseBuffer(voice->clip);
    voice->clip = std::move(clip);
    if (voice->clip) alSourcei(voice->source, AL_BUFFER, static_cast<ALint>(AcquireBuffer(voice->clip)));
  }

  std::shared_ptr<const AudioClip> Clip(VoiceId id) const override {
    std::lock_guard lock(mutex_);
    const Voice* voice = Find(id);
    return voice ? voice->clip : nullptr;
  }

  void SetVolume(VoiceId id, float volume) override {
    std::lock_guard lock(mutex_);
    Voice* voice = Find(id);
    if (!voice) return;
    MakeCurrent();
    voice->volume = ClampVolume(volume);
    alSourcef(voice->source, AL_GAIN, voice->volume);
    for (const OneShot& shot : voice->one_shots) alSourcef(shot.source, AL_GAIN, voice->volume);
  }

  float Volume(VoiceId id) const override {
    std::lock_guard lock(mutex_);
    const Voice* voice = Find(id);
    return voice ? voice->volume : 1.0f;
  }

  void SetPitch(VoiceId id, float pitch) override {
    std::lock_guard lock(mutex_);
    Voice* voice = Find(id);
    if (!voice) return;
    MakeCurrent();
    voice->pitch = ClampPitch(pitch);
    alSourcef(voice->source, AL_PITCH, voice->pitch);
    for (const OneShot& shot : voice->one_shots) alSourcef(shot.source, AL_PITCH, voice->pitch);
  }

  float Pitch(VoiceId id) const override {
    std::lock_guard lock(mutex_);
    const Voice* voice = Find(id);
    return voice ? voice->pitch : 1.0f;
  }

  void SetLoop(VoiceId id, bool loop) override {
    std::lock_guard lock(mutex_);
    Voice* voice = Find(id);
    if (!voice) return;
    MakeCurrent();
    voice->loop = loop;
    alSourcei(voice->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  }

  bool Loop(VoiceId id) const override {
    std::lock_guard lock(mutex_);
    const Voice* voice = Find(id);
    return voice && voice->loop;
  }

  void Play(VoiceId id) override {
    std::lock_guard lock(mutex_);
    Voice* voice = Find(id);
    if (!voice || !voice->clip || voice->clip->Frames() == 0) return;
    MakeCurrent();
    // Rewind first so a playing source restarts from its first frame.
    alSourceRewind(voice->source);
    alSourcePlay(voice->source);
  }

  void Stop(VoiceId id) override {
    std::lock_guard lock(mutex_);
    Voice* voice = Find(id);
    if (!voice) return;
    MakeCurrent();
    alSourceStop(voice->source);
    for (OneShot& shot : voice->one_shots) FreeSource(shot.source, shot.clip);
    voice->one_shots.clear();
  }

  bool IsPlaying(VoiceId id) const override {
    std::lock_guard lock(mutex_);
    const Voice* voice = Find(id);
    if (!voice) return false;
    MakeCurrent();
    ALint state = AL_STOPPED;
    alGetSourcei(voice->source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
  }

  void PlayOneShot(VoiceId id, std::shared_ptr<const AudioClip> clip) override {
    std::lock_guard lock(mutex_);
    Voice* voice = Find(id);
    if (!voice || !clip || clip->Frames() == 0) return;
    MakeCurrent();
    ReapLocked();
    const ALuint source = NewSource();
    if (!source) {
      Log::Warning("audio: one-shot '" + clip->Name() + "' dropped, all " +
                   std::to_string(kMaxSources) + " sources are in use");
      return;
    }
    alSourcef(source, AL_GAIN, voice->volume);
    alSourcef(source, AL_PITCH, voice->pitch);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(AcquireBuffer(clip)));
    alSourcePlay(source);
    voice->one_shots.push_back(OneShot{source, std::move(clip)});
  }

  int SourcesInUse() override {
    std::lock_guard lock(mutex_);
    MakeCurrent();
    ReapLocked();
    return sources_in_use_;
  }

  void SetListenerVolume(float volume) override {
    std::lock_guard lock(mutex_);
    MakeCurrent();
    listener_volume_ = ClampVolume(volume);
    alListenerf(AL_GAIN, listener_volume_);
  }

  float ListenerVolume() const override {
    std::lock_guard lock(mutex_);
    return listener_volume_;
  }

  void Render(float* interleaved_stereo, int frames) override {
    if (!interleaved_stereo || frames <= 0) return;
    // Not under mutex_: OpenAL serialises mixing with source changes itself,
    // and holding our lock here would make the main thread wait on a mix.
    alcRenderSamplesSOFT(device_, interleaved_stereo, frames);
    // Float output is not clamped by OpenAL; the device and the spectrum
    // must see the same, valid samples.
    const std::size_t count = static_cast<std::size_t>(frames) * kMixChannels;
    for (std::size_t i = 0; i < count; ++i) {
      interleaved_stereo[i] = std::clamp(interleaved_stereo[i], -1.0f, 1.0f);
    }
    tap_.Push(interleaved_stereo, frames);
  }

  void GetSpectrum(std::span<float, kSpectrumBins> out) const override { tap_.Compute(out); }

private:
  // OpenAL calls act on the calling thread's context; several mixers (or
  // other users of OpenAL) may exist, so each call makes sure it is ours.
  void MakeCurrent() const {
    if (alcGetThreadContext() != context_) alcSetThreadContext(context_);
  }

  Voice* Find(VoiceId id) {
    auto it = voices_.find(id);
    return it == voices_.end() ? nullptr : &it->second;
  }
  const Voice* Find(VoiceId id) const {
    auto it = voices_.find(id);
    return it == voices_.end() ? nullptr : &it->second;
  }

  // A relative source at the listener that plays its channels straight to
  // the output; 0 when none is left.
  ALuint NewSource() {
    if (sources_in_use_ >= kMaxSources) return 0;
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (const ALenum code = alGetError(); code != AL_NO_ERROR) {
      Log::Warning("audio: OpenAL cannot create a source: " + AlErrorText(code));
      return 0;
    }
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    ++sources_in_use_;
    return source;
  }

  void FreeSource(ALuint source, const std::shared_ptr<const AudioClip>& clip) {
    alSourceStop(source);
    // A buffer still attached to a source cannot be deleted.
    alSourcei(source, AL_BUFFER, 0);
    alDeleteSources(1, &source);
    --sources_in_use_;
    if (clip) ReleaseBuffer(clip);
  }

  // Frees one-shots that have finished.
  void ReapLocked() {
    for (auto& [id, voice] : voices_) {
      std::erase_if(voice.one_shots, [&](OneShot& shot) {
        ALint state = AL_STOPPED;
        alGetSourcei(shot.source, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) return false;
        FreeSource(shot.source, shot.clip);
        return true;
      });
    }
  }

  ALuint AcquireBuffer(const std::shared_ptr<const AudioClip>& clip) {
    Buffer& buffer = buffers_[clip];
    if (buffer.users++ > 0) return buffer.name;
    // A centred mono source comes out of OpenAL 4.5 dB down on each channel
    // while stereo plays at unity; uploading mono as two equal channels
    // makes every clip play at unity.
    std::vector<float> stereo;
    std::span<const float> samples = clip->Samples();
    if (clip->Channels() == 1) {
      stereo.resize(samples.size() * 2);
      for (std::size_t i = 0; i < samples.size(); ++i) stereo[2 * i] = stereo[2 * i + 1] = samples[i];
      samples = stereo;
    }
    alGetError();
    alGenBuffers(1, &buffer.name);
    alBufferData(buffer.name, AL_FORMAT_STEREO_FLOAT32, samples.data(),
                 static_cast<ALsizei>(samples.size_bytes()), clip->SampleRate());
    if (const ALenum code = alGetError(); code != AL_NO_ERROR) {
      Log::Error("audio: clip '" + clip->Name() + "' cannot be uploaded: " + AlErrorText(code));
    }
    return buffer.name;
  }

  void ReleaseBuffer(const std::shared_ptr<const AudioClip>& clip) {
    auto it = buffers_.find(clip);
    if (it == buffers_.end() || --it->second.users > 0) return;
    alDeleteBuffers(1, &it->second.name);
    buffers_.erase(it);
  }

  ALCdevice* device_ = nullptr;
  ALCcontext* context_ = nullptr;
  mutable std::mutex mutex_;
  std::map<VoiceId, Voice> voices_;
  // Keyed by the clip itself, which the map keeps alive while a buffer exists.
  std::map<std::shared_ptr<const AudioClip>, Buffer> buffers_;
  std::uint32_t last_id_ = 0;
  int sources_in_use_ = 0;
  float listener_volume_ = 1.0f;
  SpectrumTap tap_;
};

}  // namespace

std::unique_ptr<AudioMixer> CreateOpenAlMixer() { return std::make_unique<OpenAlMixer>(); }

}  // namespace engine
