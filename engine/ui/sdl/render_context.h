#pragma once
// Inside engine/ui/sdl only: what the parts of SdlUiRenderer share. A
// texture as the draw list knows it, and the context that makes them: the
// SDL renderer, one numbering of every texture made (so two frames' lists
// of draws can be compared by number), warnings logged once each, and
// textures that must outlive the frame being listed.
//
// The parts, each in its own file:
//  - picture_cache.h: asset pictures and decoded pixels as textures;
//  - text_cache.h: fonts, text made into textures, the caret's wrapping;
//  - draw_list.h: one frame's draws, what covers what, what changed since
//    the last frame drawn, and drawing them;
//  - scene_painter.h: the walk over the canvas that lists each widget's
//    draws;
//  - renderer.cpp: SdlUiRenderer, which runs a frame through them.
#include <SDL.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace engine::sdl_draw {

struct Tex {
  SDL_Texture* texture = nullptr;
  int w = 0;
  int h = 0;
  std::uint64_t id = 0;  // unique per texture made, so a list of draws can be compared
  bool opaque = false;   // every pixel's alpha is full
};

// Destroys the texture (when there is one) and empties `t`.
void Release(Tex& t);

// Whether every pixel of a surface has full alpha (a format without alpha
// has).
bool IsOpaque(SDL_Surface* surface);

// A colour channel of 0 to 1 as a byte (clamped, rounded).
Uint8 Channel8(float v);

class RenderContext {
public:
  // The renderer must outlive this object.
  explicit RenderContext(SDL_Renderer* renderer) : renderer_(renderer) {}
  RenderContext(const RenderContext&) = delete;
  RenderContext& operator=(const RenderContext&) = delete;

  SDL_Renderer* renderer() const { return renderer_; }

  // The number for the next texture made.
  std::uint64_t NextId() { return next_texture_id_++; }

  // Logs `text` as a warning the first time it comes.
  void WarnOnce(const std::string& text);

  // A static RGBA texture of w x h pixels (rows top to bottom), blended and
  // scaled linearly; empty after a warning when SDL refuses.
  Tex FromRgba(const Uint8* rgba, int w, int h);

  // The same from a function of (x, y) giving each pixel's RGBA bytes.
  template <typename F>
  Tex MakeTexture(int w, int h, F pixel) {
    std::vector<Uint8> data(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::array<Uint8, 4> px = pixel(x, y);
        std::copy(px.begin(), px.end(), data.begin() + (static_cast<std::size_t>(y) * w + x) * 4);
      }
    return FromRgba(data.data(), w, h);
  }

  // A texture that draws already listed this frame may still use: it is
  // destroyed by DestroyRetired, once the frame is drawn.
  void Retire(SDL_Texture* texture) { retired_.push_back(texture); }
  // Whether a texture was retired since the last DestroyRetired (a picture
  // replaced while a frame was listed: draws listed before it still use
  // the old one).
  bool HasRetired() const { return !retired_.empty(); }
  void DestroyRetired();

private:
  SDL_Renderer* renderer_;
  std::uint64_t next_texture_id_ = 1;
  std::set<std::string> warned_;
  std::vector<SDL_Texture*> retired_;
};

}  // namespace engine::sdl_draw
