#pragma once
// An audio source component: one mixer voice that plays a clip, with a
// volume, a pitch, a loop flag and one-shots on top.
#include <memory>
#include <string>

#include "engine/audio/clip.h"
#include "engine/audio/mixer.h"
#include "engine/core/component.h"

namespace engine {

class AudioSource : public Component {
public:
  CT_COMPONENT(AudioSource)
  AudioSource();
  ~AudioSource() override;

  void SetClip(std::shared_ptr<const AudioClip> clip);
  std::shared_ptr<const AudioClip> clip() const;
  // 0 to 1; values outside are clamped.
  void SetVolume(float volume);
  float volume() const;
  // 1 is normal speed.
  void SetPitch(float pitch);
  float pitch() const;
  void SetLoop(bool loop);
  bool loop() const;

  // From the beginning; restarts a clip that plays.
  void Play();
  void Stop();
  bool IsPlaying() const;
  // clip once on top of what the source plays, at its volume and pitch.
  void PlayOneShot(std::shared_ptr<const AudioClip> clip);

  // The name trace lines use (the clip's name when empty).
  void SetTraceName(std::string name) { trace_name_ = std::move(name); }

  void OnDestroy() override;

  // The mixer every source plays through; the host installs it before the
  // scene is built. nullptr: sources keep state but play nothing.
  static void InstallMixer(AudioMixer* mixer);
  static AudioMixer* mixer();
  // The listener's master volume, 0 to 1.
  static void SetListenerVolume(float volume);
  static float ListenerVolume();

private:
  std::string TraceName() const;
  VoiceId voice_ = VoiceId::kNone;
  // Kept here as well, so a source without a mixer still answers.
  std::shared_ptr<const AudioClip> clip_;
  float volume_ = 1;
  float pitch_ = 1;
  bool loop_ = false;
  std::string trace_name_;
};

}  // namespace engine
