#include "engine/audio/openal/openal_mixer.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/clip_stream.h"
#include "engine/audio/voice_table.h"
#include "engine/base/log.h"
#include "engine/platform/optional_libraries.h"

namespace engine {
namespace {

struct OneShot {
  ALuint source = 0;
  std::shared_ptr<const AudioClip> clip;
};

// Source frames per streaming buffer (about 85 ms at 48 kHz).
constexpr int kStreamChunkFrames = 4096;

// A streamed clip on its voice: a decoder and the buffers queued on the
// source. The queue is topped up before every mix, so it never runs dry
// and what is heard depends only on how much has been rendered.
struct Stream {
  std::unique_ptr<ClipStream> decoder;
  std::vector<ALuint> spare;                       // buffers not queued
  std::deque<std::pair<ALuint, int>> queued;       // buffer, its source frames
  std::int64_t queued_frames = 0;                  // source frames of `queued`
  bool active = false;  // between Play and Stop (or the end of the file)
  bool ended = false;   // the decoder has run dry and nothing loops
  std::vector<float> scratch;
};

struct Voice : VoiceSettings {
  ALuint source = 0;
  std::vector<OneShot> one_shots;
  std::unique_ptr<Stream> stream;  // for a streamed clip
};

// One AL buffer per clip, shared by every source that holds the clip.
struct Buffer {
  ALuint name = 0;
  int users = 0;
  bool pinned = false;  // holds a HandToMixer clip's only copy: kept while the mixer lives
};

std::string AlErrorText(ALenum code) {
  const ALchar* text = alGetString(code);
  return text ? text : "unknown OpenAL error";
}

class OpenAlMixer final : public VoiceTableMixer<Voice> {
public:
  OpenAlMixer() {
    // Only the loopback device is used; keep OpenAL from probing (and
    // possibly stalling on) the system's sound servers.
    setenv("ALSOFT_DRIVERS", "null", 1);

    device_ = alcLoopbackOpenDeviceSOFT(nullptr);
    if (!device_) {
      const std::string why = LoadError(OptionalLibrary::OpenAl);
      throw AudioBackendError("OpenAL loopback device cannot be opened" + (why.empty() ? "" : " (" + why + ")"));
    }
    if (!alcIsRenderFormatSupportedSOFT(device_, kMixRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
      alcCloseDevice(device_);
      throw AudioBackendError("OpenAL loopback device cannot render 48 kHz stereo float");
    }
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,     ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY,            kMixRate,
                                 ALC_HRTF_SOFT,            ALC_FALSE,
                                 // No effect sends: each voice's send state
                                 // costs memory (0.7 MiB over the context's
                                 // 256 voices) and nothing here uses one.
                                 ALC_MAX_AUXILIARY_SENDS,  0,
                                 0};
    context_ = alcCreateContext(device_, attributes);
    if (!context_) {
      const ALCenum code = alcGetError(device_);
      alcCloseDevice(device_);
      throw AudioBackendError("OpenAL context cannot be created (ALC error " +
                              std::to_string(code) + ")");
    }
    // The thread that makes the mixer may end long before it (the audio
    // worker): the context is its own only for these calls.
    const ContextScope scope(context_);
    alListenerf(AL_GAIN, 1.0f);
    mono_unity_ = MeasureMonoUnity();
  }

  ~OpenAlMixer() override {
    std::lock_guard lock(mutex_);
    ALCcontext* const previous = alcGetThreadContext();
    alcSetThreadContext(context_);
    for (auto& [id, voice] : voices_) {
      for (OneShot& shot : voice.one_shots) FreeSource(shot.source, shot.clip);
      FreeVoiceSource(voice);
    }
    voices_.clear();
    for (auto& [clip, buffer] : buffers_) alDeleteBuffers(1, &buffer.name);
    buffers_.clear();
    alcSetThreadContext(previous == context_ ? nullptr : previous);
    if (alcGetCurrentContext() == context_) alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
  }

  OpenAlMixer(const OpenAlMixer&) = delete;
  OpenAlMixer& operator=(const OpenAlMixer&) = delete;

  std::string_view BackendName() const override { return "openal"; }

  VoiceId CreateVoice() override {
    std::lock_guard lock(mutex_);
    const ContextScope scope(context_);
    ReapLocked();
    const ALuint source = NewSource();
    if (!source) {
      LogNoSourceForVoice();
      return VoiceId::kNone;
    }
    Voice voice;
    voice.source = source;
    return voices_.Add(std::move(voice));
  }

  void DestroyVoice(VoiceId id) override {
    std::lock_guard lock(mutex_);
    Voice* voice = voices_.Find(id);
    if (!voice) return;
    const ContextScope scope(context_);
    for (OneShot& shot : voice->one_shots) FreeSource(shot.source, shot.clip);
    FreeVoiceSource(*voice);
    voices_.Erase(id);
  }

  void SetClip(VoiceId id, std::shared_ptr<const AudioClip> clip) override {
    std::lock_guard lock(mutex_);
    Voice* voice = voices_.Find(id);
    if (!voice || voice->clip == clip) return;
    const ContextScope scope(context_);
    // A buffer can only be swapped on a source that is not playing.
    alSourceStop(voice->source);
    alSourcei(voice->source, AL_BUFFER, 0);
    if (voice->stream) {
      DeleteStream(*voice->stream);
      voice->stream.reset();
    } else if (voice->clip) {
      ReleaseBuffer(voice->clip);
    }
    voice->clip = std::move(clip);
    alSourcef(voice->source, AL_GAIN, Gain(voice->clip, voice->volume));
    if (!voice->clip) return;
    if (voice->clip->IsStreamed()) {
      // The stream loops by itself; a looping queue would replay its buffers.
      voice->stream = std::make_unique<Stream>();
      alSourcei(voice->source, AL_LOOPING, AL_FALSE);
    } else {
      alSourcei(voice->source, AL_LOOPING, voice->loop ? AL_TRUE : AL_FALSE);
      alSourcei(voice->source, AL_BUFFER, static_cast<ALint>(AcquireBuffer(voice->clip)));
    }
  }

  void SetVolume(VoiceId id, float volume) override {
    std::lock_guard lock(mutex_);
    Voice* voice = voices_.Find(id);
    if (!voice) return;
    const ContextScope scope(context_);
    voice->volume = ClampVolume(volume);
    alSourcef(voice->source, AL_GAIN, Gain(voice->clip, voice->volume));
    for (const OneShot& shot : voice->one_shots) alSourcef(shot.source, AL_GAIN, Gain(shot.clip, voice->volume));
  }

  void SetPitch(VoiceId id, float pitch) override {
    std::lock_guard lock(mutex_);
    Voice* voice = voices_.Find(id);
    if (!voice) return;
    const ContextScope scope(context_);
    voice->pitch = ClampPitch(pitch);
    alSourcef(voice->source, AL_PITCH, voice->pitch);
    for (const OneShot& shot : voice->one_shots) alSourcef(shot.source, AL_PITCH, voice->pitch);
  }

  void SetLoop(VoiceId id, bool loop) override {
    std::lock_guard lock(mutex_);
    Voice* voice = voices_.Find(id);
    if (!voice) return;
    const ContextScope scope(context_);
    voice->loop = loop;
    if (!voice->stream) alSourcei(voice->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  }

  void Play(VoiceId id) override {
    std::lock_guard lock(mutex_);
    Voice* voice = voices_.Find(id);
    if (!voice || !voice->clip || voice->clip->Frames() == 0) return;
    const ContextScope scope(context_);
    if (voice->stream) {
      StartStream(*voice);
    } else {
      // Rewind first so a playing source restarts from its first frame.
      alSourceRewind(voice->source);
      alSourcePlay(voice->source);
    }
    NotifyPlay();
  }

  void Stop(VoiceId id) override {
    std::lock_guard lock(mutex_);
    Voice* voice = voices_.Find(id);
    if (!voice) return;
    const ContextScope scope(context_);
    alSourceStop(voice->source);
    if (voice->stream) voice->stream->active = false;
    for (OneShot& shot : voice->one_shots) FreeSource(shot.source, shot.clip);
    voice->one_shots.clear();
  }

  bool IsPlaying(VoiceId id) const override {
    std::lock_guard lock(mutex_);
    const Voice* voice = voices_.Find(id);
    if (!voice) return false;
    const ContextScope scope(context_);
    ALint state = AL_STOPPED;
    alGetSourcei(voice->source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
  }

  void PlayOneShot(VoiceId id, std::shared_ptr<const AudioClip> clip) override {
    std::lock_guard lock(mutex_);
    Voice* voice = voices_.Find(id);
    if (!voice || !clip || clip->Frames() == 0) return;
    if (clip->IsStreamed()) {
      Log::Warning("audio: one-shot '" + clip->Name() + "' dropped, a streamed clip plays only as a voice's clip");
      return;
    }
    const ContextScope scope(context_);
    ReapLocked();
    const ALuint source = NewSource();
    if (!source) {
      LogNoSourceForOneShot(*clip);
      return;
    }
    alSourcef(source, AL_GAIN, Gain(clip, voice->volume));
    alSourcef(source, AL_PITCH, voice->pitch);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(AcquireBuffer(clip)));
    alSourcePlay(source);
    voice->one_shots.push_back(OneShot{source, std::move(clip)});
    NotifyPlay();
  }

  int SourcesInUse() override {
    std::lock_guard lock(mutex_);
    const ContextScope scope(context_);
    ReapLocked();
    return sources_in_use_;
  }

  void SetListenerVolume(float volume) override {
    std::lock_guard lock(mutex_);
    const ContextScope scope(context_);
    listener_volume_ = ClampVolume(volume);
    alListenerf(AL_GAIN, listener_volume_);
  }

  void Render(float* interleaved_stereo, int frames) override {
    if (!interleaved_stereo || frames <= 0) return;
    TopUpStreams(frames);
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

  bool IsQuiet() override {
    std::lock_guard lock(mutex_);
    const ContextScope scope(context_);
    ReapLocked();
    for (const auto& [id, voice] : voices_) {
      ALint state = AL_STOPPED;
      alGetSourcei(voice.source, AL_SOURCE_STATE, &state);
      if (state == AL_PLAYING || !voice.one_shots.empty() || (voice.stream && voice.stream->active)) return false;
    }
    return true;
  }

private:
  // OpenAL calls act on the calling thread's context; several mixers (or
  // other users of OpenAL) may exist, so each call makes sure it is ours.
  // For the length of one call only: the calling thread gets back the
  // context it had, so a thread that used the mixer (the silent clock, the
  // audio worker) ends without one, which OpenAL would report as a leak.
  class ContextScope {
  public:
    explicit ContextScope(ALCcontext* context)
        : previous_(alcGetThreadContext()), changed_(previous_ != context) {
      if (changed_) alcSetThreadContext(context);
    }
    ~ContextScope() {
      if (changed_) alcSetThreadContext(previous_);
    }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

  private:
    ALCcontext* previous_;
    bool changed_;
  };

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
    // Mono plays above a gain of 1 to come out at unity (see Gain).
    alSourcef(source, AL_MAX_GAIN, 4.0f);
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

  void FreeVoiceSource(Voice& voice) {
    if (voice.stream) {
      alSourceStop(voice.source);
      alSourcei(voice.source, AL_BUFFER, 0);
      DeleteStream(*voice.stream);
      voice.stream.reset();
      FreeSource(voice.source, nullptr);
    } else {
      FreeSource(voice.source, voice.clip);
    }
  }

  // The source must be stopped with its queue cleared.
  static void DeleteStream(Stream& stream) {
    for (const auto& [buffer, frames] : stream.queued) stream.spare.push_back(buffer);
    stream.queued.clear();
    stream.queued_frames = 0;
    if (!stream.spare.empty()) alDeleteBuffers(static_cast<ALsizei>(stream.spare.size()), stream.spare.data());
    stream.spare.clear();
  }

  // Play for a streamed clip: from the first frame with a fresh queue.
  void StartStream(Voice& voice) {
    Stream& stream = *voice.stream;
    alSourceStop(voice.source);
    alSourcei(voice.source, AL_BUFFER, 0);  // unqueues every buffer
    for (const auto& [buffer, frames] : stream.queued) stream.spare.push_back(buffer);
    stream.queued.clear();
    stream.queued_frames = 0;
    stream.active = false;
    stream.ended = false;
    std::string error;
    if (stream.decoder) {
      if (!stream.decoder->Rewind()) stream.decoder.reset();
    }
    if (!stream.decoder) stream.decoder = ClipStream::Open(voice.clip->StreamPath(), &error);
    if (!stream.decoder) {
      Log::Error("audio: cannot stream '" + voice.clip->Name() + "': " + error);
      return;
    }
    stream.active = true;
    Fill(voice, 2 * kStreamChunkFrames);
    if (!stream.queued.empty()) alSourcePlay(voice.source);
    else stream.active = false;
  }

  // Queues decoded audio until at least `needed` source frames wait ahead
  // of the play position (or the file has ended without a loop).
  void Fill(Voice& voice, std::int64_t needed) {
    Stream& stream = *voice.stream;
    const int channels = voice.clip->Channels();
    while (stream.queued_frames < needed && !stream.ended) {
      stream.scratch.resize(static_cast<std::size_t>(kStreamChunkFrames) * static_cast<std::size_t>(channels));
      int got = 0;
      bool rewound = false;
      while (got < kStreamChunkFrames) {
        const int n = stream.decoder->Read(stream.scratch.data() + static_cast<std::size_t>(got) * channels,
                                           kStreamChunkFrames - got);
        if (n > 0) {
          got += n;
          rewound = false;
          continue;
        }
        // The end: a looping voice goes on from the first frame in the
        // same buffer, so the loop point has no gap.
        if (!voice.loop || rewound || !stream.decoder->Rewind()) {
          stream.ended = true;
          break;
        }
        rewound = true;
      }
      if (got == 0) break;
      ALuint buffer = 0;
      if (!stream.spare.empty()) {
        buffer = stream.spare.back();
        stream.spare.pop_back();
      } else {
        alGenBuffers(1, &buffer);
      }
      UploadBuffer(buffer, std::span<const float>(stream.scratch.data(), static_cast<std::size_t>(got) * channels),
                   channels, voice.clip->SampleRate(), voice.clip->Name());
      alSourceQueueBuffers(voice.source, 1, &buffer);
      stream.queued.emplace_back(buffer, got);
      stream.queued_frames += got;
    }
  }

  // Before a mix of `frames` output frames: every playing stream gets back
  // its played buffers and enough new ones to cover the mix.
  void TopUpStreams(int frames) {
    std::lock_guard lock(mutex_);
    // On the device's thread the context is set only while a stream needs
    // it and taken back, so that the thread can end without one.
    std::optional<ContextScope> scope;
    for (auto& [id, voice] : voices_) {
      if (!voice.stream || !voice.stream->active) continue;
      if (!scope) scope.emplace(context_);
      Stream& stream = *voice.stream;
      ALint processed = 0;
      alGetSourcei(voice.source, AL_BUFFERS_PROCESSED, &processed);
      for (; processed > 0 && !stream.queued.empty(); --processed) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(voice.source, 1, &buffer);
        stream.queued_frames -= stream.queued.front().second;
        stream.queued.pop_front();
        stream.spare.push_back(buffer);
      }
      ALint state = AL_STOPPED;
      alGetSourcei(voice.source, AL_SOURCE_STATE, &state);
      if (state != AL_PLAYING && stream.ended) {
        stream.active = false;  // played to its end
        continue;
      }
      ALint offset = 0;
      alGetSourcei(voice.source, AL_SAMPLE_OFFSET, &offset);
      const double rate = static_cast<double>(voice.clip->SampleRate()) / kMixRate;
      const auto needed = static_cast<std::int64_t>(std::ceil(frames * static_cast<double>(voice.pitch) * rate)) +
                          kStreamChunkFrames + offset;
      Fill(voice, needed);
      // A queue that ran dry (it never should) starts again where it is.
      if (state == AL_STOPPED && !stream.queued.empty()) alSourcePlay(voice.source);
    }
  }

  // Mono stays mono in OpenAL's copy (half the memory of two equal channels).
  static void UploadBuffer(ALuint name, std::span<const float> samples, int channels, int rate,
                           const std::string& clip_name) {
    alGetError();
    alBufferData(name, channels == 1 ? AL_FORMAT_MONO_FLOAT32 : AL_FORMAT_STEREO_FLOAT32, samples.data(),
                 static_cast<ALsizei>(samples.size_bytes()), rate);
    if (const ALenum code = alGetError(); code != AL_NO_ERROR)
      Log::Error("audio: clip '" + clip_name + "' cannot be uploaded: " + AlErrorText(code));
  }

  // A centred mono source comes out of OpenAL about 4.5 dB down on each
  // channel while stereo plays at unity: mono sources play at volume times
  // the factor that undoes it, so every clip at volume 1 plays at unity.
  float Gain(const std::shared_ptr<const AudioClip>& clip, float volume) const {
    return clip && clip->Channels() == 1 ? volume * mono_unity_ : volume;
  }

  // The factor, measured on this OpenAL: a constant mono level played
  // centred, read back after the start's gain ramp.
  float MeasureMonoUnity() {
    constexpr int kFrames = 2048;
    constexpr float kLevel = 0.5f;
    const std::vector<float> level(kFrames, kLevel);
    ALuint buffer = 0, source = 0;
    alGetError();
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO_FLOAT32, level.data(), static_cast<ALsizei>(kFrames * sizeof(float)), kMixRate);
    alGenSources(1, &source);
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcePlay(source);
    std::vector<float> out(static_cast<std::size_t>(kFrames / 2) * kMixChannels);
    alcRenderSamplesSOFT(device_, out.data(), kFrames / 2);
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);
    alDeleteSources(1, &source);
    alDeleteBuffers(1, &buffer);
    const float heard = out[out.size() - 2];
    if (alGetError() != AL_NO_ERROR || !(heard > 0.1f && heard <= kLevel)) return 1.0f / 0.5956622f;
    return kLevel / heard;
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
    if (buffer.users++ > 0 || buffer.pinned) return buffer.name;
    alGenBuffers(1, &buffer.name);
    if (clip->HandsSamplesToMixer() && clip->Samples().empty()) {
      Log::Error("audio: clip '" + clip->Name() + "' has handed its samples to another mixer");
      return buffer.name;
    }
    UploadBuffer(buffer.name, clip->Samples(), clip->Channels(), clip->SampleRate(), clip->Name());
    if (clip->HandsSamplesToMixer()) {
      // OpenAL's copy is the only one from now on; it cannot be made again.
      buffer.pinned = true;
      clip->ReleaseSamples();
    }
    return buffer.name;
  }

  void ReleaseBuffer(const std::shared_ptr<const AudioClip>& clip) {
    auto it = buffers_.find(clip);
    if (it == buffers_.end() || --it->second.users > 0 || it->second.pinned) return;
    alDeleteBuffers(1, &it->second.name);
    buffers_.erase(it);
  }

  ALCdevice* device_ = nullptr;
  ALCcontext* context_ = nullptr;
  // Keyed by the clip itself, which the map keeps alive while a buffer exists.
  std::map<std::shared_ptr<const AudioClip>, Buffer> buffers_;
  int sources_in_use_ = 0;
  float mono_unity_ = 1.0f;
};

}  // namespace

std::unique_ptr<AudioMixer> CreateOpenAlMixer() { return std::make_unique<OpenAlMixer>(); }

}  // namespace engine
