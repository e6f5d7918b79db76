#pragma once
// The voice bookkeeping both mixers share: the table of voices by handle,
// what every voice holds whatever plays it (clip, volume, pitch, loop), the
// getters that read it, the listener volume and the spectrum of the
// output. A backend derives from VoiceTableMixer<ItsVoice>, where ItsVoice
// derives from VoiceSettings and adds what the backend plays it with.
//
// Threads: as AudioMixer; the getters take the backend's lock (`mutex_`).
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>

#include "engine/audio/clip.h"
#include "engine/audio/mixer.h"
#include "engine/audio/spectrum_tap.h"

namespace engine {

// What a voice holds in every backend; a new voice's values.
struct VoiceSettings {
  std::shared_ptr<const AudioClip> clip;
  float volume = 1.0f;
  float pitch = 1.0f;
  bool loop = false;
};

// Voices by handle. Handles are never reused; the first is 1.
template <class Voice>
class VoiceTable {
public:
  VoiceId Add(Voice voice) {
    const auto id = static_cast<VoiceId>(++last_id_);
    voices_.emplace(id, std::move(voice));
    return id;
  }
  void Erase(VoiceId id) { voices_.erase(id); }
  bool Contains(VoiceId id) const { return voices_.contains(id); }
  Voice* Find(VoiceId id) {
    auto it = voices_.find(id);
    return it == voices_.end() ? nullptr : &it->second;
  }
  const Voice* Find(VoiceId id) const {
    auto it = voices_.find(id);
    return it == voices_.end() ? nullptr : &it->second;
  }
  // The voice's settings, or a new voice's for an unknown id.
  const VoiceSettings& SettingsOf(VoiceId id) const {
    static const VoiceSettings kNew;
    const Voice* voice = Find(id);
    return voice ? *voice : kNew;
  }
  std::size_t size() const { return voices_.size(); }
  void clear() { voices_.clear(); }
  // In handle order, as (id, voice).
  auto begin() { return voices_.begin(); }
  auto end() { return voices_.end(); }
  auto begin() const { return voices_.begin(); }
  auto end() const { return voices_.end(); }

private:
  std::map<VoiceId, Voice> voices_;
  std::uint32_t last_id_ = 0;
};

// The lines a backend writes when it runs out of sources.
void LogNoSourceForVoice();
void LogNoSourceForOneShot(const AudioClip& clip);

template <class Voice>
class VoiceTableMixer : public AudioMixer {
public:
  bool IsValid(VoiceId id) const final {
    std::lock_guard lock(mutex_);
    return voices_.Contains(id);
  }
  std::shared_ptr<const AudioClip> Clip(VoiceId id) const final {
    std::lock_guard lock(mutex_);
    return voices_.SettingsOf(id).clip;
  }
  float Volume(VoiceId id) const final {
    std::lock_guard lock(mutex_);
    return voices_.SettingsOf(id).volume;
  }
  float Pitch(VoiceId id) const final {
    std::lock_guard lock(mutex_);
    return voices_.SettingsOf(id).pitch;
  }
  bool Loop(VoiceId id) const final {
    std::lock_guard lock(mutex_);
    return voices_.SettingsOf(id).loop;
  }
  float ListenerVolume() const final {
    std::lock_guard lock(mutex_);
    return listener_volume_;
  }
  void GetSpectrum(std::span<float, kSpectrumBins> out) const final { tap_.Compute(out); }

protected:
  mutable std::mutex mutex_;
  VoiceTable<Voice> voices_;
  float listener_volume_ = 1.0f;
  SpectrumTap tap_;
};

}  // namespace engine
