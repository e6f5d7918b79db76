// The window brings its audio in after the first frame: nothing of it is
// made before the first present, and a sound or a music track asked for
// before its clip has loaded plays once it is there; one stopped meanwhile
// does not.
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

TEST(DeferredAudioTest, SoundsAskedForBeforeTheirClipsHaveLoadedPlayWhenTheyArrive) {
  XServer x;
  if (!x.ok()) GTEST_SKIP() << x.why_not();
  ::setenv("DISPLAY", x.display().c_str(), 1);
  ::setenv("SDL_VIDEODRIVER", "x11", 1);
  ::setenv("CATTRANSLATOR_RENDERER", "software", 1);
  engine::LogCapture log;

  app::AppRuntime runtime;
  app::AppOptions options;
  options.headless = true;  // a fresh data folder
  options.load_user_settings = false;
  options.defer_audio = true;
  testing_app::KeepToTheTest(options);
  std::string error;
  ASSERT_TRUE(runtime.Init(options, &error)) << error;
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
  engine::Application::Reset();
  ::unsetenv("CATTRANSLATOR_RENDERER");
}

}  // namespace
