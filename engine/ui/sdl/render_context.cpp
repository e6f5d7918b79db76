/*
 * Makes numbered textures from RGBA bytes and works out whether pictures are fully opaque. It also
 * logs each distinct warning once and holds replaced textures until the frame's draws are done.
 * The opaque flag lets the renderer skip covered draws, so a surface that cannot be scanned counts
 * as not opaque.
 */
#include "engine/ui/sdl/render_context.h"

#include <algorithm>
#include <cmath>

#include "engine/base/log.h"

namespace engine::sdl_draw {

void Release(Tex& t) {
  if (t.texture) SDL_DestroyTexture(t.texture);
  t = {};
}

bool IsOpaque(SDL_Surface* surface) {
  if (!surface->format->Amask && !surface->format->palette) return true;
  if (surface->format->palette) {
    // Paletted PNGs keep transparency in the palette or a colour key.
    if (SDL_HasColorKey(surface)) return false;
    const SDL_Palette* palette = surface->format->palette;
    for (int i = 0; i < palette->ncolors; ++i)
      if (palette->colors[i].a != 255) return false;
    return true;
  }
  // Alpha in other pixel sizes is not scanned; false just means the picture is blended and covers
  // nothing.
  if (surface->format->BytesPerPixel != 4) return false;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  const Uint32 amask = surface->format->Amask;
  bool opaque = true;
  for (int y = 0; y < surface->h && opaque; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) +
                                                      static_cast<std::ptrdiff_t>(y) * surface->pitch);
    // The break leaves only this row; the outer condition ends the scan, and the unlock below
    // still runs.
    for (int x = 0; x < surface->w; ++x)
      if ((row[x] & amask) != amask) {
        opaque = false;
        break;
      }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  return opaque;
}

// Clamping first keeps the cast in range; 0.5 gives 127.5, which rounds to 128.
Uint8 Channel8(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

void RenderContext::WarnOnce(const std::string& text) {
  if (warned_.insert(text).second) Log::Warning(text);
}

Tex RenderContext::FromRgba(const Uint8* rgba, int w, int h) {
  Tex t;
  t.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
  if (!t.texture) {
    WarnOnce(std::string("could not make a texture: ") + SDL_GetError());
    return t;
  }
  SDL_UpdateTexture(t.texture, nullptr, rgba, w * 4);
  SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t.texture, SDL_ScaleModeLinear);
  t.w = w;
  t.h = h;
  t.id = NextId();
  t.opaque = true;
  // Alpha is every fourth byte: a 2 x 1 picture checks bytes 3 and 7.
  for (std::size_t i = 3; i < static_cast<std::size_t>(w) * h * 4; i += 4)
    if (rgba[i] != 255) {
      t.opaque = false;
      break;
    }
  return t;
}

void RenderContext::DestroyRetired() {
  // Call this after the list is drawn, since its draws hold raw texture pointers.
  for (SDL_Texture* t : retired_) SDL_DestroyTexture(t);
  retired_.clear();
}

}  // namespace engine::sdl_draw
