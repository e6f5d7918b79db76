/*
 * Checks how AudioManager fades music in and out, by running the whole app on the virtual clock
 * and reading source volumes, trace lines and log lines. A table of timelines drives one fade at a
 * time, then asks for further fades in the same direction to find when that direction becomes free
 * again. The refusal line in the log is the sign that a direction is still busy. The tests after
 * the table cover fades that overlap, a PlayMusic call in the middle of a rise, unknown names and
 * a component that is not the registered manager.
 */
#include <gtest/gtest.h>

#include "app/audio/audio_test_kit.h"

namespace {

using namespace audio_test;
using engine::Channel;
using testing_app::AppHarness;

// The words shared by the fade-out and fade-in refusals, so that one count covers both directions.
constexpr const char* kConflict = "Could not handle two fade";

int Conflicts(AppHarness& app) { return app.log().Count(Channel::Info, kConflict); }

// ---- timelines: music0 plays from 0.5 s; the fade starts at 1 s ----

struct Probe {
  double at;  // seconds after the call
  float volume;
  bool playing;
};

// One fade with its expected course. busy_at and free_at lie just before and just after the moment
// the direction is released, and so bracket the closing wait.
struct FadeCase {
  const char* what;
  float start_volume;
  bool fade_in;
  float target;  // fade-ins only
  float duration;
  const char* first_trace;  // the first "sound ..." line after the call
  double first_trace_at;
  std::vector<Probe> probes;
  double busy_at;  // the direction still refuses a fade here (< 0: not probed)
  double free_at;  // and takes one here
};

class FadeTimeline : public ::testing::TestWithParam<FadeCase> {};

// The fade's own course is checked first and the release of its direction second, since the later
// requests start or stop tracks themselves.
TEST_P(FadeTimeline, FollowsItsStepsAndHoldsTheDirectionForTheClosingWait) {
  const FadeCase& c = GetParam();
  AppHarness app;
  app.At(0.5, "call AudioManager.PlayMusic music0");
  app.RunUntil(1);
  // Offsets count from the frame the clock really stands on.
  const double t0 = app.now();
  // Set on the source after PlayMusic, which puts the volume at 1. For fade-ins the value is above
  // 0, so a rise that begins at 0 shows that the fade resets it.
  Music("music0").SetVolume(c.start_volume);
  auto fade = [&](const char* name) {
    if (c.fade_in)
      Manager().FadeIn(name, c.target, c.duration);
    else
      Manager().FadeOut(name, c.duration);
  };
  fade("music0");
  // Probes must be listed in rising time, because the clock only runs forward.
  for (const Probe& p : c.probes) {
    app.RunUntil(t0 + p.at);
    EXPECT_NEAR(Music("music0").volume(), p.volume, 0.01) << "at +" << p.at;
    EXPECT_EQ(Music("music0").IsPlaying(), p.playing) << "at +" << p.at;
  }
  // Starting at t0 leaves out the play at 0.5 s, so the first line left belongs to the fade.
  const std::vector<std::string> sound = app.Traces("sound ", t0);
  ASSERT_FALSE(sound.empty());
  EXPECT_EQ(sound[0], c.first_trace);
  EXPECT_NEAR(TraceTimes(app, "sound ", t0)[0] - t0, c.first_trace_at, 2 * kFrame + 1e-6);
  EXPECT_EQ(Conflicts(app), 0);

  if (c.busy_at >= 0) {
    app.RunUntil(t0 + c.busy_at);
    // A refused request does not take over the direction, so this one does not move the release
    // that free_at tests.
    fade("music1");
    EXPECT_EQ(Conflicts(app), 1) << "free too early";
  }
  // Either 0 or 1, depending on whether the busy probe ran.
  const int before = Conflicts(app);
  app.RunUntil(t0 + c.free_at);
  fade("music2");
  EXPECT_EQ(Conflicts(app), before) << "still busy";
  // An unknown name would log this error and no conflict, and could pass for a free direction.
  EXPECT_EQ(app.log().Count(Channel::Error, "Sound name"), 0);
}

// A fade out of 2 s falls for 2 s and holds for 2 s, so its release at 4 s lies between 3.9 and
// 4.1. A rise to 0.5 at 0.5 per second is over after 1 s and holds 2 s more, giving 3 s. A start
// at silence, or a target of 0, leaves only the 2 s hold. With no duration there is no hold to
// catch, hence the -1.
INSTANTIATE_TEST_SUITE_P(
    Fades, FadeTimeline,
    ::testing::Values(
        // Falls by 0.8 / 2 = 0.4 per second, stops at 2 s with its volume
        // back at 1, and holds the direction 2 s more.
        FadeCase{"OutFrom08Over2s", 0.8f, false, 0, 2, "sound stop music0", 2.0,
                 {{0, 0.8f, true}, {0.5, 0.6f, true}, {1, 0.4f, true}, {1.5, 0.2f, true}, {2.05, 1, false}},
                 3.9, 4.1},
        FadeCase{"OutFromSilence", 0, false, 0, 2, "sound stop music0", 0, {{0, 1, false}}, 1.9, 2.1},
        FadeCase{"OutInNoTime", 1, false, 0, 0, "sound stop music0", kFrame, {{0, 0, true}, {kFrame, 1, false}},
                 -1, 0.1},
        // Rises by 1 / 2 per second whatever the target: 0.5 after 1 s.
        FadeCase{"InTo05Over2s", 1, true, 0.5f, 2, "sound play music0 pitch 1.000 volume 0.000", 0,
                 {{0, 0, true}, {0.5, 0.25f, true}, {0.95, 0.475f, true}, {1.1, 0.5f, true}, {2.5, 0.5f, true}},
                 2.9, 3.1},
        FadeCase{"InToSilence", 1, true, 0, 2, "sound play music0 pitch 1.000 volume 0.000", 0,
                 {{0, 0, true}, {1, 0, true}}, 1.9, 2.1},
        FadeCase{"InInNoTime", 0.2f, true, 0.7f, 0, "sound play music0 pitch 1.000 volume 0.000", 0,
                 {{0, 1, true}, {0.5, 1, true}}, -1, 0.1}),
    [](const auto& p) { return std::string(p.param.what); });

// ---- a second fade of the same direction ----

TEST(AudioManagerFadeTest, ASecondFadeOutIsRefusedWithItsLineAndStopsItsEntryOneFrameLater) {
  AppHarness app;
  app.At(0.5, "call AudioManager.PlayMusic music0");
  app.At(0.5, "call AudioManager.PlayMusic music1");
  app.RunUntil(1);
  Manager().FadeOut("music0", 2);
  app.RunUntil(1.5);
  Manager().FadeOut("music1", 2);
  EXPECT_TRUE(
      app.log().Contains(Channel::Info, "Could not handle two fade outs at once : music1 , music0! Stopped the music music1"));
  EXPECT_TRUE(Music("music1").IsPlaying());
  app.RunUntil(1.5 + kFrame);
  EXPECT_FALSE(Music("music1").IsPlaying());
  EXPECT_FLOAT_EQ(Music("music1").volume(), 1);  // stopped without a fade
  app.RunUntil(2);
  // One second into a two-second fade from 1: 1 - 1 / 2 = 0.5.
  EXPECT_NEAR(Music("music0").volume(), 0.5f, 0.01);  // the first fade goes on
  EXPECT_TRUE(Music("music0").IsPlaying());
  // The refused request did not become the fade in progress.
  Manager().FadeOut("music2", 1);
  // The line still names music0 as the fade in progress, not music1.
  EXPECT_TRUE(
      app.log().Contains(Channel::Info, "Could not handle two fade outs at once : music2 , music0! Stopped the music music2"));
}

TEST(AudioManagerFadeTest, ASecondFadeInStopsTheFirstEntryAndPlaysItsOwnOneFrameLater) {
  AppHarness app;
  app.RunUntil(1);
  // Neither 0 nor the requested target, so the play line shows that the second entry keeps its own
  // volume.
  Music("music1").SetVolume(0.3f);
  Manager().FadeIn("music0", 1, 2);
  app.RunUntil(1.5);
  // About 0.25, after half a second at 0.5 per second.
  const float rising = Music("music0").volume();
  Manager().FadeIn("music1", 0.5f, 2);
  EXPECT_TRUE(
      app.log().Contains(Channel::Info, "Could not handle two fade ins at once: music1 , music0! Played the music music1"));
  EXPECT_TRUE(Music("music0").IsPlaying());
  EXPECT_FALSE(Music("music1").IsPlaying());
  app.RunUntil(1.5 + kFrame);
  EXPECT_FALSE(Music("music0").IsPlaying());
  EXPECT_TRUE(Music("music1").IsPlaying());
  EXPECT_EQ(app.Traces("sound ", 1.5),
            (std::vector<std::string>{"sound stop music0", "sound play music1 pitch 1.000 volume 0.300"}));
  // The first fade keeps raising its stopped entry; the second never fades.
  app.RunUntil(1.8);
  // Another 0.3 s at 0.5 per second adds about 0.15, comfortably over the margin of 0.1.
  EXPECT_GT(Music("music0").volume(), rising + 0.1f);
  EXPECT_FLOAT_EQ(Music("music1").volume(), 0.3f);
}

TEST(AudioManagerFadeTest, AFadeOutAndAFadeInRunTogether) {
  AppHarness app;
  app.At(0.5, "call AudioManager.PlayMusic music0");
  app.RunUntil(1);
  Manager().FadeOut("music0", 1);
  Manager().FadeIn("music1", 1, 1);
  // Halfway through both one-second fades, the falling and the rising volume meet at 0.5.
  app.RunUntil(1.5);
  EXPECT_NEAR(Music("music0").volume(), 0.5f, 0.01);
  EXPECT_NEAR(Music("music1").volume(), 0.5f, 0.01);
  app.RunUntil(2.1);
  EXPECT_FALSE(Music("music0").IsPlaying());
  EXPECT_TRUE(Music("music1").IsPlaying());
  EXPECT_EQ(Conflicts(app), 0);
}

TEST(AudioManagerFadeTest, PlayMusicDuringAFadeInEndsTheRiseAndStartsTheClosingWait) {
  AppHarness app;
  app.RunUntil(1);
  Manager().FadeIn("music0", 0.8f, 4);  // alone it would rise until 4.2 s and hold until 8.2 s
  app.RunUntil(1.5);
  Manager().PlayMusic("music0");
  app.RunUntil(1.5 + kFrame);
  EXPECT_EQ(app.Traces("sound play music0", 1.5),
            (std::vector<std::string>{"sound play music0 pitch 1.000 volume 1.000"}));
  app.RunUntil(3);
  EXPECT_FLOAT_EQ(Music("music0").volume(), 1);
  app.RunUntil(5.4);
  Manager().FadeIn("music1", 1, 1);
  EXPECT_EQ(Conflicts(app), 1);
  app.RunUntil(5.6);
  Manager().FadeIn("music2", 1, 1);
  EXPECT_EQ(Conflicts(app), 1);
}

// Each direction is tried with an unknown name and then with a real one. Had the failed call
// marked its direction busy, the real one would log a conflict.
TEST(AudioManagerFadeTest, AMissingNameSetsNoGuard) {
  AppHarness app;
  app.RunUntil(1);
  Manager().FadeOut("nothing", 2);
  Manager().FadeIn("nothing", 1, 2);
  EXPECT_EQ(app.log().Count(Channel::Error, "Sound name nothing not found!"), 2);
  app.RunUntil(1.1);
  Manager().FadeOut("music0", 1);
  Manager().FadeIn("music1", 1, 1);
  EXPECT_EQ(Conflicts(app), 0);
}

TEST(AudioManagerFadeTest, TheFadesActOnTheRegisteredManagerWhicheverComponentIsAsked) {
  AppHarness app;
  app.RunUntil(1);
  // A component that never woke (and so never registered) hands the fade
  // to the registered manager.
  AudioManager stray;
  stray.FadeIn("music0", 1, 1);
  // True during the call itself: a fade-in starts its entry at once, unlike Play and PlayMusic,
  // which wait a frame.
  EXPECT_TRUE(Music("music0").IsPlaying());
}

}  // namespace
