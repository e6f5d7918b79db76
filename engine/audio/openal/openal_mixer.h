#pragma once
// The mixer on OpenAL Soft's loopback device: OpenAL mixes into the buffer
// that Render is given, so the same samples reach the output device and the
// spectrum, and rendering needs no sound card.
#include <memory>

#include "engine/audio/mixer.h"

namespace engine {

// Throws AudioBackendError with the reason when the device or its context
// cannot be opened.
std::unique_ptr<AudioMixer> CreateOpenAlMixer();

}  // namespace engine
