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

  engine::Ref<engine::SceneObject> SoundIcon;        // carries the sound switch's image
  engine::Ref<engine::SceneObject> VibrationButton;  // carries the vibration switch's image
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
  // Play(clip) for scenarios and buttons: the clip is read from a file
  // under the assets folder (a failure is logged and plays nothing).
  void PlayClip(const std::string& path);
  void PlayRandomPitch(const std::string& name);
  void PlayMusic(const std::string& name);
  void StopMusic(const std::string& name);
  void StopAllMusic();
  void StopAllSounds();
  void PlaySequence(const std::string& clip, float time, std::vector<float> pitch);

  // Fades of music entries on the registered manager; duration in seconds
  // (0 or less: at once), targetVolume 0 to 1. One fade per direction at a
  // time: a second request while one runs (or within `duration` after it
  // ends) logs a conflict line and stops or plays without a fade.
  void FadeOut(const std::string& name, float duration);
  void FadeIn(const std::string& name, float targetVolume, float duration);

  // The sound switch: flips it, swaps the SoundIcon picture, sets the
  // listener volume (0 or 1) and shows a localized toast.
  void Mute();
  // The vibration switch: flips `vibrate`, swaps the icon, shows a toast.
  void Vibration();
  // Listener volume 0, leaving the switch as it is.
  void MuteON();
  // Listener volume 1 unless the user has switched sound off.
  void MuteOFF();

  void Awake() override;
  void Reflect(engine::Reflector& r) override;
  // What scenarios `call` and the scene binds (engine/core/operation.h).
  using Operations = engine::Operations<
      engine::Op<static_cast<void (AudioManager::*)(const std::string&)>(&AudioManager::Play), "name">,
      engine::Op<&AudioManager::PlayClip, "path">,
      engine::Op<&AudioManager::PlayRandomPitch, "name">,
      engine::Op<&AudioManager::PlayMusic, "name">,
      engine::Op<&AudioManager::StopMusic, "name">,
      engine::Op<&AudioManager::StopAllMusic>,
      engine::Op<&AudioManager::StopAllSounds>,
      engine::Op<&AudioManager::PlaySequence, "clip time pitch...">,
      engine::Op<&AudioManager::FadeOut, "name duration">,
      engine::Op<&AudioManager::FadeIn, "name targetVolume duration">,
      engine::Op<&AudioManager::Mute>,
      engine::Op<&AudioManager::Vibration>,
      engine::Op<&AudioManager::MuteON>,
      engine::Op<&AudioManager::MuteOFF>>;

private:
  // The entry of `list` whose audioName equals name (first in list order);
  // nullptr after logging "Sound name NAME not found!".
  static std::shared_ptr<AudioFile> Find(const std::vector<std::shared_ptr<AudioFile>>& list,
                                         const std::string& name);
  void Prepare(AudioFile& entry);

  // Parameters by value: the routines outlive the caller's arguments.
  engine::Routine PlayRoutine(std::string file);
  engine::Routine PlayRandomPitchRoutine(std::string file);
  engine::Routine PlayMusicRoutine(std::string file);
  engine::Routine StopMusicRoutine(std::string file);
  engine::Routine StartPlaySequence(std::string clip, float time, std::vector<float> pitch);
  engine::Routine IFadeOut(std::string fname, float duration);
  engine::Routine IFadeIn(std::string dname, float targetVolume, float duration);

  void SetIcon(const engine::Ref<engine::SceneObject>& icon, const engine::Sprite& sprite);
  static void Toast(const char* source_text);

  // Fade guards: a direction is busy from its start until `duration`
  // seconds after it has finished.
  bool fadeOut = false;
  bool fadeIn = false;
  // Names of the latest fade-in and fade-out that started; never cleared.
  std::string fadeInUsedString;
  std::string fadeOutUsedString;
  bool mute = false;  // the user's sound switch is off
  engine::RoutineId sequence_;  // the running PlaySequence, if any
};

}  // namespace app
