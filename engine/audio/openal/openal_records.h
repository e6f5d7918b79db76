#pragma once
// Inside engine/audio/openal only: the OpenAL mixer's records of its voices,
// streams and buffers, and the scope of its context on a calling thread.
#include <AL/al.h>
#include <AL/alc.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/clip.h"
#include "engine/audio/clip_stream.h"

namespace engine::openal {

struct OneShot {
  ALuint source = 0;
  std::shared_ptr<const AudioClip> clip;
};

// Source frames per streaming buffer (about 85 ms at 48 kHz).
constexpr int kStreamChunkFrames = 4096;

// A streamed clip on its voice: a decoder and the buffers queued on the
// source. The queue is topped up before every mix, so it never runs dry
// and what is heard depends only on how much has been rendered.
struct Stream {
  std::unique_ptr<ClipStream> decoder;
  std::vector<ALuint> spare;                       // buffers not queued
  std::deque<std::pair<ALuint, int>> queued;       // buffer, its source frames
  std::int64_t queued_frames = 0;                  // source frames of `queued`
  bool active = false;  // between Play and Stop (or the end of the file)
  bool ended = false;   // the decoder has run dry and nothing loops
  std::vector<float> scratch;
};

struct Voice {
  ALuint source = 0;
  std::shared_ptr<const AudioClip> clip;
  float volume = 1.0f;
  float pitch = 1.0f;
  bool loop = false;
  std::vector<OneShot> one_shots;
  std::unique_ptr<Stream> stream;  // for a streamed clip
};

// One AL buffer per clip, shared by every source that holds the clip.
struct Buffer {
  ALuint name = 0;
  int users = 0;
  bool pinned = false;  // holds a HandToMixer clip's only copy: kept while the mixer lives
};

inline std::string AlErrorText(ALenum code) {
  const ALchar* text = alGetString(code);
  return text ? text : "unknown OpenAL error";
}

// OpenAL calls act on the calling thread's context; several mixers (or
// other users of OpenAL) may exist, so each call makes sure it is ours.
// For the length of one call only: the calling thread gets back the
// context it had, so a thread that used the mixer (the silent clock, the
// audio worker) ends without one, which OpenAL would report as a leak.
class ContextScope {
public:
  explicit ContextScope(ALCcontext* context)
      : previous_(alcGetThreadContext()), changed_(previous_ != context) {
    if (changed_) alcSetThreadContext(context);
  }
  ~ContextScope() {
    if (changed_) alcSetThreadContext(previous_);
  }
  ContextScope(const ContextScope&) = delete;
  ContextScope& operator=(const ContextScope&) = delete;

private:
  ALCcontext* previous_;
  bool changed_;
};

}  // namespace engine::openal
