/*
 * Playback is simulated by moving positions forward, with no sound produced. Play and PlayOneShot
 * set up positions at 0, and each Render call advances them by the frames asked for, ending clips
 * that run out. Time therefore stands still between Render calls, and IsPlaying changes by itself
 * only there. The voice table is read and changed under mutex_, so Render may run on another
 * thread than the control methods.
 */
#include "engine/audio/null/null_mixer.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "engine/audio/voice_table.h"

namespace engine {
namespace {

// A one-shot holds its own clip, so it goes on when the voice is given another one.
struct Track {
  std::shared_ptr<const AudioClip> clip;
  double position = 0.0;  // in the clip's frames
  bool done = false;
};

struct Voice : VoiceSettings {
  bool playing = false;
  double position = 0.0;
  std::vector<Track> one_shots;
};

// Advances by frames output frames at pitch; false once the clip has ended.
bool Advance(const AudioClip& clip, double& position, int frames, float pitch, bool loop) {
  const auto length = static_cast<double>(clip.Frames());
  // Converts output frames to clip frames: 480 output frames at pitch 2 of a 24000 Hz clip move it
  // 480 * 2 * 24000 / 48000 = 480 frames.
  position += static_cast<double>(frames) * pitch * clip.SampleRate() / kMixRate;
  // Reaching the length exactly counts as the end. A 1000-frame clip at 48 kHz and pitch 1,
  // rendered in blocks of 480, ends in the third block (1440).
  if (position < length) return true;
  if (!loop) return false;
  // Keeps the overshoot, even over several loops: position 2300 in a 1000-frame clip becomes 300.
  // The length is not 0 here because Play refuses empty clips.
  position = std::fmod(position, length);
  return true;
}

class NullMixer final : public VoiceTableMixer<Voice> {
public:
  std::string_view BackendName() const override { return "null"; }

  VoiceId CreateVoice() override {
    std::lock_guard lock(mutex_);
    if (SourcesInUseLocked() >= kMaxSources) {
      LogNoSourceForVoice();
      return VoiceId::kNone;
    }
    return voices_.Add(Voice{});
  }

  void DestroyVoice(VoiceId id) override {
    std::lock_guard lock(mutex_);
    voices_.Erase(id);
  }

  void SetClip(VoiceId id, std::shared_ptr<const AudioClip> clip) override {
    std::lock_guard lock(mutex_);
    Voice* voice = voices_.Find(id);
    // Giving the same clip again returns early, so it does not interrupt playback.
    if (!voice || voice->clip == clip) return;
    voice->playing = false;
    voice->clip = std::move(clip);
  }

  void SetVolume(VoiceId id, float volume) override {
    std::lock_guard lock(mutex_);
    if (Voice* voice = voices_.Find(id)) voice->volume = ClampVolume(volume);
  }

  void SetPitch(VoiceId id, float pitch) override {
    std::lock_guard lock(mutex_);
    if (Voice* voice = voices_.Find(id)) voice->pitch = ClampPitch(pitch);
  }

  void SetLoop(VoiceId id, bool loop) override {
    std::lock_guard lock(mutex_);
    if (Voice* voice = voices_.Find(id)) voice->loop = loop;
  }

  void Play(VoiceId id) override {
    std::lock_guard lock(mutex_);
    Voice* voice = voices_.Find(id);
    // Render dereferences the clip of a playing voice, so playing may become true only with a clip
    // present.
    if (!voice || !voice->clip || voice->clip->Frames() == 0) return;
    voice->playing = true;
    voice->position = 0.0;
    NotifyPlay();
  }

  void Stop(VoiceId id) override {
    std::lock_guard lock(mutex_);
    if (Voice* voice = voices_.Find(id)) {
      voice->playing = false;
      voice->one_shots.clear();
    }
  }

  bool IsPlaying(VoiceId id) const override {
    std::lock_guard lock(mutex_);
    const Voice* voice = voices_.Find(id);
    return voice && voice->playing;
  }

  void PlayOneShot(VoiceId id, std::shared_ptr<const AudioClip> clip) override {
    std::lock_guard lock(mutex_);
    Voice* voice = voices_.Find(id);
    if (!voice || !clip || clip->Frames() == 0) return;
    // Checked under the same lock as the push below, so two callers cannot both take the last
    // place.
    if (SourcesInUseLocked() >= kMaxSources) {
      LogNoSourceForOneShot(*clip);
      return;
    }
    voice->one_shots.push_back(Track{std::move(clip), 0.0, false});
    NotifyPlay();
  }

  int SourcesInUse() override {
    std::lock_guard lock(mutex_);
    return SourcesInUseLocked();
  }

  void SetListenerVolume(float volume) override {
    std::lock_guard lock(mutex_);
    listener_volume_ = ClampVolume(volume);
  }

  void Render(float* interleaved_stereo, int frames) override {
    if (!interleaved_stereo || frames <= 0) return;
    std::fill_n(interleaved_stereo, static_cast<std::size_t>(frames) * kMixChannels, 0.0f);
    {
      std::lock_guard lock(mutex_);
      for (auto& [id, voice] : voices_) {
        if (voice.playing) {
          voice.playing = Advance(*voice.clip, voice.position, frames, voice.pitch, voice.loop);
        }
        // One-shots advance even when the voice's own clip is stopped, and follow the voice's
        // current pitch, but never loop. They are marked first and erased after the loop, so the
        // vector does not change while it is walked.
        for (Track& shot : voice.one_shots) {
          shot.done = !Advance(*shot.clip, shot.position, frames, voice.pitch, false);
        }
        std::erase_if(voice.one_shots, [](const Track& shot) { return shot.done; });
      }
    }
    tap_.Push(interleaved_stereo, frames);
  }

  bool IsQuiet() override {
    std::lock_guard lock(mutex_);
    return std::none_of(voices_.begin(), voices_.end(),
                        [](const auto& entry) { return entry.second.playing || !entry.second.one_shots.empty(); });
  }

private:
  // Call with mutex_ held. Stopped voices count too: 250 voices with 6 one-shots among them reach
  // the limit of 256.
  int SourcesInUseLocked() const {
    std::size_t count = voices_.size();
    for (const auto& [id, voice] : voices_) count += voice.one_shots.size();
    return static_cast<int>(count);
  }
};

}  // namespace

std::unique_ptr<AudioMixer> CreateNullMixer() { return std::make_unique<NullMixer>(); }

}  // namespace engine
