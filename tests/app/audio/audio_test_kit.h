#pragma once
// Helpers for the audio manager's tests: entry lookups, trace times, and a
// manager rebuilt over a record of the test's own.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_harness.h"
#include "app/audio/audio_manager.h"
#include "app/shell/bellwick_config.h"
#include "app/shell/bellwick_manager.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/clip.h"

namespace audio_test {

using app::AudioFile;
using app::AudioManager;
using Entries = std::vector<std::shared_ptr<AudioFile>>;

// The harness's frame step.
inline constexpr double kFrame = 1.0 / 300;

inline AudioManager& Manager() { return *AudioManager::instance; }

inline engine::AudioSource& Source(const Entries& list, std::string_view name) {
  for (const auto& entry : list)
    if (entry && entry->audioName == name && entry->source) return *entry->source;
  // gtest reports the exception as the test's failure.
  throw std::runtime_error("no prepared entry " + std::string(name));
}
inline engine::AudioSource& Sound(std::string_view name) { return Source(Manager().audioFiles, name); }
inline engine::AudioSource& Music(std::string_view name) { return Source(Manager().musicFiles, name); }

// Times (seconds) of lines of `channel` that start with prefix, from `since` on.
inline std::vector<double> Times(testing_app::AppHarness& app, engine::Channel channel, std::string_view prefix,
                                 double since = 0) {
  std::vector<double> out;
  for (const auto& l : app.log().lines()) {
    const double t = static_cast<double>(l.time_ns) / 1e9;
    if (l.channel == channel && t >= since - 1e-9 && std::string_view(l.text).starts_with(prefix)) out.push_back(t);
  }
  return out;
}
inline std::vector<double> TraceTimes(testing_app::AppHarness& app, std::string_view prefix, double since = 0) {
  return Times(app, engine::Channel::Trace, prefix, since);
}

inline std::shared_ptr<AudioFile> MakeEntry(std::string configured_name, std::shared_ptr<const engine::AudioClip> clip,
                                            float volume, bool loop = false) {
  auto entry = std::make_shared<AudioFile>();
  entry->audioName = std::move(configured_name);
  entry->audioClip = std::move(clip);
  entry->volume = volume;
  entry->isLooping = loop;
  return entry;
}

inline std::shared_ptr<const engine::AudioClip> Tone(std::string name, double seconds) {
  return engine::MakeToneClip(std::move(name), 440, seconds, 0.5f);
}

// Replaces the scene's audio manager by a new one that wakes over `record`,
// with `scene_sounds` placed in its sound list before it wakes. Runs a few
// frames so the old manager is gone.
inline AudioManager& RebuildManager(testing_app::AppHarness& app, std::shared_ptr<app::BellwickConfig> record,
                                    Entries scene_sounds = {}) {
  app.RunUntil(app.now() + 0.1);
  app.world().Destroy(&Manager().sceneObject());
  app.RunUntil(app.now() + 2 * kFrame);
  EXPECT_FALSE(AudioManager::instance);
  app::BellwickManager::Instance->bellwickConfig = std::move(record);
  engine::SceneObject* object = app.world().CreateObject("AudioManager", app.Find("Canvas"));
  object->SetActive(false);
  auto* manager = object->AddComponent<AudioManager>();
  manager->audioFiles = std::move(scene_sounds);
  object->SetActive(true);  // wakes now
  EXPECT_EQ(AudioManager::instance.Get(), manager);
  return *manager;
}

}  // namespace audio_test
