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
      p[0] = static_cast<std::uint8_t>(x * 40);
      p[1] = static_cast<std::uint8_t>(y * 40);
      p[2] = 200;
      p[3] = 255;
    }
  SDL_UnlockSurface(s);
  std::vector<char> buffer(static_cast<std::size_t>(width * height * 8 + 65536));
  SDL_RWops* rw = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
  const int rc = png ? IMG_SavePNG_RW(s, rw, 0) : IMG_SaveJPG_RW(s, rw, 0, 95);
  const Sint64 size = SDL_RWtell(rw);
  SDL_RWclose(rw);
  SDL_FreeSurface(s);
  if (rc != 0 || size <= 0) return {};
  return std::string(buffer.data(), static_cast<std::size_t>(size));
}

}  // namespace

std::string EncodePng(int width, int height) { return Encode(width, height, true); }
std::string EncodeJpeg(int width, int height) { return Encode(width, height, false); }

std::string WithClaimedSize(std::string png, std::uint32_t width, std::uint32_t height) {
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = static_cast<char>(width >> (24 - 8 * i));
    png[20 + i] = static_cast<char>(height >> (24 - 8 * i));
  }
  return png;
}

}  // namespace testing_support
