#pragma once
// An audio source component: one mixer voice that plays a clip, with a
// volume, a pitch, a loop flag and one-shots on top.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/clip.h"
#include "engine/audio/mixer.h"
#include "engine/core/component.h"

namespace engine {

class AudioSource : public Component {
public:
  CT_COMPONENT(AudioSource)
  AudioSource();
  ~AudioSource() override;

  // A clip given while the source waits for one (ExpectClip) ends the
  // wait and starts a Play asked for meanwhile.
  void SetClip(std::shared_ptr<const AudioClip> clip);
  // The source's clip is still being loaded: a Play before it arrives is
  // kept and happens when SetClip brings it (a Stop forgets it). A Play
  // before any mixer is installed is kept the same way.
  void ExpectClip();
  bool IsWaitingForClip() const { return awaiting_clip_; }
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
  // Before any mixer is installed it is kept (up to kMaxSources of them),
  // and played when the mixer comes; a Stop forgets it.
  void PlayOneShot(std::shared_ptr<const AudioClip> clip);
  // Whether a Play or a one-shot waits for the clip or the mixer.
  bool IsWaitingToPlay() const { return play_when_loaded_ || !pending_shots_.empty(); }

  // The name trace lines use (the clip's name when empty).
  void SetTraceName(std::string name) { trace_name_ = std::move(name); }

  void OnDestroy() override;

  // The mixer every source plays through. Installed before the scene is
  // built, it starts at its own listener volume; installed later (the
  // window brings audio in after its first frame), every live source gets
  // a voice with its clip, volume, pitch and loop, and the mixer the
  // listener volume set meanwhile. nullptr: sources keep state but play
  // nothing.
  static void InstallMixer(AudioMixer* mixer);
  static AudioMixer* mixer();
  // The listener's master volume, 0 to 1.
  static void SetListenerVolume(float volume);
  static float ListenerVolume();
  // Called on the main thread whenever a Play or a one-shot cannot sound
  // yet because no mixer is installed or the source still waits for its
  // clip: the window makes its mixer, and decodes a clip, only once they
  // are asked for. Setting it calls it at once for every live source that
  // already waits to play. One listener; an empty one removes it.
  static void SetDemandListener(std::function<void(AudioSource&)> listener);

private:
  std::string TraceName() const;
  void Demand();
  VoiceId voice_ = VoiceId::kNone;
  // Kept here as well, so a source without a mixer still answers.
  std::shared_ptr<const AudioClip> clip_;
  float volume_ = 1;
  float pitch_ = 1;
  bool loop_ = false;
  std::string trace_name_;
  bool awaiting_clip_ = false;
  bool play_when_loaded_ = false;  // a Play before the clip or the mixer came
  std::vector<std::shared_ptr<const AudioClip>> pending_shots_;  // one-shots before the mixer came
  bool destroyed_ = false;
};

}  // namespace engine
