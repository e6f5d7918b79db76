/*
 * Makes image files in memory for tests. SDL encodes ordinary PNG and JPEG pictures, while the PNG
 * whose small data inflates to a great many zeros is written by hand, bit by bit and chunk by
 * chunk.
 */
#include "support/pictures.h"

#include <SDL.h>
#include <SDL_image.h>

#include <vector>

namespace testing_support {
namespace {

std::string Encode(int width, int height, bool png) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return {};
  SDL_LockSurface(s);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      auto* p = static_cast<std::uint8_t*>(s->pixels) + y * s->pitch + x * 4;
      // The colour wraps at 256: x = 7 gives 280, stored as 24.
      p[0] = static_cast<std::uint8_t>(x * 40);
      p[1] = static_cast<std::uint8_t>(y * 40);
      p[2] = 200;
      p[3] = 255;
    }
  SDL_UnlockSurface(s);
  // The memory stream cannot grow, so the buffer is sized ahead: twice the raw pixels plus 64 KiB
  // for headers.
  std::vector<char> buffer(static_cast<std::size_t>(width * height * 8 + 65536));
  SDL_RWops* rw = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
  const int rc = png ? IMG_SavePNG_RW(s, rw, 0) : IMG_SaveJPG_RW(s, rw, 0, 95);
  // The position after writing is the encoded length; it has to be read before the stream is
  // closed.
  const Sint64 size = SDL_RWtell(rw);
  SDL_RWclose(rw);
  SDL_FreeSurface(s);
  if (rc != 0 || size <= 0) return {};
  return std::string(buffer.data(), static_cast<std::size_t>(size));
}

}  // namespace

std::string EncodePng(int width, int height) { return Encode(width, height, true); }
std::string EncodeJpeg(int width, int height) { return Encode(width, height, false); }

// The sizes sit after the 8-byte signature and the header chunk's 4-byte length and 4-byte type:
// width at 16, height at 20, high byte first. The string must hold at least 24 bytes.
std::string WithClaimedSize(std::string png, std::uint32_t width, std::uint32_t height) {
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = static_cast<char>(width >> (24 - 8 * i));
    png[20 + i] = static_cast<char>(height >> (24 - 8 * i));
  }
  return png;
}

namespace {

std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xffffffffu;
  for (const unsigned char c : bytes) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void Put32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xff);
}

// The length counts the data alone, but the checksum covers type and data.
void Chunk(std::string& png, const char* type, const std::string& data) {
  Put32(png, static_cast<std::uint32_t>(data.size()));
  const std::string body = type + data;
  png += body;
  Put32(png, Crc32(body));
}

// Deflate bits, least significant first; Huffman codes go most significant first.
struct Bits {
  std::string out;
  // Starting as full makes the first bit append a byte.
  int used = 8;
  void Bit(unsigned b) {
    if (used == 8) {
      out += '\0';
      used = 0;
    }
    if (b) out.back() = static_cast<char>(static_cast<unsigned char>(out.back()) | (1u << used));
    ++used;
  }
  void Code(unsigned code, int length) {
    for (int i = length - 1; i >= 0; --i) Bit((code >> i) & 1u);
  }
};

}  // namespace

std::string PngBomb(std::uint32_t side, std::uint64_t zeros) {
  // One fixed-Huffman block: a literal zero, then copies of 258 bytes at
  // distance 1 (length code 285, distance code 0), then the end of block.
  Bits bits;
  bits.Bit(1);             // the last block
  bits.Bit(1), bits.Bit(0);  // fixed Huffman codes (type 1, low bit first)
  bits.Code(0x30, 8);      // literal 0
  // Rounded up to whole copies: 1000 zeros need 4, giving 1 + 4 * 258 = 1033 bytes. For 0 or 1 the
  // literal is enough.
  const std::uint64_t copies = zeros > 1 ? (zeros - 1 + 257) / 258 : 0;  // at least `zeros`
  for (std::uint64_t i = 0; i < copies; ++i) {
    bits.Code(0xc5, 8);  // length 258
    bits.Code(0, 5);     // distance 1
  }
  bits.Code(0, 7);  // end of block
  const std::uint64_t total = 1 + copies * 258;
  std::string zlib = "\x78\x01" + bits.out;
  // Zeros leave the low sum at 1, and each adds that 1 to the high sum, which is thus the byte
  // count modulo 65521.
  Put32(zlib, static_cast<std::uint32_t>(((total % 65521) << 16) | 1));  // Adler-32 of zeros

  std::string png("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  Put32(header, side);
  Put32(header, side);
  // The explicit length is needed because the text contains zero bytes.
  header += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit grey, no interlace
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", zlib);
  Chunk(png, "IEND", "");
  return png;
}

}  // namespace testing_support
