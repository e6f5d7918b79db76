#pragma once
// One named audio entry of the configuration record. The audio manager
// prepares it on wake-up: it creates `source` and renames the entry after
// its clip.
#include <memory>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/audio/clip.h"
#include "engine/core/life.h"

namespace app {

struct AudioFile {
  std::string audioName;
  std::shared_ptr<const engine::AudioClip> audioClip;
  float volume = 0;  // 0 to 1
  engine::Ref<engine::AudioSource> source;
  bool isLooping = false;
};

}  // namespace app
