/*
 * Each audio source keeps its own clip, volume, pitch, loop flag and waiting plays, and passes
 * changes on to the one installed mixer when there is one. Without a mixer, or while a clip is
 * still awaited, a Play is remembered and the demand listener is told; SetClip or InstallMixer
 * later starts it. The set of live sources lets a mixer or listener that arrives late catch up
 * with sources made earlier. The mixer pointer, master volume, listener and set are shared by the
 * whole process without a lock.
 */
#include "engine/audio/audio_source.h"

#include <cstdio>
#include <string>
#include <vector>
#include <unordered_set>

#include "engine/base/log.h"
#include "engine/base/process_state.h"

namespace engine {
namespace {
AudioMixer* g_mixer = nullptr;
float g_listener_volume = 1;
// A function-local static is built on first use, so it exists even when reached during static
// initialisation.
std::function<void(AudioSource&)>& DemandListener() {
  static std::function<void(AudioSource&)> listener;
  return listener;
}
// Every live source (main thread), for a mixer installed after them.
std::unordered_set<AudioSource*>& LiveSources() {
  static std::unordered_set<AudioSource*> sources;
  return sources;
}

// The mixer is its owner's; uninstalling it also puts the listener volume back to 1.
const ProcessState kMixerState{"audio mixer", [] { AudioSource::InstallMixer(nullptr); }};
// Each source leaves the list as it is destroyed.
const ProcessState kSourcesState{"live audio sources", [] { AudioSource::SetDemandListener({}); }};
// Has no function of its own because InstallMixer(nullptr), run by kMixerState, already resets the
// volume.
const ProcessState kListenerVolumeState{"listener (master) volume", nullptr};

std::string Fixed(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(v));
  return buf;
}
}  // namespace

void AudioSource::InstallMixer(AudioMixer* mixer) {
  g_mixer = mixer;
  // With no live sources the mixer's own volume wins over one set earlier. With a null mixer the
  // handles are only forgotten, as there is no mixer left to ask.
  if (LiveSources().empty() || !mixer) {
    g_listener_volume = mixer ? mixer->ListenerVolume() : 1;
    for (AudioSource* source : LiveSources()) source->voice_ = VoiceId::kNone;
    return;
  }
  mixer->SetListenerVolume(g_listener_volume);
  for (AudioSource* source : LiveSources()) {
    // A source past OnDestroy stays in the set until its destructor runs; it must not get a new
    // voice.
    if (source->destroyed_) continue;
    source->voice_ = mixer->CreateVoice();
    mixer->SetClip(source->voice_, source->clip_);
    mixer->SetVolume(source->voice_, source->volume_);
    mixer->SetPitch(source->voice_, source->pitch_);
    mixer->SetLoop(source->voice_, source->loop_);
    // A source still awaiting its clip keeps the flag, and SetClip starts it later. The settings
    // above go first, so playback begins with them.
    if (source->play_when_loaded_ && !source->awaiting_clip_) {
      source->play_when_loaded_ = false;
      mixer->Play(source->voice_);
    }
    // The swap leaves pending_shots_ empty, so IsWaitingToPlay no longer counts them. The shots
    // play at the volume and pitch the source has now, not those it had when they were asked for.
    std::vector<std::shared_ptr<const AudioClip>> shots;
    shots.swap(source->pending_shots_);
    for (auto& shot : shots) mixer->PlayOneShot(source->voice_, std::move(shot));
  }
}
AudioMixer* AudioSource::mixer() { return g_mixer; }

void AudioSource::SetDemandListener(std::function<void(AudioSource&)> listener) {
  DemandListener() = std::move(listener);
  if (!DemandListener()) return;
  // A copy: the listener may not change the set, but a source made or
  // destroyed by it must not break the walk.
  const std::vector<AudioSource*> sources(LiveSources().begin(), LiveSources().end());
  // Membership is tested before the pointer is followed, since an earlier listener call may have
  // destroyed that source.
  for (AudioSource* source : sources)
    if (LiveSources().contains(source) && !source->destroyed_ && source->IsWaitingToPlay()) source->Demand();
}

void AudioSource::Demand() {
  if (const auto& listener = DemandListener()) listener(*this);
}

void AudioSource::SetListenerVolume(float volume) {
  const float v = ClampVolume(volume);
  if (v != g_listener_volume) Log::Trace("master volume " + Fixed(v));
  g_listener_volume = v;
  if (g_mixer) g_mixer->SetListenerVolume(v);
}

float AudioSource::ListenerVolume() { return g_listener_volume; }

AudioSource::AudioSource() {
  if (g_mixer) voice_ = g_mixer->CreateVoice();
  LiveSources().insert(this);
}

AudioSource::~AudioSource() {
  LiveSources().erase(this);
  // After OnDestroy the handle is kNone, so the voice is not destroyed twice.
  if (g_mixer && voice_ != VoiceId::kNone) g_mixer->DestroyVoice(voice_);
}

void AudioSource::OnDestroy() {
  if (g_mixer && voice_ != VoiceId::kNone) g_mixer->DestroyVoice(voice_);
  voice_ = VoiceId::kNone;
  destroyed_ = true;
}

std::string AudioSource::TraceName() const {
  if (!trace_name_.empty()) return trace_name_;
  return clip_ ? clip_->Name() : std::string("(no clip)");
}

void AudioSource::SetClip(std::shared_ptr<const AudioClip> clip) {
  if (!clip && awaiting_clip_) return;  // still on its way
  clip_ = std::move(clip);
  if (g_mixer) g_mixer->SetClip(voice_, clip_);
  // A Play kept only for want of a mixer is left for InstallMixer.
  if (!clip_ || !awaiting_clip_) return;
  awaiting_clip_ = false;
  // Without a mixer the flag stays set; awaiting_clip_ is now false, so InstallMixer will start
  // the clip.
  if (play_when_loaded_ && g_mixer) {
    play_when_loaded_ = false;
    g_mixer->Play(voice_);
  }
}

void AudioSource::ExpectClip() {
  if (!clip_) awaiting_clip_ = true;
}
std::shared_ptr<const AudioClip> AudioSource::clip() const { return clip_; }

void AudioSource::SetVolume(float volume) {
  volume_ = ClampVolume(volume);
  if (g_mixer) g_mixer->SetVolume(voice_, volume_);
}
float AudioSource::volume() const { return volume_; }

void AudioSource::SetPitch(float pitch) {
  pitch_ = ClampPitch(pitch);
  if (g_mixer) g_mixer->SetPitch(voice_, pitch_);
}
float AudioSource::pitch() const { return pitch_; }

void AudioSource::SetLoop(bool loop) {
  loop_ = loop;
  if (g_mixer) g_mixer->SetLoop(voice_, loop);
}
bool AudioSource::loop() const { return loop_; }

void AudioSource::Play() {
  Log::Trace("sound play " + TraceName() + " pitch " + Fixed(pitch_) + " volume " + Fixed(volume_));
  if (awaiting_clip_ || !g_mixer) {
    // Set before Demand, so a listener that installs a mixer or gives the clip at once finds the
    // Play and starts it.
    play_when_loaded_ = true;
    Demand();
    return;
  }
  g_mixer->Play(voice_);
}

void AudioSource::Stop() {
  // awaiting_clip_ is left alone: a clip that arrives later is still taken, but does not start.
  play_when_loaded_ = false;
  pending_shots_.clear();
  if (IsPlaying()) Log::Trace("sound stop " + TraceName());
  if (g_mixer) g_mixer->Stop(voice_);
}

bool AudioSource::IsPlaying() const { return g_mixer && g_mixer->IsPlaying(voice_); }

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> clip) {
  if (!clip) return;
  Log::Trace("oneshot " + clip->Name() + " pitch " + Fixed(pitch_) + " volume " + Fixed(volume_));
  if (g_mixer) {
    g_mixer->PlayOneShot(voice_, std::move(clip));
    return;
  }
  // With kMaxSources at 256, the 257th waiting shot is dropped and the listener is not called for
  // it.
  if (pending_shots_.size() >= static_cast<std::size_t>(kMaxSources)) {
    Log::Warning("audio: one-shot '" + clip->Name() + "' dropped, " + std::to_string(kMaxSources) +
                 " already wait for the mixer");
    return;
  }
  pending_shots_.push_back(std::move(clip));
  Demand();
}

}  // namespace engine
