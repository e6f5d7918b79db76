#pragma once
// The translator controller: the record-and-answer flow (hold the record
// button, let go, get cat sounds or a cat's message), the soundboard with
// its unlocks, the music tracks, and the links to the maker's other apps.
//
// Answers, in seconds after the release of a hold of at least one second:
//   human to cat (translator 0): one "dogcat" sound per second held, every
//     0.5 s from 0.5 s on, then a 2 s cool-down; the record button is
//     blocked until the cool-down ends;
//   cat to human (any other value): the translating indicator from 0 to
//     5.2 s, an interstitial opportunity at 4 s, then a random message of
//     `msgs` (localized) in the answer popup, with its voice line "N"
//     (N = index + 1) on a device whose system language is Portuguese.
// A shorter hold plays "beep-down" and toasts "Press and Hold to record!".
//
// Unlocks live in the preference store: the key is a sound's name, or
// "music" + track number; only its presence counts.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/routine/routine.h"

namespace app {

class AudioViz;

class APPManager : public engine::Component {
public:
  CT_COMPONENT(APPManager)
  static inline engine::Ref<APPManager> instance;

  int translator = 0;  // 0: human to cat; any other value: cat to human
  engine::Ref<engine::SceneObject> humantocat;
  engine::Ref<engine::SceneObject> cattohuman;
  engine::Ref<engine::SceneObject> answer;     // carries the message's text label
  engine::Ref<engine::SceneObject> popup_msg;  // the message popup
  engine::Ref<engine::SceneObject> rotator;    // the translating indicator
  engine::Ref<engine::SceneObject> recbutton;  // a Button and an EventTrigger
  // Children: one sound button each, named after its sound; child 1 of
  // each is its lock marker.
  engine::Ref<engine::SceneObject> Buttons;
  // Children "music0".."music3"; child 2 of each is its lock marker.
  engine::Ref<engine::SceneObject> Music;
  std::vector<std::string> msgs;  // the answers, in the source language
  // Child i carries (itself or below) the tween that runs while track i plays.
  engine::Ref<engine::SceneObject> music;
  // The control that opens the "Free unlock!" offer: shown only while a
  // sound is left to unlock.
  engine::Ref<engine::SceneObject> rewardOffer;

  // Translator, bound to the record button and the direction controls.
  void onPress();
  void onRelease();
  void HumanToCat();
  void CatToHuman();

  // Soundboard and music.
  void PlaySound(const std::string& name);
  void UnlockSound(const std::string& id);
  void UpdateButtons();
  void PlayMusic(int i);
  void UnlockMusic(const std::string& name);
  void UpdateMusic();
  void StopCDS();
  void SelectSound();
  // The offer's promise: the first still-locked sound, in soundboard
  // order, goes the way of a tap on it (a rewarded ad when one is ready).
  void UnlockNextSound();
  // That sound's name; empty when every sound is unlocked.
  std::string FirstLockedSound() const;

  // Store pages of the maker's other apps (kMakerApps); makerLinks[i] is
  // kMakerApps[i]'s link, from the settings.
  std::vector<std::string> makerLinks;
  void LinktoTamsel();
  void LinktoOrvin();
  void LinktoPellam();
  void LinktoDrossy();

  // Read-only views for the trace, dumps and tests.
  int held_seconds() const { return qtd; }
  bool IsHoldCounterRunning() const { return timerOn; }
  bool IsCoolingDown() const { return cooldown; }
  bool IsMusicPlaying() const { return playing; }
  int pending_track() const { return current_id; }

  void Awake() override;
  void Start() override;
  void Reflect(engine::Reflector& r) override;
  // What scenarios `call` and the scene binds (engine/core/operation.h).
  using Operations = engine::Operations<
      engine::Op<&APPManager::onPress>,
      engine::Op<&APPManager::onRelease>,
      engine::Op<&APPManager::HumanToCat>,
      engine::Op<&APPManager::CatToHuman>,
      engine::Op<&APPManager::PlaySound, "name">,
      engine::Op<&APPManager::UnlockSound, "id">,
      engine::Op<&APPManager::UpdateButtons>,
      engine::Op<&APPManager::PlayMusic, "i">,
      engine::Op<&APPManager::UnlockMusic, "name">,
      engine::Op<&APPManager::UpdateMusic>,
      engine::Op<&APPManager::StopCDS>,
      engine::Op<&APPManager::SelectSound>,
      engine::Op<&APPManager::UnlockNextSound>,
      engine::Op<&APPManager::LinktoTamsel>,
      engine::Op<&APPManager::LinktoOrvin>,
      engine::Op<&APPManager::LinktoPellam>,
      engine::Op<&APPManager::LinktoDrossy>>;

private:
  engine::Routine StartTimer();
  engine::Routine AudioQtd();
  engine::Routine CoolDown();
  engine::Routine MSGTimer();

  void SetRecordButtonUsable(bool usable);
  // Opens the link of the maker's app whose operation is open.
  void OpenMakerLink(void (APPManager::*open)());
  void SetRec(bool rec);
  bool IsRegistered() const { return instance.Get() == this; }

  int qtd = 0;  // whole seconds held; during a cat-sound burst, the sounds still to play
  bool timerOn = false;
  bool cooldown = false;
  bool playing = false;
  int current_id = 0;  // the locked track last asked for
  // The running hold counter: a new press replaces it, so a counter left
  // over from a too-short hold cannot add its second to the new hold.
  engine::RoutineId hold_counter_{};
};

// Reads the translator's answers: a JSON array of at least one string.
// On failure returns an empty list and sets *error to a message that names
// the file (and the entry at fault).
std::vector<std::string> LoadTranslatorMessages(const std::string& path, std::string* error);

}  // namespace app
