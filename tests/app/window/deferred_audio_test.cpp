// The window brings its audio in after the first frame, and makes each part
// only once it is asked for: nothing of it is made before the first
// present, the mixer comes with the first sound asked for and a clip with
// its first play; a sound or a music track asked for before its clip (or
// the mixer) is there plays once it is; one stopped meanwhile does not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/app_harness.h"
#include "app/app_runtime.h"
#include "app/audio/audio_manager.h"
#include "app/audio/audio_startup.h"
#include "app/shell/bellwick_config.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/clip.h"
#include "engine/audio/mixer.h"
#include "engine/core/world.h"
#include "engine/host/clock.h"
#include "engine/host/window/window_host.h"
#include "engine/platform/application.h"
#include "engine/base/log.h"
#include "support/x_server.h"
#include "tests/engine/audio/audio_test_support.h"

namespace {

using testing_support::XServer;

std::shared_ptr<app::AudioFile> Entry(const std::vector<std::shared_ptr<app::AudioFile>>& list,
                                      const std::string& name) {
  for (const auto& entry : list)
    if (entry->audioName == name) return entry;
  return nullptr;
}

// The app's runtime on a fresh data folder with its audio left for the
// window's start-up to make, beside an X server of the test's own.
class DeferredAudioTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!x.ok()) GTEST_SKIP() << x.why_not();
    x.UseForSdl();
    ::setenv("CATTRANSLATOR_RENDERER", "software", 1);
    app::AppOptions options;
    options.headless = true;  // a fresh data folder
    options.load_user_settings = false;
    options.defer_audio = true;
    testing_app::KeepToTheTest(options);
    ASSERT_TRUE(runtime.Init(options, &error)) << error;
  }
  void TearDown() override {
    engine::Application::Reset();
    ::unsetenv("CATTRANSLATOR_RENDERER");
  }

  XServer x;
  engine::LogCapture log;
  app::AppRuntime runtime;
  std::string error;
};

TEST_F(DeferredAudioTest, SoundsAskedForBeforeTheirClipsHaveLoadedPlayWhenTheyArrive) {
  {
    engine::WindowHost window;
    ASSERT_TRUE(window.Open(&error)) << error;
    runtime.BuildScene();
    app::AudioStartup audio(runtime.DeferredAudio(), {.open_device = false});
    app::AudioManager& manager = *app::AudioManager::instance;
    const auto select = Entry(manager.audioFiles, "select");
    const auto beep = Entry(manager.audioFiles, "beep-up");
    const auto music = Entry(manager.musicFiles, "music0");
    ASSERT_TRUE(select && beep && music);

    bool nothing_before_first_present = false;
    std::map<int, std::function<void()>> input = {
        {1, [&] { manager.Play("select"); }},
        {2, [&] { manager.PlayMusic("music0"); manager.Play("beep-up"); }},
        {4, [&] { manager.StopAllSounds(); manager.Play("select"); }},  // select asked again, beep-up stopped
    };
    const int start_audio_after = 6, last = 10;
    bool waiting_before_load = false;
    engine::VirtualClock clock(1, 25);
    int frame = 0;
    window.RunWithClock(
        runtime.world(), clock,
        [&] {
          if (auto it = input.find(frame + 1); it != input.end()) it->second();
        },
        [&] {
          ++frame;
          if (frame == 1)
            nothing_before_first_present = !runtime.mixer() && !select->audioClip && !music->audioClip;
          if (frame == start_audio_after) {
            waiting_before_load = select->source->IsWaitingForClip() && !select->source->IsPlaying();
            audio.Start();
            audio.WaitForWorker();  // its results arrive in the next frame
          }
          return frame >= last;
        });
    EXPECT_TRUE(nothing_before_first_present) << "audio was made before the first frame";
    EXPECT_TRUE(waiting_before_load);
    ASSERT_NE(runtime.mixer(), nullptr);
    EXPECT_TRUE(select->audioClip && beep->audioClip && music->audioClip);
    EXPECT_TRUE(music->audioClip->IsStreamed());
    const auto never_played = Entry(manager.audioFiles, "dogcat");
    ASSERT_TRUE(never_played);
    EXPECT_EQ(never_played->audioClip, nullptr) << "a sound never played was decoded";
    EXPECT_TRUE(never_played->source->IsWaitingForClip());
    EXPECT_TRUE(select->source->IsPlaying());
    EXPECT_TRUE(music->source->IsPlaying());
    EXPECT_FALSE(beep->source->IsPlaying()) << "a sound stopped before it loaded must not play";

    // And it is heard: the mix holds the sound and the music.
    const std::vector<float> out = engine::test::RenderSeconds(*runtime.mixer(), 0.05);
    EXPECT_GT(engine::test::Peak(out, 0), 0.05f);
    audio.Finish();
    runtime.world().Clear();
  }
  EXPECT_EQ(log.Count(engine::Channel::Error), 0);
}

// Started with nothing asked for, the window has neither a mixer nor a
// decoded clip; then every sound, a music track and a one-shot asked for
// in the same frame all sound once the mixer and their clips are in, and
// a one-shot stopped before the mixer came is not heard.
TEST_F(DeferredAudioTest, NothingIsMadeUntilAskedForAndManySoundsAskedAtOnceAllPlay) {
  {
    engine::WindowHost window;
    ASSERT_TRUE(window.Open(&error)) << error;
    runtime.BuildScene();
    app::AudioStartup audio(runtime.DeferredAudio(), {.open_device = false});
    app::AudioManager& manager = *app::AudioManager::instance;
    const auto music = Entry(manager.musicFiles, "music1");
    ASSERT_TRUE(music);
    ASSERT_GE(manager.audioFiles.size(), 20u);
    const auto shot = engine::MakeToneClip("shot", 440, 0.5, 0.5f);
    const auto dropped = engine::MakeToneClip("dropped", 440, 0.5, 0.5f);

    bool nothing_made = false;
    const int start_audio = 2, ask = 5, last = 12;
    engine::VirtualClock clock(1, 25);
    int frame = 0;
    window.RunWithClock(
        runtime.world(), clock,
        [&] {
          if (frame + 1 != ask) return;
          for (const auto& entry : manager.audioFiles) manager.Play(entry->audioName);
          manager.PlayMusic("music1");
          music->source->PlayOneShot(dropped);
          music->source->Stop();  // forgets the one-shot asked before the mixer
          manager.Play(shot);
        },
        [&] {
          ++frame;
          if (frame == start_audio) audio.Start();
          if (frame == ask - 1) {
            audio.WaitForWorker();
            nothing_made = !runtime.mixer();
            for (const auto& entry : manager.audioFiles) nothing_made = nothing_made && !entry->audioClip;
            nothing_made = nothing_made && !music->audioClip;
          }
          if (frame == ask + 2) audio.WaitForWorker();  // the asks are in hand by now
          return frame >= last;
        });
    EXPECT_TRUE(nothing_made) << "the mixer or a clip was made before anything was asked for";
    ASSERT_NE(runtime.mixer(), nullptr);
    for (const auto& entry : manager.audioFiles) {
      SCOPED_TRACE(entry->audioName);
      EXPECT_TRUE(entry->audioClip);
      EXPECT_TRUE(entry->source->IsPlaying());
    }
    EXPECT_TRUE(music->source->IsPlaying());
    // Every entry's voice, plus the one one-shot that was not stopped.
    int voices = 0;
    for (const auto* list : {&manager.audioFiles, &manager.musicFiles}) voices += static_cast<int>(list->size());
    EXPECT_EQ(runtime.mixer()->SourcesInUse(), voices + 1);
    const std::vector<float> out = engine::test::RenderSeconds(*runtime.mixer(), 0.05);
    EXPECT_GT(engine::test::Peak(out, 0), 0.05f);
    audio.Finish();
    runtime.world().Clear();
  }
  EXPECT_EQ(log.Count(engine::Channel::Error), 0);
  EXPECT_EQ(log.Count(engine::Channel::Warning, "audio: one-shot"), 0);
}

}  // namespace
