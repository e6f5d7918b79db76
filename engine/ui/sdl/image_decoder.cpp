/*
 * Turns PNG or JPEG bytes into tightly packed RGBA pixels. The header is checked first, so an
 * unknown format or an oversized picture is refused before any pixels are decoded; the decoded
 * size must then agree with it. Failures return null through one lambda, which writes the reason
 * when the caller passed a string.
 */
#include "engine/ui/image_decoder.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

namespace engine {

std::shared_ptr<const PixelImage> DecodeImage(std::string_view bytes, std::string* error) {
  auto fail = [&](std::string why) -> std::shared_ptr<const PixelImage> {
    if (error) *error = std::move(why);
    return nullptr;
  };
  if (bytes.empty()) return fail("no bytes");
  const ImageHeader header = ReadImageHeader(bytes);
  if (header.format == ImageFormat::Unknown) return fail("not a PNG or JPEG picture");
  if (header.width > kMaxDecodedSide || header.height > kMaxDecodedSide)
    return fail("the picture is " + std::to_string(header.width) + " x " + std::to_string(header.height) +
                " pixels, more than " + std::to_string(kMaxDecodedSide) + " on a side");
  if (std::string why = PngDataBeyondItsSize(bytes); !why.empty()) return fail(std::move(why));
  // SDL reads the caller's bytes in place, so they must stay alive until the close below.
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) return fail(SDL_GetError());
  // Only the decoder of the format the header names, never a guess.
  SDL_Surface* decoded = header.format == ImageFormat::Png ? IMG_LoadPNG_RW(rw) : IMG_LoadJPG_RW(rw);
  SDL_RWclose(rw);
  if (!decoded) return fail(std::string("cannot decode the picture: ") + IMG_GetError());
  if (decoded->w != header.width || decoded->h != header.height) {
    SDL_FreeSurface(decoded);
    return fail("the picture's size does not match its header");
  }
  // RGBA32 means R, G, B, A in memory on either byte order, which the copy below relies on.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(decoded);
  if (!rgba) return fail(std::string("cannot convert the picture: ") + SDL_GetError());
  auto image = std::make_shared<PixelImage>();
  image->width = rgba->w;
  image->height = rgba->h;
  image->rgba.resize(static_cast<std::size_t>(rgba->w) * static_cast<std::size_t>(rgba->h) * 4);
  SDL_LockSurface(rgba);
  // Rows are copied singly because pitch may exceed w * 4: at width 3, row 2 lands at byte 24 but
  // is read from 2 * pitch.
  for (int y = 0; y < rgba->h; ++y)
    std::memcpy(image->rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(rgba->w) * 4,
                static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::size_t>(y) * static_cast<std::size_t>(rgba->pitch),
                static_cast<std::size_t>(rgba->w) * 4);
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return image;
}

}  // namespace engine
