// The window's audio worker: it loads the copies of the clips' files it was
// given, hands the mixer and each clip to the main thread through its
// install calls, and runs once however often it is started.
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

TEST(AudioStartupTest, TheWorkerRunsOnceAndItsResultsArriveOnTheMainThread) {
  engine::MainThread::Clear();
  engine::LogCapture log;
  Installed got;
  app::AudioStartup audio(Input(got), {.open_device = false});
  EXPECT_FALSE(audio.started());
  audio.Start();
  audio.WaitForWorker();
  EXPECT_EQ(got.mixers, 0) << "installed before the main thread took it";
  EXPECT_TRUE(audio.started()) << "a finished worker still counts as started";
  audio.Start();  // must not start a second worker
  audio.WaitForWorker();
  engine::MainThread::Drain();
  EXPECT_EQ(got.mixers, 1);
  EXPECT_EQ(got.clip_calls, 3);
  ASSERT_EQ(got.clips.size(), 3u);
  EXPECT_TRUE(got.clips[0] && !got.clips[0]->IsStreamed());
  EXPECT_EQ(got.clips[1], nullptr);
  EXPECT_TRUE(got.clips[2] && got.clips[2]->IsStreamed());
  EXPECT_EQ(log.Count(engine::Channel::Error, "record: the missing one: "), 1);
  audio.Finish();
}

TEST(AudioStartupTest, AfterFinishStartDoesNothing) {
  engine::MainThread::Clear();
  Installed got;
  app::AudioStartup audio(Input(got), {.open_device = false});
  audio.Finish();
  audio.Start();
  EXPECT_FALSE(audio.started());
  engine::MainThread::Drain();
  EXPECT_EQ(got.mixers, 0);
  EXPECT_EQ(got.clip_calls, 0);
}

}  // namespace
