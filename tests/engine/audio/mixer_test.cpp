/*
 * Drives an AudioMixer by hand and checks what it reports and what it renders. Sound time moves
 * only when a test calls Render, so lengths are counted in rendered frames and not by a clock. The
 * first group of tests runs on the OpenAL and the null mixer alike and looks at state: playing or
 * stopped, clamped values, sources in use, log messages. The second group reads the samples that
 * the OpenAL mixer puts out, and the last tests look at thread contexts and at which mixer
 * CreateMixer picks. A test that needs OpenAL is skipped where its loopback device cannot open.
 */
#include "engine/audio/mixer.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/alc.h>
#include <AL/alext.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <span>
#include <vector>

#include "engine/base/log.h"
#include "tests/engine/audio/audio_test_support.h"

namespace engine {
namespace {

using test::LastSoundingFrame;
using test::Peak;
using test::RenderFrames;
using test::RenderSeconds;

// Also the resolution of SecondsUntilStopped: a stop shows only at a block's end, which is why the
// tests below allow 0.011 s, one block and 1 ms for rounding.
constexpr int kBlock = 480;  // 10 ms

// ---------------------------------------------------------------------------
// Voice state, the same on every backend: the null mixer stands in for
// OpenAL when it cannot open, so both must agree on what is playing.

class MixerStateTest : public ::testing::TestWithParam<std::string> {
protected:
  // A skip here keeps the test body from running, so the bodies use mixer_ without a null check.
  void SetUp() override {
    std::string why;
    mixer_ = test::MakeBackend(GetParam(), &why);
    if (!mixer_) GTEST_SKIP() << "OpenAL loopback device cannot open here: " << why;
  }

  // Renders until the voice stops (at most max_seconds); returns the output
  // time in seconds at the end of the block in which it stopped.
  double SecondsUntilStopped(VoiceId voice, double max_seconds) {
    // Only the passing of time matters here; each block overwrites the last and its samples are
    // not looked at.
    std::vector<float> block(kBlock * kMixChannels);
    // For example, one second at pitch 1.1 is 43636.4 frames, which is 90.9 blocks: the stop is
    // seen after block 91, and 43680 / 48000 = 0.91 s is returned.
    for (int rendered = 0; rendered < max_seconds * kMixRate;) {
      mixer_->Render(block.data(), kBlock);
      rendered += kBlock;
      if (!mixer_->IsPlaying(voice)) return static_cast<double>(rendered) / kMixRate;
    }
    // Still playing at the limit. A negative time cannot be mistaken for a real one, and the
    // looping test compares with exactly this value.
    return -1.0;
  }

  // gtest builds a new fixture for each test, so voices, listener volume and sources in use start
  // fresh every time.
  std::unique_ptr<AudioMixer> mixer_;
};

// Each TEST_P runs once per name; the name goes to MakeBackend through GetParam and, by way of the
// lambda, becomes the ending of the test's name in reports.
INSTANTIATE_TEST_SUITE_P(Backends, MixerStateTest, ::testing::Values("openal", "null"),
                         [](const ::testing::TestParamInfo<std::string>& param_info) { return param_info.param; });

struct PitchCase {
  float pitch;
  int clip_rate;
  // Playing time of a one-second clip at this pitch; clip_rate must not change it, since a clip at
  // another rate is resampled and not played faster.
  double expected_seconds;
};

TEST_P(MixerStateTest, AClipStopsPlayingAfterItsLengthDividedByPitch) {
  // The last row asks for a pitch above the range, so its playing time shows that the clamped
  // pitch is the one used for playback and not just the one reported.
  const PitchCase cases[] = {
      {1.0f, 48000, 1.0},      {1.1f, 48000, 1.0 / 1.1}, {0.9f, 48000, 1.0 / 0.9},
      {2.0f, 48000, 0.5},      {1.0f, 24000, 1.0},       {1.2f, 44100, 1.0 / 1.2},
      {100.0f, 48000, 1.0 / kMaxPitch},
  };
  for (const PitchCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " at " << c.clip_rate << " Hz");
    const VoiceId voice = mixer_->CreateVoice();
    mixer_->SetClip(voice, MakeToneClip("tone", 440, 1.0, 0.5f, c.clip_rate));
    mixer_->SetPitch(voice, c.pitch);
    mixer_->Play(voice);
    EXPECT_TRUE(mixer_->IsPlaying(voice));
    const double stopped = SecondsUntilStopped(voice, 3.0);
    // The stop is seen at the end of the 10 ms block in which it happened.
    EXPECT_GE(stopped, c.expected_seconds - 0.001);
    EXPECT_LE(stopped, c.expected_seconds + 0.011);
    // Frees the source before the next row, so that each row is timed with a single voice.
    mixer_->DestroyVoice(voice);
  }
}

TEST_P(MixerStateTest, ALoopingVoiceStillPlaysAfterTenSeconds) {
  const VoiceId voice = mixer_->CreateVoice();
  mixer_->SetClip(voice, MakeToneClip("loop", 440, 0.3, 0.5f));
  mixer_->SetLoop(voice, true);
  mixer_->SetPitch(voice, 1.2f);
  mixer_->Play(voice);
  // At pitch 1.2 one pass of the 0.3 s clip takes 0.25 s, so ten seconds hold 40 passes; -1.0
  // means no stop was seen in them.
  EXPECT_EQ(SecondsUntilStopped(voice, 10.0), -1.0);
  EXPECT_TRUE(mixer_->IsPlaying(voice));

  // Clearing the loop does not cut the sound: the pass under way plays to its end, which is at
  // most 0.25 s off.
  mixer_->SetLoop(voice, false);
  EXPECT_LT(SecondsUntilStopped(voice, 1.0), 0.3 / 1.2 + 0.011);
}

TEST_P(MixerStateTest, VolumeAndPitchAreClampedIntoTheirRanges) {
  const VoiceId voice = mixer_->CreateVoice();
  EXPECT_EQ(mixer_->Volume(voice), 1.0f);
  EXPECT_EQ(mixer_->Pitch(voice), 1.0f);
  // NaN compares false with everything, so a plain min/max clamp may let it through. The last row
  // pins what comes out instead: volume 0 and pitch 1.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float in, volume, pitch;
  } cases[] = {
      {-0.5f, 0.0f, kMinPitch}, {0.0f, 0.0f, kMinPitch}, {0.25f, 0.25f, 0.25f}, {1.0f, 1.0f, 1.0f},
      {1.7f, 1.0f, 1.7f},       {40.0f, 1.0f, kMaxPitch}, {nan, 0.0f, 1.0f},
  };
  // One input goes to three setters. Voice volume and listener volume share the range 0 to 1, so
  // both are held against c.volume; 1.7 gives volume 1 but stays 1.7 as a pitch.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    mixer_->SetVolume(voice, c.in);
    mixer_->SetPitch(voice, c.in);
    mixer_->SetListenerVolume(c.in);
    EXPECT_EQ(mixer_->Volume(voice), c.volume);
    EXPECT_EQ(mixer_->Pitch(voice), c.pitch);
    EXPECT_EQ(mixer_->ListenerVolume(), c.volume);
  }
}

TEST_P(MixerStateTest, ListenerVolumeZeroLeavesEveryVoicePlayingWithItsOwnState) {
  const VoiceId a = mixer_->CreateVoice();
  const VoiceId b = mixer_->CreateVoice();
  mixer_->SetClip(a, MakeToneClip("a", 440, 1.0));
  mixer_->SetClip(b, MakeToneClip("b", 660, 1.0));
  mixer_->SetVolume(b, 0.4f);
  mixer_->SetLoop(b, true);
  mixer_->Play(a);
  mixer_->Play(b);
  // Set after both Play calls, so it must neither stop a sounding voice nor write over b's own
  // 0.4.
  mixer_->SetListenerVolume(0.0f);
  RenderSeconds(*mixer_, 0.5);
  EXPECT_TRUE(mixer_->IsPlaying(a));
  EXPECT_TRUE(mixer_->IsPlaying(b));
  EXPECT_EQ(mixer_->Volume(b), 0.4f);
  // Time goes on while muted: the one-second clip ends on schedule.
  RenderSeconds(*mixer_, 0.51);
  EXPECT_FALSE(mixer_->IsPlaying(a));
  EXPECT_TRUE(mixer_->IsPlaying(b));
}

TEST_P(MixerStateTest, PlayRestartsASoundingVoiceFromTheBeginning) {
  const VoiceId voice = mixer_->CreateVoice();
  mixer_->SetClip(voice, MakeToneClip("tone", 440, 0.5));
  mixer_->Play(voice);
  RenderSeconds(*mixer_, 0.4);
  // With 0.4 s of 0.5 s played, a Play that merely carried on would stop after 0.1 s; a full 0.5 s
  // proves the restart.
  mixer_->Play(voice);
  EXPECT_NEAR(SecondsUntilStopped(voice, 1.0), 0.5, 0.011);
  // And a finished voice plays again.
  mixer_->Play(voice);
  EXPECT_NEAR(SecondsUntilStopped(voice, 1.0), 0.5, 0.011);
}

TEST_P(MixerStateTest, PlayWithoutAClipOrWithAnEmptyClipDoesNothing) {
  const VoiceId voice = mixer_->CreateVoice();
  mixer_->Play(voice);
  EXPECT_FALSE(mixer_->IsPlaying(voice));
  mixer_->SetClip(voice, MakeToneClip("empty", 440, 0.0));
  mixer_->Play(voice);
  mixer_->PlayOneShot(voice, MakeToneClip("empty", 440, 0.0));
  EXPECT_FALSE(mixer_->IsPlaying(voice));
  // The one source belongs to the voice, which holds it even when silent; the empty one-shot must
  // not have taken another.
  EXPECT_EQ(mixer_->SourcesInUse(), 1);
}

TEST_P(MixerStateTest, GivingADifferentClipStopsTheVoiceButTheSameClipDoesNot) {
  const VoiceId voice = mixer_->CreateVoice();
  const auto first = MakeToneClip("first", 440, 1.0);
  mixer_->SetClip(voice, first);
  mixer_->Play(voice);
  // Same shared clip as before, so this call has to leave the playback alone.
  mixer_->SetClip(voice, first);
  EXPECT_TRUE(mixer_->IsPlaying(voice));
  mixer_->SetClip(voice, MakeToneClip("second", 440, 1.0));
  EXPECT_FALSE(mixer_->IsPlaying(voice));
  EXPECT_EQ(mixer_->Clip(voice)->Name(), "second");
}

TEST_P(MixerStateTest, AOneShotIsFreedWhenItEndsAndTheVoiceGoesOn) {
  const VoiceId voice = mixer_->CreateVoice();
  mixer_->SetClip(voice, MakeToneClip("music", 440, 1.0));
  mixer_->Play(voice);
  // Set before the one-shot starts: at pitch 2 its 0.2 s last 0.1 s, hence the checks at 0.09 s
  // and 0.11 s. The voice's own second is cut to 0.5 s and still runs at both.
  mixer_->SetPitch(voice, 2.0f);  // the one-shot takes the voice's pitch
  mixer_->PlayOneShot(voice, MakeToneClip("blip", 880, 0.2));
  EXPECT_EQ(mixer_->SourcesInUse(), 2);
  RenderSeconds(*mixer_, 0.09);
  EXPECT_EQ(mixer_->SourcesInUse(), 2);
  RenderSeconds(*mixer_, 0.02);
  EXPECT_EQ(mixer_->SourcesInUse(), 1);
  EXPECT_TRUE(mixer_->IsPlaying(voice));
}

TEST_P(MixerStateTest, StoppingOrDestroyingAVoiceEndsItsOneShots) {
  const VoiceId voice = mixer_->CreateVoice();
  mixer_->SetClip(voice, MakeToneClip("music", 440, 1.0));
  mixer_->Play(voice);
  mixer_->PlayOneShot(voice, MakeToneClip("blip", 880, 1.0));
  mixer_->PlayOneShot(voice, MakeToneClip("blip", 880, 1.0));
  // One source for the voice and one for each one-shot. Stop gives back the two one-shots' sources
  // but keeps the voice's; only DestroyVoice brings the count to zero.
  EXPECT_EQ(mixer_->SourcesInUse(), 3);
  mixer_->Stop(voice);
  EXPECT_FALSE(mixer_->IsPlaying(voice));
  EXPECT_EQ(mixer_->SourcesInUse(), 1);

  mixer_->Play(voice);
  mixer_->PlayOneShot(voice, MakeToneClip("blip", 880, 1.0));
  mixer_->DestroyVoice(voice);
  EXPECT_FALSE(mixer_->IsValid(voice));
  EXPECT_EQ(mixer_->SourcesInUse(), 0);
}

TEST_P(MixerStateTest, UnknownVoicesAreIgnoredAndReportDefaults) {
  const VoiceId voice = mixer_->CreateVoice();
  mixer_->DestroyVoice(voice);
  // A handle that was valid once and one that never was must behave alike: setters do nothing, and
  // getters give the values of a new voice.
  for (const VoiceId id : {voice, VoiceId::kNone}) {
    mixer_->SetClip(id, MakeToneClip("tone", 440, 1.0));
    mixer_->SetVolume(id, 0.3f);
    mixer_->SetLoop(id, true);
    mixer_->Play(id);
    mixer_->PlayOneShot(id, MakeToneClip("tone", 440, 1.0));
    mixer_->Stop(id);
    mixer_->DestroyVoice(id);
    EXPECT_FALSE(mixer_->IsValid(id));
    EXPECT_FALSE(mixer_->IsPlaying(id));
    EXPECT_EQ(mixer_->Volume(id), 1.0f);
    EXPECT_EQ(mixer_->Pitch(id), 1.0f);
    EXPECT_FALSE(mixer_->Loop(id));
    EXPECT_EQ(mixer_->Clip(id), nullptr);
  }
  EXPECT_EQ(mixer_->SourcesInUse(), 0);
  // Handles are not reused.
  EXPECT_NE(mixer_->CreateVoice(), voice);
}

TEST_P(MixerStateTest, RunningOutOfSourcesIsReportedAndRecoverable) {
  LogCapture log;
  const auto clip = MakeToneClip("tone", 440, 1.0);
  std::vector<VoiceId> voices;
  // Leaves exactly one source free, which the one-shot below takes.
  for (int i = 0; i < kMaxSources - 1; ++i) voices.push_back(mixer_->CreateVoice());
  ASSERT_EQ(std::count(voices.begin(), voices.end(), VoiceId::kNone), 0);
  mixer_->SetClip(voices[0], clip);
  mixer_->Play(voices[0]);
  mixer_->PlayOneShot(voices[0], clip);  // the last free source
  EXPECT_EQ(mixer_->SourcesInUse(), kMaxSources);
  // Filling up to the limit is normal use and must log nothing; only the requests beyond it do.
  EXPECT_EQ(log.Count(Channel::Warning) + log.Count(Channel::Error), 0);

  // A failed voice is an error, as the caller gets no handle; a dropped one-shot is a warning, as
  // the sound already playing goes on.
  EXPECT_EQ(mixer_->CreateVoice(), VoiceId::kNone);
  EXPECT_EQ(log.Count(Channel::Error, "audio: cannot create a voice"), 1);
  mixer_->PlayOneShot(voices[1], clip);
  EXPECT_EQ(log.Count(Channel::Warning, "audio: one-shot 'tone' dropped"), 1);
  EXPECT_TRUE(mixer_->IsPlaying(voices[0]));

  // Frees one source, and the next line takes it again. The mixer is full once more, so the later
  // CreateVoice can only succeed through the source of the ended one-shot.
  mixer_->DestroyVoice(voices[5]);
  EXPECT_NE(mixer_->CreateVoice(), VoiceId::kNone);
  // A finished one-shot gives its source back.
  RenderSeconds(*mixer_, 1.01);
  EXPECT_NE(mixer_->CreateVoice(), VoiceId::kNone);
}

TEST_P(MixerStateTest, RenderingOnAnotherThreadWhileVoicesChangeIsSafe) {
  const auto clip = MakeToneClip("tone", 440, 0.05);
  std::atomic<bool> done{false};
  // Plays the part of an audio device: it renders and reads the spectrum without pause while the
  // main thread changes voices. The block of 256 frames also differs from the 480 used elsewhere.
  std::thread device([&] {
    std::vector<float> block(256 * kMixChannels);
    std::array<float, kSpectrumBins> spectrum{};
    while (!done.load()) {
      mixer_->Render(block.data(), 256);
      mixer_->GetSpectrum(spectrum);
    }
  });
  std::vector<VoiceId> voices;
  for (int i = 0; i < 3000; ++i) {
    // Creating before picking keeps the list from being empty, so the modulo below never divides
    // by zero.
    if (voices.size() < 20) voices.push_back(mixer_->CreateVoice());
    const VoiceId voice = voices[static_cast<std::size_t>(i * 7) % voices.size()];
    switch (i % 6) {
      // Multiples of 6 leave 0 or 6 when divided by 12, so the two clips take turns and a playing
      // voice often has its clip changed under it.
      case 0: mixer_->SetClip(voice, i % 12 ? clip : MakeToneClip("other", 880, 0.02)); break;
      case 1: mixer_->Play(voice); break;
      case 2: mixer_->PlayOneShot(voice, clip); break;
      case 3: mixer_->SetPitch(voice, 0.5f + static_cast<float>(i % 10) / 10); break;
      case 4: mixer_->SetListenerVolume(static_cast<float>(i % 3) / 2); break;
      case 5:
        // Holds for i = 5, 35, 65 and so on, one in five of the turns that land here; the others
        // only stop the voice.
        if (i % 30 == 5) {
          mixer_->DestroyVoice(voice);
          // The handle is dead now; dropping it keeps later turns on live voices and makes room
          // for a new one.
          std::erase(voices, voice);
        } else {
          mixer_->Stop(voice);
        }
        break;
    }
    mixer_->IsPlaying(voice);
    mixer_->SourcesInUse();
  }
  // The thread uses mixer_ and done by reference, so it has to be joined before they go; the final
  // count is then taken with nothing else running.
  done = true;
  device.join();
  for (const VoiceId voice : voices) mixer_->DestroyVoice(voice);
  EXPECT_EQ(mixer_->SourcesInUse(), 0);
}

// ---------------------------------------------------------------------------
// Rendered output of the OpenAL mixer.

class OpenAlOutputTest : public ::testing::Test {
protected:
  // Skips as the fixture above does, but there is no null backend here, since these tests read
  // real samples.
  void SetUp() override {
    std::string why;
    mixer_ = test::TryOpenAl(&why);
    if (!mixer_) GTEST_SKIP() << "OpenAL loopback device cannot open here: " << why;
  }

  // Sets the clip before Play, because Play without a clip does nothing. Nothing is rendered here,
  // so a caller can still change the pitch before the first sample.
  VoiceId PlayTone(double hz, double seconds, float amplitude, bool loop = false,
                   int channels = 1) {
    const VoiceId voice = mixer_->CreateVoice();
    mixer_->SetClip(voice, MakeToneClip("tone", hz, seconds, amplitude, kMixRate, channels));
    mixer_->SetLoop(voice, loop);
    mixer_->Play(voice);
    return voice;
  }

  std::unique_ptr<AudioMixer> mixer_;
};

TEST_F(OpenAlOutputTest, AOneSecondClipAtPitch1_1FallsSilentAfterAbout0_909Seconds) {
  const VoiceId voice = PlayTone(1000, 1.0, 0.5f);
  // No frame has been rendered yet, so the whole clip runs at 1.1 and ends near frame 43636; the
  // peak is taken over the first 43000, inside the tone.
  mixer_->SetPitch(voice, 1.1f);
  const std::vector<float> out = RenderSeconds(*mixer_, 1.2);
  const double last = static_cast<double>(LastSoundingFrame(out)) / kMixRate;
  EXPECT_NEAR(last, 1.0 / 1.1, 0.002);
  EXPECT_GT(Peak(out, 0, 0, 43000), 0.45f);
}

TEST_F(OpenAlOutputTest, MonoAndStereoClipsAtVolumeOnePlayAtUnityOnBothChannels) {
  for (const int channels : {1, 2}) {
    SCOPED_TRACE(channels);
    const VoiceId voice = PlayTone(750, 1.0, 0.6f, false, channels);
    // At 48000 Hz a 750 Hz tone repeats every 64 frames exactly, so each period gives the same
    // peak and a tight tolerance works.
    const std::vector<float> out = RenderSeconds(*mixer_, 0.2);
    EXPECT_NEAR(Peak(out, 0), 0.6f, 1e-4f);
    EXPECT_NEAR(Peak(out, 1), 0.6f, 1e-4f);
    mixer_->DestroyVoice(voice);
    // Lets anything left of the destroyed voice run out, so it cannot add to the next pass's peak.
    RenderSeconds(*mixer_, 0.05);
  }
}

// A clip that hands its samples to the mixer keeps no copy of its own once
// uploaded, yet plays on every voice and as a one-shot, again after all its
// voices are gone, exactly like a clip that keeps them.
TEST_F(OpenAlOutputTest, AClipHandedToTheMixerIsHeldOnceAndStillPlaysLikeAKeptOne) {
  // Builds both clips from equal samples, so that only the ClipCopy mode differs. The samples are
  // copied out because tone, which owns them, ends with the lambda.
  auto make = [](ClipCopy copy) {
    const auto tone = MakeToneClip("tone", 600, 0.3, 0.5f);
    const std::span<const float> samples = tone->Samples();
    return std::make_shared<const AudioClip>("tone", kMixRate, 1, std::vector<float>(samples.begin(), samples.end()),
                                             copy);
  };
  auto play_twice = [&](const std::shared_ptr<const AudioClip>& clip) {
    std::vector<float> out;
    for (int round = 0; round < 2; ++round) {  // the second after every voice went
      // Voice b never plays its clip; it holds it and carries the one-shot, so the clip is in use
      // in three ways at once.
      const VoiceId a = mixer_->CreateVoice(), b = mixer_->CreateVoice();
      mixer_->SetClip(a, clip);
      mixer_->SetClip(b, clip);
      mixer_->Play(a);
      mixer_->PlayOneShot(b, clip);
      // Longer than the 0.3 s clip, so both sounds have ended before the voices are destroyed.
      const std::vector<float> part = RenderSeconds(*mixer_, 0.4);
      out.insert(out.end(), part.begin(), part.end());
      mixer_->DestroyVoice(a);
      mixer_->DestroyVoice(b);
    }
    return out;
  };
  const auto kept = make(ClipCopy::Keep);
  const auto handed = make(ClipCopy::HandToMixer);
  const std::vector<float> want = play_twice(kept);
  const std::vector<float> got = play_twice(handed);
  EXPECT_FALSE(kept->Samples().empty());
  // Looked at after playing, as the samples are given up on upload; Frames() must still tell the
  // length without them.
  EXPECT_TRUE(handed->Samples().empty()) << "the clip still holds a copy of what OpenAL holds";
  EXPECT_EQ(handed->Frames(), kept->Frames());
  EXPECT_GT(Peak(got, 0), 0.9f);  // voice and one-shot together
  ASSERT_EQ(got.size(), want.size());
  // Exact equality is meant: both clips go through the same calls in the same order, so the output
  // must match sample for sample.
  for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], want[i]) << "frame " << i / kMixChannels;
}

TEST_F(OpenAlOutputTest, VolumeScalesTheOutputAndClampsAtOne) {
  // The four rows render 4 x 8896 = 35584 frames, about 0.74 s, so the two-second tone outlasts
  // them without a loop.
  const VoiceId voice = PlayTone(750, 2.0, 0.8f);
  const struct {
    float volume;
    float peak;
  } cases[] = {{0.25f, 0.2f}, {1.7f, 0.8f}, {-1.0f, 0.0f}, {0.5f, 0.4f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.volume);
    mixer_->SetVolume(voice, c.volume);
    RenderFrames(*mixer_, 4096);  // let the gain change settle
    const std::vector<float> out = RenderFrames(*mixer_, 4800);
    EXPECT_NEAR(Peak(out, 0), c.peak, 1e-4f);
  }
}

TEST_F(OpenAlOutputTest, ListenerVolumeZeroGivesExactSilenceAndOneBringsTheSoundBack) {
  // Looped, because the muted stretch alone is longer than the one-second clip.
  const VoiceId voice = PlayTone(750, 1.0, 0.8f, true);
  RenderSeconds(*mixer_, 0.1);
  mixer_->SetListenerVolume(0.0f);
  RenderFrames(*mixer_, kBlock);  // the change fades within one block
  const std::vector<float> muted = RenderSeconds(*mixer_, 2.0);
  // -1 means that not one sample differs from zero; a very quiet rest would fail.
  EXPECT_EQ(LastSoundingFrame(muted), -1);
  EXPECT_TRUE(mixer_->IsPlaying(voice));
  EXPECT_EQ(mixer_->Volume(voice), 1.0f);

  mixer_->SetListenerVolume(1.0f);
  RenderFrames(*mixer_, kBlock);
  EXPECT_NEAR(Peak(RenderSeconds(*mixer_, 0.1), 0), 0.8f, 1e-4f);
}

TEST_F(OpenAlOutputTest, AOneShotPlaysOverASoundingVoiceWithoutCuttingIt) {
  // A constant level makes the sum easy to read: 0.3 from the voice, 0.2
  // more from the one-shot while it lasts.
  const VoiceId voice = mixer_->CreateVoice();
  mixer_->SetClip(voice, std::make_shared<const AudioClip>(
                             "level", kMixRate, 1, std::vector<float>(kMixRate, 0.3f)));
  mixer_->SetLoop(voice, true);
  mixer_->Play(voice);
  RenderSeconds(*mixer_, 0.1);
  mixer_->PlayOneShot(voice, std::make_shared<const AudioClip>(
                                 "blip", kMixRate, 1, std::vector<float>(4800, 0.2f)));
  // The output begins where the one-shot does. It lasts 4800 frames, so frames 100 and 4700 carry
  // 0.3 + 0.2 and frame 4900 only the voice's 0.3.
  const std::vector<float> out = RenderSeconds(*mixer_, 0.3);
  EXPECT_NEAR(out[100 * kMixChannels], 0.5f, 1e-5f);
  EXPECT_NEAR(out[4700 * kMixChannels], 0.5f, 1e-5f);
  EXPECT_NEAR(out[4900 * kMixChannels], 0.3f, 1e-5f);
  EXPECT_NEAR(out.back(), 0.3f, 1e-5f);
  EXPECT_TRUE(mixer_->IsPlaying(voice));
}

TEST_F(OpenAlOutputTest, PlayRestartsTheClipFromItsFirstSample) {
  // 0.1 s of tone, then 0.4 s of silence.
  std::vector<float> samples(24000, 0.0f);
  std::fill_n(samples.begin(), 4800, 0.5f);
  const VoiceId voice = mixer_->CreateVoice();
  mixer_->SetClip(voice, std::make_shared<const AudioClip>("pulse", kMixRate, 1, samples));
  mixer_->Play(voice);
  RenderSeconds(*mixer_, 0.3);
  // This stretch, 0.3 s to 0.4 s into the clip, lies in its silent part, so any sound after the
  // next Play comes from a restart.
  EXPECT_EQ(LastSoundingFrame(RenderSeconds(*mixer_, 0.1)), -1);
  mixer_->Play(voice);
  const std::vector<float> out = RenderSeconds(*mixer_, 0.2);
  // The very first frame is at full level: a restart neither fades in nor lags. The tone's last
  // frame is then 4799.
  EXPECT_FLOAT_EQ(out[0], 0.5f);
  EXPECT_EQ(LastSoundingFrame(out), 4799);
}

TEST_F(OpenAlOutputTest, ALoopingVoiceStillSoundsAfterTenSeconds) {
  const VoiceId voice = PlayTone(750, 0.25, 0.5f, true);
  mixer_->SetPitch(voice, 0.9f);
  // About 36 passes of 0.25 / 0.9 = 0.278 s, in blocks of 1024 frames that do not line up with the
  // loop's ends.
  RenderSeconds(*mixer_, 10.0, 1024);
  EXPECT_NEAR(Peak(RenderSeconds(*mixer_, 0.5), 0), 0.5f, 1e-3f);
}

TEST_F(OpenAlOutputTest, TheOutputIsClampedToPlusMinusOne) {
  // Both tones start at the same frame and are equal, so they add up to peaks of 2.0, well past
  // the limit.
  PlayTone(750, 1.0, 1.0f);
  PlayTone(750, 1.0, 1.0f);
  const std::vector<float> out = RenderSeconds(*mixer_, 0.1);
  EXPECT_EQ(*std::max_element(out.begin(), out.end()), 1.0f);
  EXPECT_EQ(*std::min_element(out.begin(), out.end()), -1.0f);
}

// OpenAL reports a thread that ends with a context current as a leak on
// standard error: the thread that made the mixer and the threads that call
// it (the silent clock renders and asks IsQuiet) end with none.
TEST(OpenAlThreads, AThreadThatMadeOrUsedTheMixerEndsWithoutItsContext) {
  std::string why;
  std::unique_ptr<AudioMixer> mixer;
  ALCcontext* maker_left = nullptr;
  std::thread([&] {
    // The context has to be read on this same thread, since alcGetThreadContext tells only about
    // the thread that calls it.
    mixer = test::TryOpenAl(&why);
    maker_left = alcGetThreadContext();
  }).join();
  // Skipped out here and not in the lambda, where the macro's return would leave only the lambda.
  if (!mixer) GTEST_SKIP() << "OpenAL loopback device cannot open here: " << why;
  EXPECT_EQ(maker_left, nullptr);

  ALCcontext* user_left = nullptr;
  // Goes through creating, changing, rendering, asking and destroying on a thread that did not
  // make the mixer; a call that left its context set would show in user_left.
  std::thread([&] {
    const VoiceId voice = mixer->CreateVoice();
    mixer->SetClip(voice, MakeToneClip("tone", 440, 0.2, 0.5f, kMixRate, 1));
    mixer->SetVolume(voice, 0.5f);
    mixer->Play(voice);
    mixer->PlayOneShot(voice, MakeToneClip("shot", 880, 0.1, 0.5f, kMixRate, 1));
    RenderSeconds(*mixer, 0.1);
    mixer->IsQuiet();
    mixer->IsPlaying(voice);
    mixer->SourcesInUse();
    mixer->SetListenerVolume(0.8f);
    mixer->Stop(voice);
    mixer->DestroyVoice(voice);
    user_left = alcGetThreadContext();
  }).join();
  EXPECT_EQ(user_left, nullptr);
  EXPECT_EQ(alcGetThreadContext(), nullptr);
}

TEST(CreateMixer, OpensTheOpenAlMixerWhenTheLoopbackDeviceIsAvailable) {
  std::string why;
  // The mixer opened for this probe is destroyed before the next statement, and the log capture
  // starts after it, so only what CreateMixer logs is counted.
  if (!test::TryOpenAl(&why)) GTEST_SKIP() << "OpenAL loopback device cannot open here: " << why;
  LogCapture log;
  const auto mixer = CreateMixer();
  EXPECT_EQ(mixer->BackendName(), "openal");
  EXPECT_EQ(log.Count(Channel::Warning), 0);
}

}  // namespace
}  // namespace engine
