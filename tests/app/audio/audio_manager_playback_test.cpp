/*
 * Drives the app's AudioManager on the virtual clock and judges it by the trace lines, the error
 * log and the state of its audio sources. Calls by name look the name up at once and log an error
 * on a miss, but the source itself acts a frame later, while stopping everything and playing a
 * bare clip act inside the call. That is why the tests call between frames, check, run on and
 * check again. The first half uses the app's own sounds; the later tests rebuild the manager from
 * a record of their own, to see how entries get their names, sources and order.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "app/audio/audio_test_kit.h"
#include "app/shell/bellwick_config.h"
#include "engine/core/world.h"

namespace {

using namespace audio_test;
using engine::Channel;
using testing_app::AppHarness;

// ---- every routine acts one frame after the call ----

struct DelayCase {
  const char* what;
  // May be null, when the case needs nothing prepared.
  std::function<void(AudioManager&)> setup;  // before the call, at 0.5 s
  std::function<void(AudioManager&)> call;   // at 1 s
  // Matched from the start of the line, so the random pitch case can stop before the number it
  // cannot know.
  const char* trace;                         // the line it causes
};

class OneFrameLater : public ::testing::TestWithParam<DelayCase> {};

// The call is made directly, between two frames. Nothing may be traced before the clock moves, and
// one line must stand at the very next frame, at about 1.0033 s with 300 frames a second.
TEST_P(OneFrameLater, TheSourceActsOnTheFrameAfterTheCall) {
  const DelayCase& c = GetParam();
  AppHarness app;
  app.RunUntil(0.5);
  if (c.setup) c.setup(Manager());
  app.RunUntil(1);
  c.call(Manager());
  // Counting from 1 s leaves out what the setup caused at 0.5 s, such as the start of the music
  // that the StopMusic case then stops.
  EXPECT_TRUE(TraceTimes(app, c.trace, 1).empty()) << "acted during the call";
  app.RunUntil(1 + kFrame);
  const std::vector<double> times = TraceTimes(app, c.trace, 1);
  ASSERT_EQ(times.size(), 1u);
  EXPECT_NEAR(times[0], 1 + kFrame, 1e-6);
  EXPECT_EQ(app.log().Count(Channel::Error, "Sound name"), 0);
}

// The PlayMusic case turns the volume down to 0.3 first and still expects 1.000 in the trace:
// starting a track sets its volume back to full. StopMusic needs a track already sounding, or
// there would be no stop to trace.
INSTANTIATE_TEST_SUITE_P(
    Routines, OneFrameLater,
    ::testing::Values(
        DelayCase{"Play", nullptr, [](AudioManager& m) { m.Play("beep-up"); },
                  "sound play beep-up pitch 1.000 volume 1.000"},
        DelayCase{"PlayRandomPitch", nullptr, [](AudioManager& m) { m.PlayRandomPitch("beep-down"); },
                  "sound play beep-down pitch "},
        DelayCase{"PlayMusic", [](AudioManager&) { Music("music2").SetVolume(0.3f); },
                  [](AudioManager& m) { m.PlayMusic("music2"); }, "sound play music2 pitch 1.000 volume 1.000"},
        DelayCase{"StopMusic", [](AudioManager& m) { m.PlayMusic("music2"); },
                  [](AudioManager& m) { m.StopMusic("music2"); }, "sound stop music2"}),
    [](const auto& p) { return std::string(p.param.what); });

// ---- names are looked up during the call, in their own list ----

struct MissCase {
  const char* what;
  std::function<void(AudioManager&)> call;
  const char* error;
};

class MissingName : public ::testing::TestWithParam<MissCase> {};

// The error must be there before another frame runs, and the second that follows must bring no
// play, stop or one-shot. The track started at 0.5 s is the bystander: it has to keep sounding at
// full volume.
TEST_P(MissingName, LogsDuringTheCallAndLeavesEverySourceAlone) {
  const MissCase& c = GetParam();
  AppHarness app;
  app.At(0.5, "call AudioManager.PlayMusic music0");
  app.RunUntil(1);
  c.call(Manager());
  EXPECT_TRUE(app.log().Contains(Channel::Error, c.error));
  // One error for one call, so a miss is neither repeated later nor logged for each entry that was
  // compared.
  EXPECT_EQ(app.log().Count(Channel::Error, "Sound name"), 1);
  app.RunUntil(2);
  EXPECT_TRUE(TraceTimes(app, "sound ", 1).empty());
  EXPECT_TRUE(TraceTimes(app, "oneshot ", 1).empty());
  EXPECT_TRUE(Music("music0").IsPlaying());
  EXPECT_FLOAT_EQ(Music("music0").volume(), 1);
}

// Sounds and music are separate lists. Play, PlayRandomPitch and PlaySequence search the first;
// PlayMusic, StopMusic, FadeOut and FadeIn search the second. A name that exists only in the other
// list is therefore a miss. The empty name leaves two spaces in a row in the message.
INSTANTIATE_TEST_SUITE_P(
    Lookups, MissingName,
    ::testing::Values(
        MissCase{"PlayOfAMusicName", [](AudioManager& m) { m.Play("music1"); }, "Sound name music1 not found!"},
        MissCase{"PlayRandomPitchOfAMusicName", [](AudioManager& m) { m.PlayRandomPitch("music1"); },
                 "Sound name music1 not found!"},
        MissCase{"PlayMusicOfASoundName", [](AudioManager& m) { m.PlayMusic("beep-up"); },
                 "Sound name beep-up not found!"},
        MissCase{"StopMusicOfASoundName", [](AudioManager& m) { m.StopMusic("select"); },
                 "Sound name select not found!"},
        MissCase{"PlaySequenceOfAMusicName", [](AudioManager& m) { m.PlaySequence("music0", 0.1f, {1.0f}); },
                 "Sound name music0 not found!"},
        MissCase{"FadeOutOfASoundName", [](AudioManager& m) { m.FadeOut("Happy", 1); },
                 "Sound name Happy not found!"},
        MissCase{"FadeInOfASoundName", [](AudioManager& m) { m.FadeIn("Happy", 1, 1); },
                 "Sound name Happy not found!"},
        MissCase{"NamesAreCaseSensitive", [](AudioManager& m) { m.Play("Beep-up"); },
                 "Sound name Beep-up not found!"},
        MissCase{"TheEmptyName", [](AudioManager& m) { m.Play(""); }, "Sound name  not found!"}),
    [](const auto& p) { return std::string(p.param.what); });

// ---- stopping all music acts at once ----

class StopAllInOneFrame : public ::testing::TestWithParam<bool> {};

// Both orders end alike because the stop acts at once on what is sounding, while the requested
// track starts only with the next frame. A stop made just after the request finds music0 still
// silent and does not cancel its start.
TEST_P(StopAllInOneFrame, TheRequestedTrackStartsOneFrameLaterAndKeepsPlaying) {
  const bool play_first = GetParam();
  AppHarness app;
  app.At(0.5, "call AudioManager.PlayMusic music1");
  app.RunUntil(1);
  ASSERT_TRUE(Music("music1").IsPlaying());
  if (play_first) {
    Manager().PlayMusic("music0");
    Manager().StopAllMusic();
  } else {
    Manager().StopAllMusic();
    Manager().PlayMusic("music0");
  }
  EXPECT_FALSE(Music("music1").IsPlaying());  // at once
  EXPECT_FALSE(Music("music0").IsPlaying());
  app.RunUntil(1 + kFrame);
  EXPECT_TRUE(Music("music0").IsPlaying());
  // Two more seconds, to show that no delayed stop reaches the new track.
  app.RunUntil(3);
  EXPECT_TRUE(Music("music0").IsPlaying());
  EXPECT_FALSE(Music("music1").IsPlaying());
}

INSTANTIATE_TEST_SUITE_P(Orders, StopAllInOneFrame, ::testing::Bool(),
                         [](const auto& p) { return std::string(p.param ? "PlayThenStop" : "StopThenPlay"); });

TEST(AudioManagerTest, StopAllSoundsStopsEverySoundAtOnceAndLeavesMusicAndPitchAlone) {
  AppHarness app;
  app.RunUntil(0.5);
  Manager().PlayMusic("music0");
  Manager().PlayRandomPitch("Happy");
  Manager().Play("dogcat");
  // Gives the three requests the frame they need to start, while both sounds are still short of
  // their end.
  app.RunUntil(0.6);
  // Read before the stop, since the pitch was picked at random and can only be compared with
  // itself.
  const float pitch = Sound("Happy").pitch();
  ASSERT_TRUE(Sound("Happy").IsPlaying());
  ASSERT_TRUE(Sound("dogcat").IsPlaying());
  Manager().StopAllSounds();
  EXPECT_FALSE(Sound("Happy").IsPlaying());
  EXPECT_FALSE(Sound("dogcat").IsPlaying());
  EXPECT_TRUE(Music("music0").IsPlaying());
  EXPECT_FLOAT_EQ(Sound("Happy").pitch(), pitch);
}

// ---- sequences ----

struct SequenceCase {
  const char* what;
  // The sound's name, the gap in seconds, then the pitches in the order they are passed, which is
  // the reverse of the order they sound in.
  const char* call;  // scenario arguments after PlaySequence
  std::vector<const char*> pitches;  // in the order they sound
};

class Sequence : public ::testing::TestWithParam<SequenceCase> {};

// For "select 0.5 0.8 1.0 1.2" the plays come at about 1.503, 2.003 and 2.503 s with pitches 1.2,
// 1.0 and 0.8. Without any pitch there is no play and no error either.
TEST_P(Sequence, PlaysFromTheLastPitchToTheFirstOneGapApart) {
  const SequenceCase& c = GetParam();
  AppHarness app;
  app.At(1, std::string("call AudioManager.PlaySequence ") + c.call);
  app.RunUntil(4);
  const std::vector<std::string> plays = app.Traces("sound play select", 1);
  // Must hold before the loop, which uses one index for the plays, the times and the expected
  // pitches.
  ASSERT_EQ(plays.size(), c.pitches.size());
  const std::vector<double> times = TraceTimes(app, "sound play select", 1);
  for (std::size_t i = 0; i < plays.size(); ++i) {
    EXPECT_EQ(plays[i], std::string("sound play select pitch ") + c.pitches[i] + " volume 1.000");
    // One frame, then the gap before every play; each wait ends on the first
    // frame at or after its deadline.
    const double expected = 1 + kFrame + 0.5 * static_cast<double>(i + 1);
    EXPECT_GE(times[i], expected - 1e-6) << i;
    // Every wait may end up to a frame late and the delays add up, so the third play is allowed
    // three frames, or 0.01 s. The lower bound has no such slack: no play may come early.
    EXPECT_LE(times[i], expected + (static_cast<double>(i) + 1) * kFrame + 1e-6) << i;
  }
  EXPECT_EQ(app.log().Count(Channel::Error, "Sound name"), 0);
  // The source keeps the pitch of the last play, which is the first one passed. The guard is
  // needed because back() on an empty vector is undefined.
  if (!c.pitches.empty()) {
    EXPECT_FLOAT_EQ(Sound("select").pitch(), std::stof(c.pitches.back()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pitches, Sequence,
    ::testing::Values(SequenceCase{"Three", "select 0.5 0.8 1.0 1.2", {"1.200", "1.000", "0.800"}},
                      SequenceCase{"One", "select 0.5 1.5", {"1.500"}},
                      SequenceCase{"NoneAtAll", "select 0.5", {}}),
    [](const auto& p) { return std::string(p.param.what); });

// The first sequence plays 0.8 at about 1.503 s and would play 0.7 at about 2.003 s. The second
// one, started at 1.8 s on another sound, drops that rest and plays at about 2.103 and 2.403 s.
TEST(AudioManagerTest, ASecondSequenceReplacesTheFirstFromThenOn) {
  AppHarness app;
  app.RunUntil(1);
  Manager().PlaySequence("select", 0.5f, {0.6f, 0.7f, 0.8f});
  app.RunUntil(1.8);
  Manager().PlaySequence("beep-up", 0.3f, {1.3f, 1.4f});
  app.RunUntil(4);
  // Only the first pitch of the first sequence had sounded by 1.8 s.
  EXPECT_EQ(app.Traces("sound play select", 1), (std::vector<std::string>{"sound play select pitch 0.800 volume 1.000"}));
  EXPECT_EQ(app.Traces("sound play beep-up", 1),
            (std::vector<std::string>{"sound play beep-up pitch 1.400 volume 1.000",
                                      "sound play beep-up pitch 1.300 volume 1.000"}));
  const std::vector<double> times = TraceTimes(app, "sound play beep-up", 1);
  ASSERT_EQ(times.size(), 2u);
  EXPECT_NEAR(times[0], 1.8 + kFrame + 0.3, 2 * kFrame);
  EXPECT_NEAR(times[1] - times[0], 0.3, 2 * kFrame);
}

// ---- pitch, restarts and one-shots ----

TEST(AudioManagerTest, ARandomPitchStaysOnTheSourceForTheNextPlay) {
  AppHarness app;
  app.RunUntil(1);
  Manager().PlayRandomPitch("Happy");
  app.RunUntil(1.1);
  const float pitch = Sound("Happy").pitch();
  EXPECT_GE(pitch, 0.9f);
  EXPECT_LE(pitch, 1.1f);
  // A plain Play sets no pitch of its own, so it repeats the one left by the random call.
  Manager().Play("Happy");
  app.RunUntil(1.2);
  const std::vector<std::string> plays = app.Traces("sound play Happy", 1);
  ASSERT_EQ(plays.size(), 2u);
  char expected[64];
  // Three decimals, as in the trace, so that both lines can be compared as whole texts.
  std::snprintf(expected, sizeof expected, "sound play Happy pitch %.3f volume 1.000", static_cast<double>(pitch));
  EXPECT_EQ(plays[0], expected);
  EXPECT_EQ(plays[1], expected);
  EXPECT_FLOAT_EQ(Sound("Happy").pitch(), pitch);
}

TEST(AudioManagerTest, PlayRestartsASoundingEntryAndAOneShotCutsNothing) {
  AppHarness app;
  app.RunUntil(1);
  Manager().Play("dogcat");
  app.RunUntil(1.3);
  Manager().Play("dogcat");  // 0.78 s long: still sounding
  app.RunUntil(1.9);
  // A restart at 1.3 s sounds until about 2.08 s; without it, it ended at 1.78 s.
  EXPECT_TRUE(Sound("dogcat").IsPlaying());
  EXPECT_EQ(app.Traces("sound play dogcat", 1).size(), 2u);

  // Marks the source of beep-up, so that the volume in the one-shot's trace tells which source
  // carried the clip of Happy.
  Sound("beep-up").SetVolume(0.5f);
  // No frame is run before the checks below: unlike a play by name, a one-shot sounds during the
  // call.
  Manager().Play(Sound("Happy").clip());
  // The one-shot goes through the first source on the object: the first
  // prepared entry's, with its volume and pitch.
  EXPECT_EQ(app.Traces("oneshot ", 1), (std::vector<std::string>{"oneshot Happy pitch 1.000 volume 0.500"}));
  EXPECT_TRUE(Sound("dogcat").IsPlaying());
  EXPECT_FALSE(Sound("Happy").IsPlaying());  // one-shots are not the entry's own play
  EXPECT_TRUE(app.Traces("sound stop", 1).empty());
}

// ---- the record's entries ----

TEST(AudioManagerTest, WakeUpPreparesTheRecordsOwnEntriesNamedAfterTheirClips) {
  // Each entry of the record gets a source carrying its clip, volume and loop flag, even the one
  // without a clip, and none starts by itself. The name given in the record is replaced by the
  // clip's name, so "kitty" becomes "meow", and by an empty text where there is no clip.
  AppHarness app;
  auto record = std::make_shared<app::BellwickConfig>();
  record->audioFiles = {MakeEntry("kitty", Tone("meow", 0.3), 0.25f), MakeEntry("ghost", nullptr, 0.5f),
                        MakeEntry("purr", Tone("purr", 1), 0.6f, true)};
  record->musicFiles = {MakeEntry("song", Tone("tune", 2), 0.5f, true)};
  const int errors_before = app.log().Count(Channel::Error);
  AudioManager& m = RebuildManager(app, record);
  EXPECT_EQ(app.log().Count(Channel::Error), errors_before);  // a clipless entry logs nothing

  ASSERT_EQ(m.audioFiles.size(), 3u);
  ASSERT_EQ(m.musicFiles.size(), 1u);
  // The manager holds the record's own entries and not copies, which is why the new names can be
  // read from the record below.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(m.audioFiles[i].get(), record->audioFiles[i].get()) << i;
  EXPECT_EQ(m.musicFiles[0].get(), record->musicFiles[0].get());
  EXPECT_EQ(record->audioFiles[0]->audioName, "meow");
  EXPECT_EQ(record->audioFiles[1]->audioName, "");
  EXPECT_EQ(record->musicFiles[0]->audioName, "tune");

  // Borrowed pointers: the record keeps the entries alive until the test ends.
  struct Expect {
    const AudioFile* entry;
    float volume;
    bool loop;
  } expects[] = {{record->audioFiles[0].get(), 0.25f, false},
                 {record->audioFiles[1].get(), 0.5f, false},
                 {record->audioFiles[2].get(), 0.6f, true},
                 {record->musicFiles[0].get(), 0.5f, true}};
  std::vector<engine::AudioSource*> on_object;
  m.sceneObject().GetComponentsInChildren(on_object);
  ASSERT_EQ(on_object.size(), 4u);  // one each, in list order
  for (std::size_t i = 0; i < 4; ++i) {
    engine::AudioSource* s = expects[i].entry->source.Get();
    ASSERT_NE(s, nullptr) << i;
    EXPECT_EQ(s, on_object[i]) << i;
    EXPECT_EQ(s->clip(), expects[i].entry->audioClip) << i;
    EXPECT_FLOAT_EQ(s->volume(), expects[i].volume) << i;
    EXPECT_EQ(s->loop(), expects[i].loop) << i;
    EXPECT_FALSE(s->IsPlaying()) << i;
  }

  // The rebuild may have moved the clock, so the traces are read from this moment on.
  const double t = app.now();
  m.Play("kitty");
  EXPECT_TRUE(app.log().Contains(Channel::Error, "Sound name kitty not found!"));
  m.Play("meow");
  m.PlayMusic("tune");
  app.RunUntil(t + 0.1);
  // The sound keeps the 0.25 of its entry, while the track, prepared at 0.5, is played at full
  // volume.
  EXPECT_EQ(app.Traces("sound play", t),
            (std::vector<std::string>{"sound play meow pitch 1.000 volume 0.250",
                                      "sound play tune pitch 1.000 volume 1.000"}));
}

TEST(AudioManagerTest, ScenePlacedEntriesComeFirstAndTheFirstMatchingNameWins) {
  AppHarness app;
  auto record = std::make_shared<app::BellwickConfig>();
  record->audioFiles = {MakeEntry("loud", Tone("meow", 0.3), 0.9f), MakeEntry("other", Tone("meow", 0.3), 0.8f)};
  AudioManager& m = RebuildManager(app, record, {MakeEntry("quiet", Tone("meow", 0.3), 0.1f)});
  ASSERT_EQ(m.audioFiles.size(), 3u);
  const double t = app.now();
  m.Play("meow");
  m.Play(Tone("chirp", 0.1));
  app.RunUntil(t + 0.1);
  EXPECT_EQ(app.Traces("sound play", t), (std::vector<std::string>{"sound play meow pitch 1.000 volume 0.100"}));
  EXPECT_EQ(app.Traces("oneshot", t), (std::vector<std::string>{"oneshot chirp pitch 1.000 volume 0.100"}));
  EXPECT_TRUE(m.audioFiles[0]->source->IsPlaying());
  EXPECT_FALSE(m.audioFiles[1]->source->IsPlaying());
}

TEST(AudioManagerTest, ALoopingEntryKeepsSoundingUntilStopped) {
  AppHarness app;
  auto record = std::make_shared<app::BellwickConfig>();
  // The entries are given no names: those used below come from the clips.
  record->audioFiles = {MakeEntry("", Tone("once", 0.5), 1, false), MakeEntry("", Tone("again", 0.5), 1, true)};
  AudioManager& m = RebuildManager(app, record);
  const double t = app.now();
  m.Play("once");
  m.Play("again");
  // Twenty times the length of either clip.
  app.RunUntil(t + 10);
  EXPECT_FALSE(Sound("once").IsPlaying());
  EXPECT_TRUE(Sound("again").IsPlaying());
  m.StopAllSounds();
  EXPECT_FALSE(Sound("again").IsPlaying());
  // The sound that ran out by itself leaves no stop line, neither at its end nor when everything
  // is stopped.
  EXPECT_EQ(app.Traces("sound stop", t), (std::vector<std::string>{"sound stop again"}));
}

// With no entry there is no source on the object, so a bare clip has nothing to sound through and
// is dropped without an error. The two calls by name each log their miss, and stopping everything
// works on empty lists.
TEST(AudioManagerTest, AnEmptyRecordPreparesNothingAndPlayOfAClipThenDoesNothing) {
  AppHarness app;
  AudioManager& m = RebuildManager(app, std::make_shared<app::BellwickConfig>());
  EXPECT_TRUE(m.audioFiles.empty());
  EXPECT_TRUE(m.musicFiles.empty());
  EXPECT_EQ(m.sceneObject().GetComponent<engine::AudioSource>(), nullptr);
  const double t = app.now();
  m.Play(Tone("chirp", 0.1));
  m.Play("beep-up");
  m.PlayMusic("music0");
  m.StopAllMusic();
  m.StopAllSounds();
  app.RunUntil(t + 0.1);
  EXPECT_TRUE(app.Traces("oneshot", t).empty());
  EXPECT_TRUE(app.Traces("sound", t).empty());
  EXPECT_EQ(Times(app, Channel::Error, "Sound name", t).size(), 2u);
}

// The first manager stays the shared instance. The second one finds it taken when it wakes,
// prepares no entries or sources, and its object is gone soon after.
TEST(AudioManagerTest, ASecondManagerDestroysItsOwnObjectAndPreparesNothing) {
  AppHarness app;
  app.RunUntil(0.5);
  AudioManager* first = AudioManager::instance.Get();
  engine::SceneObject* object = app.world().CreateObject("SecondAudio", app.Find("Canvas"));
  auto* second = object->AddComponent<AudioManager>();  // wakes now
  EXPECT_EQ(AudioManager::instance.Get(), first);
  EXPECT_TRUE(second->audioFiles.empty());
  EXPECT_TRUE(second->musicFiles.empty());
  EXPECT_EQ(object->GetComponent<engine::AudioSource>(), nullptr);
  // Taken while the object still exists. It turns false once the object is destroyed, whereas the
  // plain pointers to the object and its manager must not be used after the run below.
  engine::Ref<engine::SceneObject> ref(object);
  app.RunUntil(0.6);
  EXPECT_FALSE(ref);
  EXPECT_EQ(AudioManager::instance.Get(), first);
}

}  // namespace
