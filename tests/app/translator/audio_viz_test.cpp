#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/translator/audio_viz.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/clip.h"
#include "engine/audio/mixer.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "app/translator/translator_support.h"

namespace {

using testing_app::AppHarness;
using namespace translator_test;

class VisualizerTest : public ::testing::Test {
protected:
  void SetUp() override { app_.RunUntil(0.1); }

  app::AudioViz& Viz() { return *Translator().sceneObject().GetComponent<app::AudioViz>(); }
  float Height(std::size_t i) { return Viz().bars.at(i)->rect().size.y; }
  std::vector<float> Heights() {
    std::vector<float> out;
    for (const auto& bar : Viz().bars) out.push_back(bar->rect().size.y);
    return out;
  }
  engine::Color Colour(std::size_t i) { return Viz().bars.at(i)->GetComponent<engine::Image>()->color(); }

  // A looping sine on bin `bin` of the output spectrum, played through an
  // audio source like every sound of the app. A full-scale sine centred on
  // a bin reads 0.5 there, so amplitude 2 * v reads v.
  engine::AudioSource* PlayTone(int bin, float amplitude) {
    // One bin is the mix rate divided by the window length wide. A tone off the bin's centre would
    // spread into neighbouring bars, which the tests expect at rest.
    const double hz = bin * static_cast<double>(engine::kMixRate) / engine::kSpectrumWindow;
    auto* source = app_.world().CreateObject("Tone")->AddComponent<engine::AudioSource>();
    source->SetClip(engine::MakeToneClip("tone", hz, 2.0, amplitude));
    source->SetLoop(true);
    source->Play();
    return source;
  }

  AppHarness app_{Options()};
};

TEST_F(VisualizerTest, SilenceKeepsEveryBarAtTheMinimumInTheSpectrumColour) {
  app_.RunUntil(0.5);
  ASSERT_EQ(Viz().bars.size(), 32u);
  for (std::size_t i = 0; i < Viz().bars.size(); ++i) {
    EXPECT_FLOAT_EQ(Height(i), 15) << i;
    EXPECT_EQ(Colour(i), Viz().col1) << i;
    EXPECT_FLOAT_EQ(Viz().bars[i]->rect().size.x, 20) << i;  // widths stay
  }
}

struct ToneCase {
  int bin;
  float value;   // the spectrum value the tone gives at its bin
  float height;  // the bar's height for it
};

void PrintTo(const ToneCase& c, std::ostream* os) { *os << "bin " << c.bin << " at " << c.value; }

class VisualizerTones : public VisualizerTest, public ::testing::WithParamInterface<ToneCase> {};

// The expected heights follow 15 + 2050 * value: 0.2 gives 15 + 410 = 425 and 0.4 gives 15 + 820 =
// 835. The tolerance of 0.01 lets the other bars see a spectrum value of about 0.000005 at most.
TEST_P(VisualizerTones, ABarFollowsItsSpectrumValueWithoutClamping) {
  const ToneCase c = GetParam();
  engine::AudioSource* tone = PlayTone(c.bin, 2 * c.value);
  app_.RunUntil(0.3);  // past the start ramp of the source's gain
  const auto heights = Heights();
  for (std::size_t i = 0; i < heights.size(); ++i) {
    const float expected = static_cast<int>(i) == c.bin ? c.height : 15;
    EXPECT_NEAR(heights[i], expected, 0.01) << "bar " << i;
    EXPECT_EQ(Colour(i), Viz().col1);
  }
  tone->Stop();
  app_.RunUntil(0.4);
  for (std::size_t i = 0; i < heights.size(); ++i) EXPECT_NEAR(Height(i), 15, 1e-3) << "bar " << i;
}

INSTANTIATE_TEST_SUITE_P(Tones, VisualizerTones,
                         ::testing::Values(ToneCase{8, 0.2f, 425}, ToneCase{8, 0.4f, 835}, ToneCase{20, 0.2f, 425},
                                           ToneCase{3, 0.4f, 835}, ToneCase{31, 0.1f, 220}));

TEST_F(VisualizerTest, WithoutAMixerTheSpectrumReadsAsSilence) {
  PlayTone(8, 0.4f);
  app_.RunUntil(0.3);
  ASSERT_NEAR(Height(8), 425, 0.05);
  engine::AudioMixer* mixer = engine::AudioSource::mixer();
  // Sources share one installed mixer, so it goes back in before the checks; Heights() has copied
  // the silent values by then. The tone still loops, so bar 8 rises again afterwards.
  engine::AudioSource::InstallMixer(nullptr);
  app_.RunUntil(0.4);
  const auto silent = Heights();
  engine::AudioSource::InstallMixer(mixer);
  for (float h : silent) EXPECT_FLOAT_EQ(h, 15);
  app_.RunUntil(0.5);
  EXPECT_NEAR(Height(8), 425, 0.05);
}

TEST_F(VisualizerTest, WhileRecordingTheBarsJumpWithinTheirBoundsInTheRecordingColour) {
  app_.At(1, "press @APPManager.recbutton");
  std::set<float> seen;
  for (int frame = 1; frame <= 300; ++frame) {
    app_.RunUntil(1 + frame * kFrame);
    const auto heights = Heights();
    std::set<float> this_frame(heights.begin(), heights.end());
    EXPECT_GT(this_frame.size(), 1u) << "frame " << frame;  // a draw per bar
    for (std::size_t i = 0; i < heights.size(); ++i) {
      // r from 0 to 109, plus sin(t)
      EXPECT_GE(heights[i], -1.0f);
      EXPECT_LE(heights[i], 110.0f);
      EXPECT_EQ(Colour(i), Viz().col2);
    }
    seen.insert(this_frame.begin(), this_frame.end());
  }
  // Whole-number draws from 0 to 109 allow at most 110 different heights, so passing 200 takes the
  // sine term too.
  EXPECT_GT(seen.size(), 200u);  // many draws, many sine phases
  app_.At(2.5, "release @APPManager.recbutton");
  app_.RunUntil(2.5 + kFrame);
  for (std::size_t i = 0; i < Viz().bars.size(); ++i) {
    EXPECT_EQ(Colour(i), Viz().col1);
    // Only the floor is checked, because a bar rises above 15 with whatever the spectrum holds at
    // that moment.
    EXPECT_GE(Height(i), 15 - 1e-3);
  }
}

// The window shows fewer pictures than the world runs frames. In a frame
// nobody sees, the bars stand; the random draws go on, so the next shown
// frame, and whatever the app draws at random later, are those of a run
// that showed every frame.
TEST(VisualizerShownFramesTest, AFrameNobodySeesLeavesTheBarsAndKeepsTheRandomDraws) {
  struct Run {
    std::vector<float> before, during, after;
    int next_draw = 0;
  };
  auto run = [](bool hide) {
    AppHarness app(Options());
    app.RunUntil(0.1);
    app.At(1, "press @APPManager.recbutton");
    auto heights = [] {
      std::vector<float> out;
      for (const auto& bar : Translator().sceneObject().GetComponent<app::AudioViz>()->bars)
        out.push_back(bar->rect().size.y);
      return out;
    };
    Run r;
    app.RunUntil(1.5);
    r.before = heights();
    app.world().SetFrameShown(!hide);
    app.RunUntil(1.5 + 5 * kFrame);
    r.during = heights();
    app.world().SetFrameShown(true);
    app.RunUntil(1.5 + 6 * kFrame);
    r.after = heights();
    r.next_draw = engine::Random::Range(0, 1 << 30);
    return r;
  };
  const Run shown = run(false);
  const Run hidden = run(true);
  EXPECT_NE(shown.during, shown.before) << "the bars did not jump while the button was held";
  EXPECT_EQ(hidden.during, hidden.before) << "the bars moved in frames nobody saw";
  EXPECT_EQ(hidden.after, shown.after) << "the first shown frame is not the one every frame shown gives";
  EXPECT_EQ(hidden.next_draw, shown.next_draw) << "the random draws of the hidden frames were skipped";
}

TEST_F(VisualizerTest, BarsBeyondTheSixtyFourSpectrumValuesAreLeftAlone) {
  std::vector<engine::SceneObject*> extra;
  for (int i = 0; i < 40; ++i) {
    engine::SceneObject* bar = app_.world().CreateObject("Extra" + std::to_string(i));
    bar->AddComponent<engine::Image>();
    bar->SetSize({20, 999});
    Viz().bars.emplace_back(bar);
    extra.push_back(bar);
  }
  app_.RunUntil(0.2);
  app_.RunUntil(0.3);
  EXPECT_FLOAT_EQ(Viz().bars[63]->rect().size.y, 15);  // 32 scene bars + 31 extra
  for (std::size_t i = 32; i < extra.size(); ++i) EXPECT_FLOAT_EQ(extra[i]->rect().size.y, 999) << i;
  EXPECT_EQ(app_.log().Count(engine::Channel::Warning, "AudioViz: 72 bars"), 1);
}

}  // namespace
