// The window's audio worker: it makes the mixer and loads the copies of the
// clips' files it was given when they are asked for, hands each to the
// main thread through its install calls, and runs once however often it is
// started.
#include "app/audio/audio_startup.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "engine/audio/clip.h"
#include "engine/audio/mixer.h"
#include "engine/base/log.h"
#include "engine/core/main_thread.h"
#include "engine/platform/application.h"

namespace {

struct Installed {
  int mixers = 0;
  std::map<std::size_t, std::shared_ptr<const engine::AudioClip>> clips;
  int clip_calls = 0;
};

app::AudioStartupInput Input(Installed& got) {
  const std::string assets = engine::Application::AssetsDir();
  app::AudioStartupInput input;
  input.clips = {{assets + "/sounds/1.ogg", false, "record: sound 1"},
                 {assets + "/no/such.ogg", false, "record: the missing one"},
                 {assets + "/music/music0.ogg", true, "record: music 0"}};
  input.install_mixer = [&got](std::unique_ptr<engine::AudioMixer> mixer) { got.mixers += mixer ? 1 : 0; };
  input.install_clip = [&got](std::size_t index, std::shared_ptr<const engine::AudioClip> clip) {
    ++got.clip_calls;
    got.clips[index] = std::move(clip);
  };
  return input;
}

// At start the worker only looks for the files (the missing one is
// reported at once); the mixer and each clip are made when first asked
// for, once each, whatever the order of the asks.
TEST(AudioStartupTest, TheWorkerMakesOnlyWhatIsAskedForAndEachThingOnce) {
  engine::MainThread::Clear();
  engine::LogCapture log;
  Installed got;
  app::AudioStartup audio(Input(got), {.open_device = false});
  EXPECT_FALSE(audio.started());
  audio.WantClip(2);  // asked before the start: taken once started
  audio.Start();
  audio.WaitForWorker();
  EXPECT_EQ(got.mixers, 0) << "installed before the main thread took it";
  EXPECT_TRUE(audio.started());
  audio.Start();  // must not start a second worker
  engine::MainThread::Drain();
  EXPECT_EQ(got.mixers, 1) << "a clip is asked for to be heard: the mixer comes with it";
  EXPECT_EQ(got.clip_calls, 2);
  EXPECT_EQ(got.clips.count(0), 0u) << "a sound nobody asked for was decoded";
  ASSERT_TRUE(got.clips.count(1));
  EXPECT_EQ(got.clips[1], nullptr);
  EXPECT_EQ(log.Count(engine::Channel::Error, "record: the missing one: "), 1);
  EXPECT_TRUE(got.clips[2] && got.clips[2]->IsStreamed());

  // The rest, with asks repeated: each clip and the mixer arrive once; the
  // missing file is not tried again, and an unknown index is ignored.
  for (std::size_t index : {0u, 0u, 1u, 2u, 7u}) audio.WantClip(index);
  audio.WantMixer();
  audio.WaitForWorker();
  engine::MainThread::Drain();
  EXPECT_EQ(got.mixers, 1);
  EXPECT_EQ(got.clip_calls, 3);
  EXPECT_TRUE(got.clips[0] && !got.clips[0]->IsStreamed() && got.clips[0]->Frames() > 0);
  EXPECT_EQ(log.Count(engine::Channel::Error, "record: the missing one: "), 1);
  audio.Finish();
}

TEST(AudioStartupTest, AfterFinishStartAndAsksDoNothing) {
  engine::MainThread::Clear();
  Installed got;
  app::AudioStartup audio(Input(got), {.open_device = false});
  audio.Finish();
  audio.Start();
  audio.WantMixer();
  audio.WantClip(0);
  EXPECT_FALSE(audio.started());
  engine::MainThread::Drain();
  EXPECT_EQ(got.mixers, 0);
  EXPECT_EQ(got.clip_calls, 0);
}

}  // namespace
