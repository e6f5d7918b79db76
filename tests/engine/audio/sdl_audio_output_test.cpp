#include "engine/audio/sdl/sdl_audio_output.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/audio/null/null_mixer.h"
#include "engine/base/log.h"

namespace engine {
namespace {

// A null mixer that counts the frames an output device pulls from it.
class CountingMixer final : public AudioMixer {
public:
  std::string_view BackendName() const override { return inner_->BackendName(); }
  VoiceId CreateVoice() override { return inner_->CreateVoice(); }
  void DestroyVoice(VoiceId id) override { inner_->DestroyVoice(id); }
  bool IsValid(VoiceId id) const override { return inner_->IsValid(id); }
  void SetClip(VoiceId id, std::shared_ptr<const AudioClip> clip) override { inner_->SetClip(id, std::move(clip)); }
  std::shared_ptr<const AudioClip> Clip(VoiceId id) const override { return inner_->Clip(id); }
  void SetVolume(VoiceId id, float volume) override { inner_->SetVolume(id, volume); }
  float Volume(VoiceId id) const override { return inner_->Volume(id); }
  void SetPitch(VoiceId id, float pitch) override { inner_->SetPitch(id, pitch); }
  float Pitch(VoiceId id) const override { return inner_->Pitch(id); }
  void SetLoop(VoiceId id, bool loop) override { inner_->SetLoop(id, loop); }
  bool Loop(VoiceId id) const override { return inner_->Loop(id); }
  void Play(VoiceId id) override { inner_->Play(id); }
  void Stop(VoiceId id) override { inner_->Stop(id); }
  bool IsPlaying(VoiceId id) const override { return inner_->IsPlaying(id); }
  void PlayOneShot(VoiceId id, std::shared_ptr<const AudioClip> clip) override { inner_->PlayOneShot(id, std::move(clip)); }
  int SourcesInUse() override { return inner_->SourcesInUse(); }
  void SetListenerVolume(float volume) override { inner_->SetListenerVolume(volume); }
  float ListenerVolume() const override { return inner_->ListenerVolume(); }
  void GetSpectrum(std::span<float, kSpectrumBins> out) const override { inner_->GetSpectrum(out); }
  bool IsQuiet() override { return inner_->IsQuiet(); }
  void SetPlayListener(std::function<void()> listener) override { inner_->SetPlayListener(std::move(listener)); }

  // A tone that never ends, so that a silent clock keeps pulling.
  void PlayForever() {
    const VoiceId voice = CreateVoice();
    SetClip(voice, MakeToneClip("hum", 220, 0.1));
    SetLoop(voice, true);
    Play(voice);
  }

  void Render(float* out, int frames) override {
    inner_->Render(out, frames);
    std::lock_guard lock(mutex_);
    frames_ += frames;
    changed_.notify_all();
  }

  // True once at least frames frames were pulled, false after timeout.
  bool WaitForFrames(long frames, std::chrono::seconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return frames_ >= frames; });
  }

  long Frames() {
    std::lock_guard lock(mutex_);
    return frames_;
  }

private:
  std::unique_ptr<AudioMixer> inner_ = CreateNullMixer();
  std::mutex mutex_;
  std::condition_variable changed_;
  long frames_ = 0;
};

// Sets an environment variable for one scope.
class ScopedEnv {
public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(SdlAudioOutputTest, AnUnusableDriverFallsBackToASilentClockThatStillPullsTheMixer) {
  ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
  LogCapture log;
  CountingMixer mixer;
  const VoiceId voice = mixer.CreateVoice();
  mixer.SetClip(voice, MakeToneClip("tone", 440, 0.05));
  mixer.Play(voice);
  {
    SdlAudioOutput output(mixer);
    ASSERT_TRUE(output.IsOpen());
    EXPECT_EQ(output.DriverName(), "silent");
    EXPECT_TRUE(output.IsSilent());
    EXPECT_EQ(log.Count(Channel::Warning, "audio: no audio device"), 1);
    EXPECT_EQ(log.Count(Channel::Error), 0);
    // The clock pulls at real-time rate; the tone's 0.05 s take about that
    // long to arrive.
    ASSERT_TRUE(mixer.WaitForFrames(kMixRate / 20, std::chrono::seconds(10)));
    EXPECT_EQ(output.BlockFrames(), SdlAudioOutput::kDefaultBlockFrames);
  }
  // Pulled audio advanced the voice, which has ended by now.
  EXPECT_FALSE(mixer.IsPlaying(voice));
}

// A driver that starts but opens no device (ALSA on a machine without a
// sound card) is let go at once: its device-watching thread would wake for
// the whole run of an app that never uses it.
TEST(SdlAudioOutputTest, ADriverWithNoDeviceToOpenIsLetGo) {
  ScopedEnv driver("SDL_AUDIODRIVER", "alsa");
  CountingMixer mixer;
  SdlAudioOutput output(mixer);
  ASSERT_TRUE(output.IsOpen());
  if (output.DriverName() != "silent") GTEST_SKIP() << "this machine has a sound card ALSA can open";
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

// Detached, an output never pulls its mixer again, whether a device or the
// silent clock drives it; a second output running meanwhile is the witness
// that time went by.
TEST(SdlAudioOutputTest, ADetachedOutputNeverPullsItsMixerAgain) {
  for (const char* driver : {"dummy", "no-such-driver"}) {
    SCOPED_TRACE(driver);
    ScopedEnv env("SDL_AUDIODRIVER", driver);
    CountingMixer detached_mixer, witness_mixer;
    detached_mixer.PlayForever();
    witness_mixer.PlayForever();
    auto output = std::make_unique<SdlAudioOutput>(detached_mixer);
    ASSERT_TRUE(output->IsOpen());
    ASSERT_TRUE(detached_mixer.WaitForFrames(2048, std::chrono::seconds(10)));
    output->Detach();
    const long at_detach = detached_mixer.Frames();
    SdlAudioOutput witness(witness_mixer);
    ASSERT_TRUE(witness_mixer.WaitForFrames(kMixRate / 5, std::chrono::seconds(10)));
    EXPECT_EQ(detached_mixer.Frames(), at_detach);
    output.reset();
    EXPECT_EQ(detached_mixer.Frames(), at_detach);
  }
}

// With nothing to play the silent clock rests (an idle app without a sound
// card costs nothing); a Play wakes it at once. A second output playing
// all along is the witness that time went by.
TEST(SdlAudioOutputTest, TheSilentClockRestsWhileNothingPlaysAndAPlayWakesIt) {
  ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
  CountingMixer mixer, witness_mixer;
  witness_mixer.PlayForever();
  const VoiceId voice = mixer.CreateVoice();
  mixer.SetClip(voice, MakeToneClip("tone", 440, 0.05));
  mixer.Play(voice);
  SdlAudioOutput output(mixer);
  SdlAudioOutput witness(witness_mixer);
  ASSERT_TRUE(mixer.WaitForFrames(kMixRate / 20, std::chrono::seconds(10)));  // the tone played through
  ASSERT_TRUE(witness_mixer.WaitForFrames(witness_mixer.Frames() + kMixRate / 5, std::chrono::seconds(10)));
  const long resting = mixer.Frames();
  ASSERT_TRUE(witness_mixer.WaitForFrames(witness_mixer.Frames() + kMixRate / 5, std::chrono::seconds(10)));
  EXPECT_EQ(mixer.Frames(), resting) << "the clock went on mixing silence";
  std::array<float, kSpectrumBins> spectrum{};
  mixer.GetSpectrum(spectrum);
  EXPECT_EQ(*std::max_element(spectrum.begin(), spectrum.end()), 0.0f) << "it rests only once the output is silent";
  // Played again, the tone is pulled through to its end and the clock rests again.
  mixer.Play(voice);
  ASSERT_TRUE(mixer.WaitForFrames(resting + kMixRate / 20, std::chrono::seconds(10)));
  EXPECT_FALSE(mixer.IsPlaying(voice));
}

// Opened before there is a mixer (the window opens its device at start
// and makes the mixer at the first sound), the output plays silence until
// Attach; from then on the device or the silent clock pulls that mixer,
// and a second Attach, or one after Detach, changes nothing.
TEST(SdlAudioOutputTest, AnOutputOpenedWithoutAMixerPullsTheOneAttachedLater) {
  for (const char* driver : {"dummy", "no-such-driver"}) {
    SCOPED_TRACE(driver);
    ScopedEnv env("SDL_AUDIODRIVER", driver);
    LogCapture log;
    CountingMixer mixer, other, late;
    mixer.PlayForever();
    other.PlayForever();
    late.PlayForever();
    SdlAudioOutput output(nullptr);
    ASSERT_TRUE(output.IsOpen());
    if (std::string(driver) != "dummy") {
      EXPECT_EQ(output.DriverName(), "silent");
    }
    EXPECT_EQ(log.Count(Channel::Warning, "audio: no audio device"), output.DriverName() == "silent" ? 1 : 0);
    output.Attach(mixer);
    ASSERT_TRUE(mixer.WaitForFrames(kMixRate / 10, std::chrono::seconds(10)));
    output.Attach(other);  // ignored: the output has its mixer
    output.Detach();
    const long at_detach = mixer.Frames();
    output.Attach(late);  // ignored: detached
    SdlAudioOutput witness(late);
    ASSERT_TRUE(late.WaitForFrames(kMixRate / 5, std::chrono::seconds(10)));
    EXPECT_EQ(mixer.Frames(), at_detach);
    EXPECT_EQ(other.Frames(), 0);
  }
}

TEST(SdlAudioOutputTest, TheDefaultDeviceOpensSomeDriverAndCanBeOpenedAgain) {
  CountingMixer mixer;
  mixer.PlayForever();
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    SdlAudioOutput output(mixer);
    EXPECT_TRUE(output.IsOpen());
    EXPECT_FALSE(output.DriverName().empty());
    ASSERT_TRUE(mixer.WaitForFrames((round + 1) * 2048L, std::chrono::seconds(10)));
  }
}

}  // namespace
}  // namespace engine
