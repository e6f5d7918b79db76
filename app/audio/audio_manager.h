#pragma once
// The audio manager: plays the app's sounds and music tracks by name,
// fades music, and carries the sound and vibration switches.
#include <memory>
#include <string>
#include <vector>

#include "app/shell/audio_file.h"
#include "engine/core/component.h"
#include "engine/routine/routine.h"
#include "engine/ui/sprite.h"

namespace app {

class AudioManager : public engine::Component {
public:
  CT_COMPONENT(AudioManager)
  static inline engine::Ref<AudioManager> instance;

  engine::Ref<engine::GameObject> SoundIcon;        // carries the sound switch's image
  engine::Ref<engine::GameObject> VibrationButton;  // carries the vibration switch's image
  engine::Sprite sound_on, sound_off;
  engine::Sprite vibration_on, vibration_off;
  std::vector<std::shared_ptr<AudioFile>> audioFiles;
  std::vector<std::shared_ptr<AudioFile>> musicFiles;
  bool vibrate = true;

  // Each starts its entry one frame later; an unknown name logs
  // "Sound name NAME not found!" during the call.
  void Play(const std::string& name);
  // clip once, at once, over whatever sounds.
  void Play(std::shared_ptr<const engine::AudioClip> clip);
  void PlayRandomPitch(const std::string& name);
  void PlayMusic(const std::string& name);
  void StopMusic(const std::string& name);
  void StopAllMusic();
  void StopAllSounds();
  void PlaySequence(const std::string& clip, float time, std::vector<float> pitch);

  void FadeOut(const std::string& name, float duration);
  void FadeIn(const std::string& name, float targetVolume, float duration);

  void Mute();
  void Vibration();
  void MuteON();
  void MuteOFF();

  void Awake() override;
  void Reflect(engine::Reflector& r) override;

private:
  // Implementation detail, owned by the audio subsystem.
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace app
