/*
 * Plays sounds and music by name through one audio source per entry, and drives fades, pitch
 * sequences and the two user switches. Awake gathers the scene's and the configuration's entries,
 * and Prepare gives each its source and its name, so lookups depend on Awake having run. The
 * name-based play and stop calls start a routine that looks the entry up at once, waits a frame
 * and then acts on its source. The fadeOut and fadeIn flags are shared by all music entries, so a
 * running fade blocks another in its direction whatever the track. The sound switch acts on the
 * listener volume, not on single sources.
 */
#include "app/audio/audio_manager.h"

#include "app/shell/singleton.h"
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "app/shell/bellwick_manager.h"
#include "app/shell/pop_message.h"
#include "engine/audio/audio_source.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/i18n/localization.h"
#include "engine/platform/application.h"
#include "engine/base/log.h"
#include "engine/ui/widgets.h"

namespace app {
namespace {

using engine::AudioSource;

// Volume change per second of a fade of `duration` seconds that covers
// `span` of volume. A duration of 0 or less (or NaN) jumps at once; the
// guard also keeps a negative duration from turning a fade around so that
// it never ends.
float FadeRate(float span, float duration) {
  if (!(duration > 0)) return std::numeric_limits<float>::infinity();
  // A fall from 0.8 over 2 seconds gives 0.4 per second; in a frame of 0.05 seconds FadeStep then
  // yields 0.02.
  return span / duration;
}

// One frame's change at `rate` per second; an instant fade changes all at
// once even in the first frame, whose length is 0.
float FadeStep(float rate, float frame_time) { return std::isinf(rate) ? rate : rate * frame_time; }

std::string Names(const std::vector<std::shared_ptr<AudioFile>>& list) {
  std::string out;
  for (const auto& entry : list) {
    if (!out.empty()) out += ",";
    // A null entry adds no name but its comma stays: click, null, bell gives "click,,bell".
    if (entry) out += entry->audioName;
  }
  return out;
}

std::string Bool(bool b) { return b ? "true" : "false"; }

}  // namespace

void AudioManager::Awake() {
  // When registration is refused, the entries of this manager get no sources.
  if (!RegisterInstance(instance, *this)) return;

  std::shared_ptr<BellwickConfig> config;
  if (BellwickManager* manager = BellwickManager::Instance.Get()) config = manager->bellwickConfig;
  if (config) {
    // Configuration entries go behind the scene's own, so when names are equal Find returns the
    // scene's. Only pointers are copied: the AudioFile objects stay shared with the record, and
    // whoever holds it sees the sources and names that Prepare sets.
    audioFiles.insert(audioFiles.end(), config->audioFiles.begin(), config->audioFiles.end());
    musicFiles.insert(musicFiles.end(), config->musicFiles.begin(), config->musicFiles.end());
  } else {
    engine::Log::Error("AudioManager: no configuration record; only the scene's own entries are prepared");
  }
  // Sounds are prepared before music, so the source that Play(clip) borrows belongs to a sound
  // entry whenever there is one.
  for (const auto& entry : audioFiles)
    if (entry) Prepare(*entry);
  for (const auto& entry : musicFiles)
    if (entry) Prepare(*entry);
}

void AudioManager::Prepare(AudioFile& entry) {
  auto* source = sceneObject().AddComponent<AudioSource>();
  entry.source = source;
  if (entry.audioClip) {
    // The clip's name replaces whatever audioName held, and it is the name callers must use. With
    // only a path, "sounds/click.wav" becomes "click", so lookups work before the clip arrives.
    entry.audioName = entry.audioClip->Name();
  } else if (!entry.clipPath.empty()) {
    // Still being loaded: named after its file as the clip will be.
    entry.audioName = std::filesystem::path(entry.clipPath).stem().string();
    source->ExpectClip();
  } else {
    // With neither clip nor path the entry loses any name it had and can no longer be found by it.
    entry.audioName.clear();
  }
  source->SetClip(entry.audioClip);
  source->SetVolume(entry.volume);
  source->SetLoop(entry.isLooping);
  source->SetTraceName(entry.audioName);
}

// Returns shared ownership, so a routine that keeps the result across a wait still has a live
// entry even if the list changes meanwhile.
std::shared_ptr<AudioFile> AudioManager::Find(const std::vector<std::shared_ptr<AudioFile>>& list,
                                              const std::string& name) {
  for (const auto& entry : list)
    if (entry && entry->audioName == name) return entry;
  engine::Log::Error("Sound name " + name + " not found!");
  return nullptr;
}

// ---- playback ----

void AudioManager::Play(const std::string& name) { StartRoutine(PlayRoutine(name)); }

void AudioManager::Play(std::shared_ptr<const engine::AudioClip> clip) {
  // The scene places no source of its own, so this is the first prepared
  // entry's source when there is one.
  if (auto* source = sceneObject().GetComponent<AudioSource>()) source->PlayOneShot(std::move(clip));
}

void AudioManager::PlayRandomPitch(const std::string& name) { StartRoutine(PlayRandomPitchRoutine(name)); }

void AudioManager::PlayMusic(const std::string& name) { StartRoutine(PlayMusicRoutine(name)); }

void AudioManager::StopMusic(const std::string& name) { StartRoutine(StopMusicRoutine(name)); }

void AudioManager::StopAllMusic() {
  for (const auto& entry : musicFiles)
    if (entry && entry->source) entry->source->Stop();
}

void AudioManager::StopAllSounds() {
  for (const auto& entry : audioFiles)
    if (entry && entry->source) entry->source->Stop();
}

void AudioManager::PlaySequence(const std::string& clip, float time, std::vector<float> pitch) {
  // One sequence at a time: a new one cuts off the old, even for a different clip. The id is not
  // cleared when a sequence ends by itself, so StopRoutine can also receive the id of a finished
  // routine.
  if (sequence_) StopRoutine(sequence_);
  sequence_ = StartRoutine(StartPlaySequence(clip, time, std::move(pitch)));
}

engine::Routine AudioManager::PlayRoutine(std::string file) {
  // Looking up before the wait makes an unknown name log during the caller's call. The source is
  // tested only after the wait, since it may have gone by then.
  const std::shared_ptr<AudioFile> entry = Find(audioFiles, file);
  co_await engine::NextFrame();
  if (entry && entry->source) entry->source->Play();
}

engine::Routine AudioManager::PlayRandomPitchRoutine(std::string file) {
  const std::shared_ptr<AudioFile> entry = Find(audioFiles, file);
  co_await engine::NextFrame();
  if (!entry || !entry->source) co_return;
  // The pitch stays on the source after this sound, so a later Play of the same name uses it until
  // another pitch is set.
  entry->source->SetPitch(engine::Random::Range(0.9f, 1.1f));
  entry->source->Play();
}

engine::Routine AudioManager::PlayMusicRoutine(std::string file) {
  const std::shared_ptr<AudioFile> entry = Find(musicFiles, file);
  co_await engine::NextFrame();
  if (!entry || !entry->source) co_return;
  // Music started this way plays at full volume, replacing the entry's own volume from Prepare and
  // whatever level a fade had left.
  entry->source->SetVolume(1);
  entry->source->Play();
}

engine::Routine AudioManager::StopMusicRoutine(std::string file) {
  const std::shared_ptr<AudioFile> entry = Find(musicFiles, file);
  co_await engine::NextFrame();
  if (entry && entry->source) entry->source->Stop();
}

engine::Routine AudioManager::StartPlaySequence(std::string clip, float time, std::vector<float> pitch) {
  const std::shared_ptr<AudioFile> entry = Find(audioFiles, clip);
  co_await engine::NextFrame();
  if (!entry) co_return;
  // From the last pitch to the first.
  for (std::size_t counter = pitch.size(); counter > 0; --counter) {
    // The wait comes before each note, the first included. With time 0.5 and pitches 1.0, 1.2,
    // 1.5, the clip plays at 1.5 after about 0.5 seconds, at 1.2 after 1.0 and at 1.0 after 1.5.
    // An empty list plays nothing.
    co_await engine::WaitForSeconds(time);
    // Fetched anew for each note, because the source may be destroyed during the wait; the rest of
    // the sequence is then dropped.
    AudioSource* source = entry->source.Get();
    if (!source) co_return;
    source->SetPitch(pitch[counter - 1]);
    source->SetClip(entry->audioClip);
    source->Play();
  }
}

// ---- fades ----

void AudioManager::FadeOut(const std::string& name, float duration) {
  // The routine runs on the registered manager, whichever one was called, so its fade flags guard
  // every request. With none registered nothing happens.
  if (AudioManager* registered = instance.Get())
    registered->StartRoutine(registered->IFadeOut(name, duration));
}

void AudioManager::FadeIn(const std::string& name, float targetVolume, float duration) {
  if (AudioManager* registered = instance.Get())
    registered->StartRoutine(registered->IFadeIn(name, targetVolume, duration));
}

engine::Routine AudioManager::IFadeOut(std::string fname, float duration) {
  const std::shared_ptr<AudioFile> entry = Find(musicFiles, fname);
  if (!entry) {
    co_await engine::NextFrame();
    co_return;
  }
  // Tested after the lookup, so an unknown name neither takes the guard nor disturbs a running
  // fade. A refused request still ends in silence for its own track, only abruptly, while the
  // first fade carries on.
  if (fadeOut) {
    engine::Log::Info("Could not handle two fade outs at once : " + fname + " , " + fadeOutUsedString +
                      "! Stopped the music " + fname);
    StartRoutine(StopMusicRoutine(fname));
    co_return;
  }
  fadeOut = true;
  // The fall starts from the current volume, so a track at 0.5 also takes the full duration to
  // reach 0. At volume 0 the loop is skipped.
  const float startVol = entry->source ? entry->source->volume() : 0.0f;
  fadeOutUsedString = fname;
  const float rate = FadeRate(startVol, duration);
  // The step uses the length of the frame that has just ended, so the fall
  // follows the clock whatever the frame rate.
  while (entry->source && entry->source->volume() > 0) {
    entry->source->SetVolume(entry->source->volume() - FadeStep(rate, engine::Time::deltaTime()));
    co_await engine::NextFrame();
  }
  if (entry->source) {
    // Stopped before the volume returns to 1, so the restored level is not heard; the source is
    // then ready for a later start at full volume.
    entry->source->Stop();
    entry->source->SetVolume(1);
  }
  // The guard stays up for this wait too: a 2 second fade blocks other fade-outs for about 4
  // seconds.
  co_await engine::WaitForSeconds(std::max(duration, 0.0f));
  fadeOut = false;
}

engine::Routine AudioManager::IFadeIn(std::string dname, float targetVolume, float duration) {
  const std::shared_ptr<AudioFile> entry = Find(musicFiles, dname);
  if (!entry) {
    co_await engine::NextFrame();
    co_return;
  }
  if (fadeIn) {
    engine::Log::Info("Could not handle two fade ins at once: " + dname + " , " + fadeInUsedString +
                      "! Played the music " + dname);
    // The stop resumes before this routine next frame (it suspended first),
    // so asking for the running entry itself stops and restarts it.
    StartRoutine(StopMusicRoutine(fadeInUsedString));
    co_await engine::NextFrame();
    // Starts at the volume the source already has; unlike PlayMusic, this path does not set it to
    // 1.
    if (entry->source) entry->source->Play();
    co_return;
  }
  fadeIn = true;
  fadeInUsedString = dname;
  // A source's volume never exceeds 1: a higher target would never be met.
  const float target = std::min(targetVolume, 1.0f);
  // The rate is that of a full rise from 0 to 1, not of a rise to the target: with duration 2 it
  // is 0.5 per second, so a target of 0.5 is reached after about 1 second.
  const float rate = FadeRate(1.0f, duration);
  if (entry->source) {
    // Silenced before it starts, so the track does not begin at its old level.
    entry->source->SetVolume(0);
    entry->source->Play();
  }
  while (entry->source && entry->source->volume() < target) {
    entry->source->SetVolume(entry->source->volume() + FadeStep(rate, engine::Time::deltaTime()));
    co_await engine::NextFrame();
  }
  co_await engine::WaitForSeconds(std::max(duration, 0.0f));
  fadeIn = false;
}

// ---- switches ----

void AudioManager::SetIcon(const engine::Ref<engine::SceneObject>& icon, const engine::Sprite& sprite) {
  // A missing object or one without an Image is skipped quietly; the switch itself still changes.
  if (engine::SceneObject* object = icon.Get())
    if (auto* image = object->GetComponent<engine::Image>()) image->SetSprite(sprite);
}

void AudioManager::Toast(const char* source_text) {
  // The English text is the lookup key, so changing a toast's wording here also changes which
  // translation is found.
  if (PopMessage* pop = PopMessage::Instance.Get()) pop->Show(engine::Localization::Current().Lookup(source_text));
}

void AudioManager::Mute() {
  mute = !mute;
  if (mute) {
    SetIcon(SoundIcon, sound_off);
    AudioSource::SetListenerVolume(0);
    Toast("Sound OFF");
  } else {
    SetIcon(SoundIcon, sound_on);
    AudioSource::SetListenerVolume(1);
    Toast("Sound ON");
  }
}

void AudioManager::Vibration() {
  // Only the flag, icon and toast change here; nothing vibrates.
  vibrate = !vibrate;
  if (vibrate) {
    SetIcon(VibrationButton, vibration_on);
    Toast("Vibration ON");
  } else {
    SetIcon(VibrationButton, vibration_off);
    Toast("Vibration OFF");
  }
}

void AudioManager::MuteON() { AudioSource::SetListenerVolume(0); }

void AudioManager::MuteOFF() {
  // Checking the switch keeps a MuteON and MuteOFF pair from undoing the user's choice: with sound
  // switched off, the volume stays 0 after both.
  if (!mute) AudioSource::SetListenerVolume(1);
}

// ---- reflection ----

void AudioManager::Reflect(engine::Reflector& r) {
  r.Object("SoundIcon", SoundIcon);
  r.Object("VibrationButton", VibrationButton);
  r.Value("sound_on", [this] { return engine::SpriteName(sound_on); });
  r.Value("sound_off", [this] { return engine::SpriteName(sound_off); });
  r.Value("vibration_on", [this] { return engine::SpriteName(vibration_on); });
  r.Value("vibration_off", [this] { return engine::SpriteName(vibration_off); });
  r.Value("audioFiles", [this] { return Names(audioFiles); });
  r.Value("musicFiles", [this] { return Names(musicFiles); });
  r.Value("fadeOut", [this] { return Bool(fadeOut); });
  r.Value("fadeIn", [this] { return Bool(fadeIn); });
  r.Value("fadeInUsedString", [this] { return fadeInUsedString; });
  r.Value("fadeOutUsedString", [this] { return fadeOutUsedString; });
  r.Value("mute", [this] { return Bool(mute); });
  r.Value("vibrate", [this] { return Bool(vibrate); });
}

void AudioManager::PlayClip(const std::string& path) {
  if (auto clip = engine::LoadClip(engine::Application::AssetsDir() + "/" + path, nullptr)) Play(std::move(clip));
}

}  // namespace app
