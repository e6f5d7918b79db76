#pragma once
// A silent mixer that keeps every voice's state on a virtual timeline made
// of the frames rendered so far: IsPlaying follows clip length and pitch
// exactly as an audible mixer would, and the output is all zeros.
#include <memory>

#include "engine/audio/mixer.h"

namespace engine {

std::unique_ptr<AudioMixer> CreateNullMixer();

}  // namespace engine
