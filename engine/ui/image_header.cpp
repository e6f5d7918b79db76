/*
 * Tells PNG from JPEG by the leading bytes and reads width and height without decoding any pixels.
 * ReadImageHeader hands the bytes to one parser per format, and a parser that meets something it
 * can't use returns a default ImageHeader. PngDataBeyondItsSize builds on that header and compares
 * the declared IDAT total with an upper bound for such a picture.
 */
#include "engine/ui/image_decoder.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace engine {
namespace {

// Does no bounds check, so callers test the size first. Going through unsigned char stops bytes of
// 0x80 and up from sign-extending into the higher bits.
std::uint32_t Big32(std::string_view b, std::size_t at) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

unsigned Big16(std::string_view b, std::size_t at) {
  return (static_cast<unsigned>(static_cast<unsigned char>(b[at])) << 8) | static_cast<unsigned char>(b[at + 1]);
}

ImageHeader PngHeader(std::string_view b) {
  // Signature, then the IHDR chunk first: length 13, "IHDR", width, height.
  if (b.size() < 24 || b.substr(12, 4) != "IHDR") return {};
  const std::uint32_t w = Big32(b, 16), h = Big32(b, 20);
  // The limit is the largest 32-bit int, so the casts below stay positive.
  if (w == 0 || h == 0 || w > 0x7fffffff || h > 0x7fffffff) return {};
  return {ImageFormat::Png, static_cast<int>(w), static_cast<int>(h)};
}

ImageHeader JpegHeader(std::string_view b) {
  // Segments after SOI until a start-of-frame marker, which holds the size.
  std::size_t at = 2;
  while (at + 4 <= b.size()) {
    if (static_cast<unsigned char>(b[at]) != 0xFF) return {};
    const unsigned marker = static_cast<unsigned char>(b[at + 1]);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    // These markers stand alone with no length field, so reading one would misplace every later
    // step.
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      at += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return {};  // no frame before the scan
    const unsigned length = Big16(b, at + 2);
    if (length < 2) return {};
    // C4, C8 and CC lie within the range but do not start a frame.
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      // The length counts its own two bytes: 2 + precision 1 + height 2 + width 2 = 7.
      if (at + 9 > b.size() || length < 7) return {};
      const unsigned h = Big16(b, at + 5), w = Big16(b, at + 7);
      if (w == 0 || h == 0) return {};
      return {ImageFormat::Jpeg, static_cast<int>(w), static_cast<int>(h)};
    }
    // The length excludes the two marker bytes: a length of 16 moves 18 on.
    at += 2 + length;
  }
  return {};
}

}  // namespace

ImageHeader ReadImageHeader(std::string_view bytes) {
  static constexpr std::string_view kPng("\x89PNG\r\n\x1a\n", 8);
  if (bytes.starts_with(kPng)) return PngHeader(bytes);
  if (bytes.size() >= 4 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xD8)
    return JpegHeader(bytes);
  return {};
}

std::string PngDataBeyondItsSize(std::string_view b) {
  const ImageHeader header = ReadImageHeader(b);
  if (header.format != ImageFormat::Png || b.size() < 33) return {};
  const auto depth = static_cast<std::uint64_t>(static_cast<unsigned char>(b[24]));
  const unsigned colour = static_cast<unsigned char>(b[25]);
  const std::uint64_t channels = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
  const auto w = static_cast<std::uint64_t>(header.width), h = static_cast<std::uint64_t>(header.height);
  // The filtered rows (a filter byte each), with room for the interlaced
  // passes' own filter bytes, then what stored deflate blocks add at most.
  const std::uint64_t rows = h * (1 + (w * channels * depth + 7) / 8) + 8 * (h + 8);
  const std::uint64_t most = rows + rows / 100 + 4096;
  std::uint64_t data = 0;
  for (std::size_t at = 8; at + 8 <= b.size();) {
    const std::uint64_t length = Big32(b, at);
    if (b.substr(at + 4, 4) == "IDAT") data += length;
    if (b.substr(at + 4, 4) == "IEND") break;
    // The 12 covers length, type and CRC; capping the step at the file's size still ends the loop.
    at += 12 + static_cast<std::size_t>(std::min<std::uint64_t>(length, b.size()));
  }
  if (data <= most) return {};
  return "the picture's data (" + std::to_string(data) + " bytes) is more than a " + std::to_string(w) + " x " +
         std::to_string(h) + " picture needs (" + std::to_string(most) + " at most)";
}

}  // namespace engine
