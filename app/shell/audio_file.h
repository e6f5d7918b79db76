#pragma once
// One named audio entry of the configuration record. The audio manager
// prepares it on wake-up: it creates `source` and renames the entry after
// its clip (or the clip's file, when the clip is still to be loaded).
#include <memory>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/audio/clip.h"
#include "engine/core/life.h"

namespace app {

// Where a clip left for later is read from: plain copies, so a worker
// thread can load it while the main thread goes on changing the entry.
struct ClipFile {
  std::string path;
  bool streamed = false;
  std::string recordPath;  // for messages
};

struct AudioFile {
  std::string audioName;
  std::shared_ptr<const engine::AudioClip> audioClip;
  float volume = 0;  // 0 to 1
  engine::Ref<engine::AudioSource> source;
  bool isLooping = false;
  // Where the clip comes from while it is still to be loaded: the file
  // under the assets folder, and whether it is streamed (a music track).
  std::string clipPath;
  bool streamed = false;
  std::string recordPath;  // the configuration record's file and entry, for messages

  ClipFile PendingClip() const { return {clipPath, streamed, recordPath}; }
};

}  // namespace app
