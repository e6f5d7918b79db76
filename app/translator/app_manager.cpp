/*
 * Runs the translator's record button, the sound and music unlocks and the maker links, and loads
 * the answer messages. A press starts a counter of whole seconds. The release blocks the record
 * button and hands over to one of two answer routines, each of which ends with the button usable
 * again. A sound or track plays once its key is in the preference store; until then a request goes
 * to the ads, and the unlock methods write the key, refresh the lock markers and repeat the
 * request. All of this hangs on the one registered instance.
 */
#include "app/translator/app_manager.h"

#include "app/translator/maker_apps.h"

#include "app/shell/singleton.h"
#include <nlohmann/json.hpp>

#include "app/ads/admob_manager.h"
#include "app/audio/audio_manager.h"
#include "app/shell/bellwick_manager.h"
#include "app/shell/pop_message.h"
#include "app/translator/audio_viz.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/i18n/localization.h"
#include "engine/platform/application.h"
#include "engine/base/json_error.h"
#include "engine/base/log.h"
#include "engine/storage/files.h"
#include "engine/storage/preferences.h"
#include "engine/tween/tween.h"
#include "engine/ui/widgets.h"

namespace app {
namespace {

using engine::SceneObject;
using engine::Preferences;

AudioManager* Audio() { return AudioManager::instance.Get(); }

void PlayNamed(const std::string& name) {
  if (AudioManager* audio = Audio()) audio->Play(name);
}

void Toast(std::string_view source_text) {
  // The text passed in is the source-language wording, which doubles as the lookup key for the
  // translation.
  if (PopMessage::Instance) PopMessage::Instance->Show(engine::Localization::Current().Lookup(source_text));
}

// The ads coordinator's answers; false while no ads coordinator exists.
bool RewardedAdReady() { return AdmobManager::Instance && AdmobManager::Instance->HasVideo(); }
bool InterstitialLoaded() { return AdmobManager::Instance && AdmobManager::Instance->InterstitialIsLoaded(); }

engine::Tween* TweenOf(SceneObject* parent, std::size_t index) {
  if (!parent || index >= parent->childCount()) return nullptr;
  SceneObject* child = parent->GetChild(index);
  return child ? child->GetComponentInChildren<engine::Tween>(true) : nullptr;
}

// Hides child `marker` of every child of parent whose name is a stored key.
void HideUnlockedMarkers(SceneObject* parent, std::size_t marker) {
  // Markers are only ever hidden here, so removing a key later does not bring its marker back.
  if (!parent) return;
  for (const auto& child : parent->children())
    if (Preferences::HasKey(child->name()))
      if (SceneObject* lock = child->GetChild(marker)) lock->SetActive(false);
}

std::string Bool(bool b) { return b ? "true" : "false"; }

}  // namespace

void APPManager::Awake() {
  RegisterInstance(instance, *this);
}

void APPManager::Start() {
  // A duplicate that lost the registration in Awake leaves before it touches the preferences or
  // the markers.
  if (!IsRegistered()) return;
  // Makes the sound "Happy" available from the start. It must precede UpdateButtons, which then
  // already counts it as unlocked.
  Preferences::SetInt("Happy", 1);
  UpdateButtons();
  UpdateMusic();
}

// --- translator -------------------------------------------------------------

void APPManager::HumanToCat() {
  translator = 0;
  if (humantocat) humantocat->SetActive(true);
  if (cattohuman) cattohuman->SetActive(false);
}

void APPManager::CatToHuman() {
  translator = 1;
  if (humantocat) humantocat->SetActive(false);
  if (cattohuman) cattohuman->SetActive(true);
}

void APPManager::SetRec(bool rec) {
  if (auto* viz = sceneObject().GetComponent<AudioViz>()) viz->rec = rec;
}

void APPManager::SetRecordButtonUsable(bool usable) {
  SceneObject* button = recbutton.Get();
  if (!button) return;
  if (auto* b = button->GetComponent<engine::Button>()) b->SetInteractable(usable);
  if (auto* trigger = button->GetComponent<engine::EventTrigger>()) trigger->SetEnabled(usable);
}

void APPManager::onPress() {
  SetRec(true);
  PlayNamed("beep-up");
  qtd = 0;
  timerOn = true;
  StopRoutine(hold_counter_);
  hold_counter_ = StartRoutine(StartTimer());
}

// Clearing timerOn does not cut a wait short. Released at 2.4 s, qtd is 2; AudioQtd plays at 2.9 s
// (qtd 1), this counter adds its last second at 3.0 s (qtd 2), and sounds at 3.4 s and 3.9 s bring
// it to 0: three in all.
engine::Routine APPManager::StartTimer() {
  // The test comes before each wait, so the second under way at the
  // release still counts when it ends.
  while (timerOn) {
    co_await engine::WaitForSeconds(1);
    ++qtd;
  }
}

void APPManager::onRelease() {
  // Blocked before anything else, so no new press can reset qtd under a running answer. The
  // short-hold path below unblocks it in the same call; the others leave that to their routines.
  SetRecordButtonUsable(false);
  SetRec(false);
  timerOn = false;
  if (qtd > 0) {
    if (translator != 0)
      StartRoutine(MSGTimer());
    else
      StartRoutine(AudioQtd());
    return;
  }
  PlayNamed("beep-down");
  Toast("Press and Hold to record!");
  SetRecordButtonUsable(true);
}

engine::Routine APPManager::AudioQtd() {
  while (qtd > 0) {
    co_await engine::WaitForSeconds(0.5);
    if (AudioManager* audio = Audio()) audio->PlayRandomPitch("dogcat");
    // Counts down even when there is no audio manager, so the loop ends and the button comes back.
    --qtd;
  }
  // A cool-down already under way will unblock the button itself, so a second is not started.
  if (!cooldown) StartRoutine(CoolDown());
}

engine::Routine APPManager::CoolDown() {
  cooldown = true;
  co_await engine::WaitForSeconds(2);
  cooldown = false;
  SetRecordButtonUsable(true);
}

engine::Routine APPManager::MSGTimer() {
  SetRec(false);
  if (rotator) rotator->SetActive(true);
  co_await engine::WaitForSeconds(4);
  if (BellwickManager::Instance) BellwickManager::Instance->CallInterstitial();
  co_await engine::WaitForSeconds(1.2);
  if (rotator) rotator->SetActive(false);
  if (msgs.empty()) {
    // The scene promises at least one message; without one there is
    // nothing to say, but the button must come back.
    engine::Log::Error("APPManager: no messages to answer with");
    SetRecordButtonUsable(true);
    co_return;
  }
  // The upper bound is exclusive: 5 messages give 0 to 4. The empty check above must stay ahead of
  // this, since index 0 would already be out of range.
  const int index = engine::Random::Range(0, static_cast<int>(msgs.size()));
  engine::Log::Info("index: " + std::to_string(index));
  if (popup_msg) popup_msg->SetActive(true);
  if (answer)
    if (auto* label = answer->GetComponentInChildren<engine::Text>(true))
      label->SetText(engine::Localization::Current().Lookup(msgs[static_cast<std::size_t>(index)]));
  // The device's language, not the display language, picks the voice.
  if (engine::Application::SystemLanguage() == "Portuguese") PlayNamed(std::to_string(index + 1));
  SetRecordButtonUsable(true);
}

// --- soundboard -------------------------------------------------------------

void APPManager::UpdateButtons() {
  HideUnlockedMarkers(Buttons.Get(), 1);
  if (rewardOffer) rewardOffer->SetActive(!FirstLockedSound().empty());
}

// An empty result also covers a missing Buttons object, in which case UpdateButtons hides the
// offer.
std::string APPManager::FirstLockedSound() const {
  if (!Buttons) return {};
  for (const auto& child : Buttons->children())
    if (!Preferences::HasKey(child->name())) return child->name();
  return {};
}

void APPManager::UnlockNextSound() {
  if (const std::string name = FirstLockedSound(); !name.empty()) PlaySound(name);
}

void APPManager::UpdateMusic() { HideUnlockedMarkers(Music.Get(), 2); }

void APPManager::PlaySound(const std::string& name) {
  if (Preferences::HasKey(name)) {
    PlayNamed(name);
    return;
  }
  // Nothing is unlocked on this path; the name travels with the ad request and the key is still
  // absent on return.
  if (RewardedAdReady()) {
    if (BellwickManager::Instance) BellwickManager::Instance->ShowRewardVideo(name);
    return;
  }
  if (InterstitialLoaded()) {
    // The sound is given whether or not the pacing lets the ad show.
    if (BellwickManager::Instance) BellwickManager::Instance->CallInterstitial();
    UnlockSound(name);
    return;
  }
  Toast("Connection error, try again");
}

void APPManager::UnlockSound(const std::string& id) {
  // The key must be stored before PlaySound runs: PlaySound then finds it and plays. Without it, a
  // loaded interstitial would lead straight back here, without end.
  Preferences::SetString(id, "1");
  UpdateButtons();
  PlaySound(id);
}

void APPManager::PlayMusic(int i) {
  // While a track plays, any call only stops it, whatever i is. Going from track 0 to track 2
  // therefore takes two calls with 2.
  if (playing) {
    StopCDS();
    return;
  }
  const std::string key = "music" + std::to_string(i);
  if (Preferences::HasKey(key)) {
    if (AudioManager* audio = Audio()) audio->PlayMusic(key);
    // A negative i would wrap to a huge index in the cast; TweenOf rejects indexes past the last
    // child.
    if (i >= 0)
      if (engine::Tween* tween = TweenOf(music.Get(), static_cast<std::size_t>(i))) tween->Play();
    playing = true;
    return;
  }
  // Recorded before the ad is requested, because UnlockMusic receives only the key and takes the
  // track number from here.
  current_id = i;
  if (RewardedAdReady()) {
    if (BellwickManager::Instance) BellwickManager::Instance->ShowRewardVideo(key);
  } else if (InterstitialLoaded()) {
    // Unlike a sound, a track stays locked after an interstitial.
    if (BellwickManager::Instance) BellwickManager::Instance->CallInterstitial();
  } else {
    Toast("Connection error, try again");
  }
}

void APPManager::UnlockMusic(const std::string& name) {
  Preferences::SetString(name, "1");
  UpdateMusic();
  PlayMusic(current_id);
}

void APPManager::StopCDS() {
  playing = false;
  if (AudioManager* audio = Audio()) audio->StopAllMusic();
  // The number of the playing track is not kept (current_id changes only for locked ones), so all
  // four tweens are paused. TweenOf returns null where a child is missing.
  for (std::size_t i = 0; i < 4; ++i)
    if (engine::Tween* tween = TweenOf(music.Get(), i)) tween->Pause();
}

void APPManager::SelectSound() { PlayNamed("select"); }

// The operation's own address serves as the search key in kMakerApps, and the position found picks
// the link. LinktoPellam matches entry 2 and opens makerLinks[2]; with only two links loaded,
// nothing opens.
void APPManager::OpenMakerLink(void (APPManager::*open)()) {
  for (std::size_t i = 0; i < kMakerAppCount; ++i)
    if (kMakerApps[i].open == open && i < makerLinks.size()) engine::Application::OpenURL(makerLinks[i]);
}

void APPManager::LinktoTamsel() { OpenMakerLink(&APPManager::LinktoTamsel); }
void APPManager::LinktoOrvin() { OpenMakerLink(&APPManager::LinktoOrvin); }
void APPManager::LinktoPellam() { OpenMakerLink(&APPManager::LinktoPellam); }
void APPManager::LinktoDrossy() { OpenMakerLink(&APPManager::LinktoDrossy); }

void APPManager::Reflect(engine::Reflector& r) {
  r.Object("humantocat", humantocat);
  r.Object("cattohuman", cattohuman);
  r.Object("answer", answer);
  r.Object("popup_msg", popup_msg);
  r.Object("rotator", rotator);
  r.Object("recbutton", recbutton);
  r.Object("Buttons", Buttons);
  // "Music" and "music" differ only in case but are separate objects: the first holds the lock
  // markers, the second the tweens.
  r.Object("Music", Music);
  r.Object("music", music);
  r.Object("rewardOffer", rewardOffer);
  r.Value("qtd", [this] { return std::to_string(qtd); });
  r.Value("timerOn", [this] { return Bool(timerOn); });
  r.Value("translator", [this] { return std::to_string(translator); });
  r.Value("msgs", [this] { return std::to_string(msgs.size()) + " messages"; });
  r.Value("cooldown", [this] { return Bool(cooldown); });
  r.Value("playing", [this] { return Bool(playing); });
  r.Value("current_id", [this] { return std::to_string(current_id); });
}

// --- messages file ----------------------------------------------------------

std::vector<std::string> LoadTranslatorMessages(const std::string& path, std::string* error) {
  using Json = nlohmann::json;
  // Gives every failure found after reading the same form, path first, and tolerates a null error.
  auto fail = [&](const std::string& what) {
    if (error) *error = path + ": " + what;
    return std::vector<std::string>{};
  };
  std::string text;
  // ReadFile writes to error itself, so its message does not pass through fail.
  if (!engine::ReadFile(path, text, error)) return {};
  Json doc;
  try {
    doc = Json::parse(text);
  } catch (const Json::parse_error& e) {
    // Only parse_error carries a byte position, so it has to be caught ahead of its base class;
    // the handler below passes the end of the text instead.
    return fail(engine::JsonSyntaxMessage(text, e.byte, e.what(), e.id));
  } catch (const Json::exception& e) {
    return fail(engine::JsonSyntaxMessage(text, text.size(), e.what(), e.id));
  }
  if (!doc.is_array()) return fail("the messages must be a JSON array of strings");
  // Refusing an empty array keeps an empty return value unambiguous: it means failure.
  if (doc.empty()) return fail("the list holds no message; at least one is needed");
  std::vector<std::string> out;
  out.reserve(doc.size());
  for (std::size_t i = 0; i < doc.size(); ++i) {
    // Entries are numbered from 1 in the message, so a bad doc[0] is "entry 1". One bad entry
    // discards the whole list.
    if (!doc[i].is_string()) return fail("entry " + std::to_string(i + 1) + " is not a string");
    out.push_back(doc[i].get<std::string>());
  }
  return out;
}

}  // namespace app
