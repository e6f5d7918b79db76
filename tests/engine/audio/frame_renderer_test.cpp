/*
 * Drives FrameRenderer with a hand-made clock over a null mixer, so no audio device is needed.
 * RenderFor takes the absolute time in nanoseconds at which a frame ends, not a step, and brings
 * the running total of output frames up to that time. The tests compare that total, the output of
 * the latest call and the moment a voice stops.
 */
#include "engine/audio/frame_renderer.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/audio/null/null_mixer.h"

namespace engine {
namespace {

constexpr std::int64_t kNs = 1'000'000'000;

std::int64_t ExpectedFrames(std::int64_t t_ns) {
  // floor(t * 48000 / 1e9) in exact integer arithmetic for these small times.
  return t_ns * kMixRate / kNs;
}

TEST(FrameRendererTest, EachFrameRendersTheOutputFramesDueByItsEnd) {
  // The odd steps catch rounding per frame: 200 steps of 999999 ns are due 9599 frames in total,
  // while rounding each step down to 47 would give 9400. Steps of 1 ns never reach a whole output
  // frame, so those calls must render nothing.
  const std::int64_t steps_ns[] = {kNs / 60, kNs / 30, 17'300'000, 1, 999'999};
  for (const std::int64_t step : steps_ns) {
    SCOPED_TRACE(step);
    const auto mixer = CreateNullMixer();
    FrameRenderer renderer(*mixer);
    std::int64_t t = 0;
    for (int frame = 0; frame < 200; ++frame) {
      t += step;
      const std::int64_t before = renderer.RenderedFrames();
      renderer.RenderFor(t);
      ASSERT_EQ(renderer.RenderedFrames(), ExpectedFrames(t));
      ASSERT_EQ(renderer.LastOutput().size(),
                static_cast<std::size_t>(renderer.RenderedFrames() - before) * kMixChannels);
    }
  }
}

TEST(FrameRendererTest, AClipEndsAtTheSameClockTimeWhateverTheFrameStep) {
  // A 0.25 s clip at pitch 1.25 ends after 9600 output frames = 0.2 s.
  for (const std::int64_t step : {kNs / 60, kNs / 24, std::int64_t{7'000'000}}) {
    SCOPED_TRACE(step);
    const auto mixer = CreateNullMixer();
    FrameRenderer renderer(*mixer);
    const VoiceId voice = mixer->CreateVoice();
    mixer->SetClip(voice, MakeToneClip("tone", 440, 0.25));
    mixer->SetPitch(voice, 1.25f);
    mixer->Play(voice);
    std::int64_t t = 0;
    while (mixer->IsPlaying(voice)) renderer.RenderFor(t += step);
    // Stopped in the first frame whose end reaches 0.2 s.
    EXPECT_GE(t, kNs / 5);
    // The frame before must end short of 0.2 s: with 7 ms steps the voice stops at 203 ms, after
    // 196 ms.
    EXPECT_LT(t - step, kNs / 5);
  }
}

TEST(FrameRendererTest, AClockThatStandsStillOrGoesBackRendersNothing) {
  const auto mixer = CreateNullMixer();
  FrameRenderer renderer(*mixer);
  renderer.RenderFor(-5 * kNs);
  EXPECT_EQ(renderer.RenderedFrames(), 0);
  renderer.RenderFor(kNs / 2);
  renderer.RenderFor(kNs / 2);
  EXPECT_TRUE(renderer.LastOutput().empty());
  // The clock falls back to 0.25 s, yet the total stays at the 24000 frames already rendered.
  renderer.RenderFor(kNs / 4);
  EXPECT_EQ(renderer.RenderedFrames(), kMixRate / 2);
}

TEST(FrameRendererTest, ALongFrameIsRenderedInFullInBoundedBlocks) {
  const auto mixer = CreateNullMixer();
  FrameRenderer renderer(*mixer);
  renderer.RenderFor(3 * kNs + 1);
  EXPECT_EQ(renderer.RenderedFrames(), 3 * kMixRate);
  EXPECT_LE(renderer.LastOutput().size(),
            static_cast<std::size_t>(FrameRenderer::kMaxBlockFrames) * kMixChannels);
}

}  // namespace
}  // namespace engine
