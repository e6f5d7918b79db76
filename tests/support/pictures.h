#pragma once
// Encoded pictures for tests of decoding and of downloaded icons.
#include <cstdint>
#include <string>

namespace testing_support {

// A width x height PNG (or JPEG) whose pixel (x, y) is
// (x * 40, y * 40, 200, 255) as RGBA.
std::string EncodePng(int width, int height);
std::string EncodeJpeg(int width, int height);

// The PNG with its header claiming width x height (its data unchanged).
std::string WithClaimedSize(std::string png, std::uint32_t width, std::uint32_t height);

// A side x side grey PNG whose one IDAT chunk is a valid deflate stream of
// at least `zeros` zero bytes: far more than its rows need when zeros is large (a
// decompression bomb; a decoder inflates it all).
std::string PngBomb(std::uint32_t side, std::uint64_t zeros);

}  // namespace testing_support
