/*
 * Checks the magnitude spectrum reported by a mixer or a bare SpectrumTap against known sines, a
 * direct DFT of the rendered output, and silence. The SpectrumTest cases render through an OpenAL
 * loopback mixer and skip where none can open; the SpectrumTapTest cases need no device. A
 * spectrum describes the latest frames of channel 0, so apart from the fresh-mixer check, sound is
 * rendered or pushed first and the spectrum read afterwards.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "engine/audio/mixer.h"
#include "engine/audio/spectrum_tap.h"
#include "tests/engine/audio/audio_test_support.h"

namespace engine {
namespace {

using Spectrum = std::array<float, kSpectrumBins>;

// Direct DFT of one window, scaled as the mixer documents.
Spectrum ReferenceSpectrum(const std::vector<float>& window) {
  Spectrum out{};
  const auto n = static_cast<double>(window.size());
  for (int k = 0; k < kSpectrumBins; ++k) {
    std::complex<double> sum;
    for (std::size_t i = 0; i < window.size(); ++i) {
      sum += static_cast<double>(window[i]) *
             std::polar(1.0, -2.0 * std::numbers::pi * k * static_cast<double>(i) / n);
    }
    // Dividing by the window length makes a constant level read in full, while a sine splits
    // between bin k and its mirror image and reads half its amplitude.
    out[static_cast<std::size_t>(k)] = static_cast<float>(std::abs(sum) / n);
  }
  return out;
}

// Needs at least kSpectrumWindow frames: with fewer, the unsigned start index wraps past the end,
// the loop never runs and the window comes back empty.
std::vector<float> LastWindowOfChannel0(const std::vector<float>& stereo) {
  const std::size_t frames = stereo.size() / kMixChannels;
  std::vector<float> window;
  for (std::size_t i = frames - kSpectrumWindow; i < frames; ++i) window.push_back(stereo[i * kMixChannels]);
  return window;
}

class SpectrumTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string why;
    mixer_ = test::TryOpenAl(&why);
    // A skip in SetUp keeps the test body from running, so the tests use mixer_ without a null
    // check.
    if (!mixer_) GTEST_SKIP() << "OpenAL loopback device cannot open here: " << why;
  }
  std::unique_ptr<AudioMixer> mixer_;
};

TEST_F(SpectrumTest, ASineCentredOnABinReadsHalfItsAmplitudeThereAndNothingElsewhere) {
  const struct {
    int bin;
    float amplitude;
  } cases[] = {{1, 1.0f}, {2, 1.0f}, {8, 0.5f}, {20, 1.0f}, {63, 0.25f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "bin " << c.bin << " amplitude " << c.amplitude);
    const VoiceId voice = mixer_->CreateVoice();
    // Bins lie 375 Hz apart, so bin 8 gets a 3000 Hz tone with exactly 8 cycles in the 128-frame
    // window; at amplitude 0.5 it must read 0.25.
    mixer_->SetClip(voice, MakeToneClip("tone", 375.0 * c.bin, 1.0, c.amplitude));
    mixer_->Play(voice);
    test::RenderSeconds(*mixer_, 0.1);
    Spectrum s{};
    mixer_->GetSpectrum(s);
    EXPECT_NEAR(s[static_cast<std::size_t>(c.bin)], 0.5f * c.amplitude, 1e-3f);
    for (int k = 0; k < kSpectrumBins; ++k) {
      if (k != c.bin) {
        EXPECT_LT(s[static_cast<std::size_t>(k)], 1e-3f) << "bin " << k;
      }
    }
    // The tone lasts 1 s and only 0.1 s was rendered; left alive, it would sound on into the next
    // case.
    mixer_->DestroyVoice(voice);
  }
}

TEST_F(SpectrumTest, TheSpectrumIsThatOfExactlyTheLast128FramesThatWereOutput) {
  // Off-bin tones, muted and stereo-skewed, in blocks that never line up with
  // the window: any stale or misplaced sample changes the magnitudes.
  const VoiceId low = mixer_->CreateVoice();
  mixer_->SetClip(low, MakeToneClip("low", 1234.5, 2.0, 0.7f));
  mixer_->SetPitch(low, 1.07f);
  mixer_->Play(low);
  const VoiceId high = mixer_->CreateVoice();
  mixer_->SetClip(high, MakeToneClip("high", 9100.0, 2.0, 0.6f, 44100, 2));
  mixer_->Play(high);
  mixer_->SetListenerVolume(0.8f);

  std::vector<float> all;
  for (const int block : {37, 100, 300, 5, 128, 1, 211, 64}) {
    std::vector<float> out(static_cast<std::size_t>(block) * kMixChannels);
    mixer_->Render(out.data(), block);
    all.insert(all.end(), out.begin(), out.end());
    // Only the first block falls short: 37 frames are too few, 37 + 100 = 137 fill the window.
    if (all.size() < kSpectrumWindow * kMixChannels) continue;
    SCOPED_TRACE(testing::Message() << "after a block of " << block);
    Spectrum got{};
    mixer_->GetSpectrum(got);
    const Spectrum want = ReferenceSpectrum(LastWindowOfChannel0(all));
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], want[k], 2e-5f) << "bin " << k;
  }
}

TEST_F(SpectrumTest, SilenceAndAFreshMixerGiveAnAllZeroSpectrum) {
  Spectrum s;
  // Filled with ones so that a GetSpectrum that wrote nothing would fail.
  s.fill(1.0f);
  mixer_->GetSpectrum(s);
  for (float v : s) EXPECT_EQ(v, 0.0f);

  const VoiceId voice = mixer_->CreateVoice();
  mixer_->SetClip(voice, MakeToneClip("tone", 750, 0.05, 1.0f));
  mixer_->Play(voice);
  // The tone ends after 0.05 s, leaving about 0.15 s of silence, far longer than the window.
  test::RenderSeconds(*mixer_, 0.2);
  mixer_->GetSpectrum(s);
  for (float v : s) EXPECT_EQ(v, 0.0f);
}

TEST(SpectrumTapTest, AConstantLevelReadsItsMagnitudeAtBinZero) {
  SpectrumTap tap;
  // Channel 1 differs so that reading the wrong channel shows.
  std::vector<float> stereo(2 * 500);
  for (std::size_t i = 0; i < 500; ++i) {
    // A negative level shows that the sign is dropped; a constant has no mirror bin, so 0.3 is
    // read whole.
    stereo[2 * i] = -0.3f;
    stereo[2 * i + 1] = 0.9f;
  }
  tap.Push(stereo.data(), 500);
  Spectrum s{};
  tap.Compute(s);
  EXPECT_NEAR(s[0], 0.3f, 1e-6f);
  for (std::size_t k = 1; k < s.size(); ++k) EXPECT_LT(s[k], 1e-6f);
}

TEST(SpectrumTapTest, TheNullMixerSpectrumIsSilentWhateverPlays) {
  const auto mixer = CreateNullMixer();
  const VoiceId voice = mixer->CreateVoice();
  mixer->SetClip(voice, MakeToneClip("tone", 750, 1.0));
  mixer->Play(voice);
  const std::vector<float> out = test::RenderSeconds(*mixer, 0.1);
  EXPECT_EQ(test::LastSoundingFrame(out), -1);
  Spectrum s;
  s.fill(1.0f);
  mixer->GetSpectrum(s);
  for (float v : s) EXPECT_EQ(v, 0.0f);
}

}  // namespace
}  // namespace engine
