#pragma once
// The picture drawn where a downloaded one cannot be decoded: a grey frame
// around a sun over two hills, the usual sign of a picture that is not
// there. Made once and shared.
#include <memory>

#include "engine/ui/sprite.h"

namespace engine {

inline constexpr int kMissingPictureSide = 64;

// kMissingPictureSide pixels square, opaque.
std::shared_ptr<const PixelImage> MissingPicture();

}  // namespace engine
