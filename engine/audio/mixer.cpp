/*
 * Holds what the backends share: the clamping rules, the play listener, and the choice between
 * OpenAL and the null mixer.
 */
#include "engine/audio/mixer.h"

#include <cmath>

#include "engine/audio/null/null_mixer.h"
#include "engine/audio/openal/openal_mixer.h"
#include "engine/base/log.h"

namespace engine {

float ClampVolume(float volume) {
  if (!(volume > 0.0f)) return 0.0f;  // also NaN
  return volume < 1.0f ? volume : 1.0f;
}

float ClampPitch(float pitch) {
  // Tested first, since NaN fails both comparisons below and would be returned unchanged.
  if (std::isnan(pitch)) return 1.0f;
  if (pitch < kMinPitch) return kMinPitch;
  return pitch > kMaxPitch ? kMaxPitch : pitch;
}

void AudioMixer::SetPlayListener(std::function<void()> listener) {
  std::lock_guard lock(listener_mutex_);
  play_listener_ = std::move(listener);
}

void AudioMixer::NotifyPlay() {
  // The lock is held during the call, so SetPlayListener waits for a running listener; a listener
  // that calls it would deadlock.
  std::lock_guard lock(listener_mutex_);
  if (play_listener_) play_listener_();
}

std::unique_ptr<AudioMixer> CreateMixer() {
  try {
    return CreateOpenAlMixer();
  } catch (const AudioBackendError& e) {
    Log::Warning(std::string("audio: ") + e.what() + "; continuing without sound");
  }
  return CreateNullMixer();
}

}  // namespace engine
