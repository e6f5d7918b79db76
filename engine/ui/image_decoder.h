#pragma once
// Decoding downloaded pictures (PNG and JPEG only) into pixels. The bytes
// are untrusted: the size in the header is checked before anything is
// decoded, and a failure gives no image, never a crash.
#include <memory>
#include <string>
#include <string_view>

#include "engine/ui/sprite.h"

namespace engine {

// Larger pictures are refused before decoding.
inline constexpr int kMaxDecodedSide = 4096;

enum class ImageFormat { Unknown, Png, Jpeg };

struct ImageHeader {
  ImageFormat format = ImageFormat::Unknown;
  int width = 0;
  int height = 0;
};

// The format and size the header states, from the bytes alone; Unknown when
// they are neither a PNG nor a JPEG with a readable size.
ImageHeader ReadImageHeader(std::string_view bytes);

// Why a PNG carries more compressed data than its size could need (empty
// when it does not, or is no PNG): a picture whose data would inflate far
// beyond its pixels, which the decoder would inflate whole.
std::string PngDataBeyondItsSize(std::string_view bytes);

// The pixels, or nullptr with a reason in error (not a PNG or JPEG, larger
// than kMaxDecodedSide on a side, empty, or corrupt).
std::shared_ptr<const PixelImage> DecodeImage(std::string_view bytes, std::string* error = nullptr);

}  // namespace engine
