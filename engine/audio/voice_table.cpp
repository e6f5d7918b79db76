/*
 * Builds the log lines for running out of sources, quoting kMaxSources: an error for a voice, a
 * warning naming the clip for a one-shot.
 */
#include "engine/audio/voice_table.h"

#include "engine/base/log.h"

namespace engine {

void LogNoSourceForVoice() {
  Log::Error("audio: cannot create a voice, all " + std::to_string(kMaxSources) + " sources are in use");
}

void LogNoSourceForOneShot(const AudioClip& clip) {
  Log::Warning("audio: one-shot '" + clip.Name() + "' dropped, all " + std::to_string(kMaxSources) +
               " sources are in use");
}

}  // namespace engine
