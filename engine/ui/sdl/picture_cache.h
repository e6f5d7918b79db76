#pragma once
// Inside engine/ui/sdl only: the pictures SdlUiRenderer draws, as textures.
//
// An asset picture (a PNG under the assets folder, or an absolute path) is
// known by its header's size first and decoded only when a draw of it is
// not covered. Drawn straight at one size smaller than its own it is kept at
// that size in output pixels (scaled once by the renderer, then copied pixel
// for pixel); drawn at a second size, turned or mirrored it is decoded again
// and kept at its own size for good. With a cache folder, a picture kept at
// drawn size is also written there and read back by a later renderer
// instead of being decoded and scaled. Decoded pixels (SpriteData::pixels)
// are one texture per image, made again when the image at that address is a
// new one. A picture file's bytes (SpriteData::encoded) are decoded into a
// texture when drawn and let go of when not drawn for 30 s, as an asset
// picture is. Sweep lets go of pictures not drawn for 30 s and of textures of
// pixels that are gone.
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/ui/sdl/render_context.h"
#include "engine/ui/sprite.h"

namespace engine::sdl_draw {

// An asset picture, kept at the size it is drawn in window pixels (at most
// its own), decoded again only when it is drawn larger.
struct AssetTex {
  Tex tex;
  int full_w = 0;
  int full_h = 0;
  bool failed = false;              // logged; not tried again
  bool full = false;                // kept at its own size for good
  SDL_Surface* decoded = nullptr;   // between decoding and the first draw
  std::int64_t last_used_ns = 0;
};

// The picture at `path` (an asset's path or an absolute one) at its own
// size as an ARGB8888 surface, the caller's to free; null with the reason
// in *error. With a cache folder its pixels are kept there too, so a later
// run reads them back without opening the picture library.
SDL_Surface* WholePicture(const std::string& folder, const std::string& path, std::string* error);

class PictureCache {
public:
  explicit PictureCache(RenderContext& context) : context_(context) {}
  ~PictureCache();
  PictureCache(const PictureCache&) = delete;
  PictureCache& operator=(const PictureCache&) = delete;

  // The folder of pictures kept at drawn size (SdlUiRenderer::SetPictureCache);
  // empty: none.
  void SetFolder(std::string folder) { folder_ = std::move(folder); }
  const std::string& folder() const { return folder_; }
  // The frame's time: a picture asked for now counts as used now.
  void SetTime(std::int64_t time_ns) { time_ns_ = time_ns; }

  // An asset picture's entry with its own size, from the PNG's header (the
  // pixels are decoded only once it is drawn uncovered). Null when it
  // cannot be read (logged once). The entry stays valid until Sweep.
  AssetTex* Asset(const std::string& path);

  // The picture's texture for drawing it at want_w x want_h window pixels:
  // made at that size when it is smaller than the picture, so it is drawn
  // pixel for pixel. A picture drawn at more than one size (an animation, a
  // picture used twice) is decoded once more and kept at its own size.
  // Null when it cannot be decoded (logged once).
  const Tex* SizedTexture(const std::string& path, AssetTex& a, int want_w, int want_h);

  // The texture of decoded pixels, or of the picture file's bytes; null
  // when they do not make a picture (logged once).
  const Tex* PixelTexture(const SpriteData& sprite);

  // Lets go of pictures not used for 30 s of frame time and of the
  // textures of pixels no longer held.
  void Sweep();

  // Textures and entries held.
  std::size_t size() const { return assets_.size() + pixels_.size() + encoded_.size(); }

private:
  struct PixelTex {
    std::weak_ptr<const PixelImage> source;
    Tex tex;
  };
  struct EncodedTex {
    std::weak_ptr<const std::string> source;
    Tex tex;
    bool failed = false;
    std::int64_t last_used_ns = 0;
  };
  const Tex* EncodedTexture(const SpriteData& sprite);

  SDL_Surface* Decode(const std::string& path);
  std::string CacheKey(const std::string& path, int w, int h) const;
  bool FromCache(const std::string& key, AssetTex& a, int w, int h);
  void ToCache(const std::string& key, int w, int h, bool opaque);

  RenderContext& context_;
  std::string folder_;  // folder of pictures kept at drawn size; empty: none
  std::int64_t time_ns_ = 0;
  std::unordered_map<std::string, AssetTex> assets_;
  std::unordered_map<const PixelImage*, PixelTex> pixels_;
  std::unordered_map<const std::string*, EncodedTex> encoded_;
};

}  // namespace engine::sdl_draw
