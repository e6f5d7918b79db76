#include "engine/ui/sdl/picture_cache.h"

#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/platform/application.h"
#include "engine/ui/sdl/cache_folder.h"
#include "engine/ui/image_decoder.h"

namespace engine::sdl_draw {
namespace {

// A picture not drawn for this long (its screen not shown) is let go and
// decoded again when it is next shown.
constexpr std::int64_t kKeepImageNs = 30'000'000'000;
constexpr int kMaxPixelSide = 16384;

// A picture kept at drawn size is also written to the picture cache, so a
// later run copies those pixels instead of decoding and scaling the PNG
// again. An entry names the file with its size and modification time, the
// size drawn and the renderer (which did the scaling); anything unreadable
// or not matching is ignored and the PNG decoded as before.
constexpr char kCacheMagic[] = "cattranslator picture 1\n";
// A picture at its own size (WholePicture), its size in the entry's extra.
constexpr char kWholeMagic[] = "cattranslator whole picture 1\n";

std::string FullPath(const std::string& path) {
  return !path.empty() && path.front() == '/' ? path : Application::AssetsDir() + "/" + path;
}

// Width and height from a PNG's signature and header chunk.
bool PngSize(const std::string& file, int* w, int* h) {
  std::ifstream in(file, std::ios::binary);
  char head[24] = {};
  if (!in.read(head, sizeof head)) return false;
  const ImageHeader header = ReadImageHeader(std::string_view(head, sizeof head));
  if (header.format != ImageFormat::Png || header.width > kMaxPixelSide || header.height > kMaxPixelSide)
    return false;
  *w = header.width;
  *h = header.height;
  return true;
}

// The key of a picture file's entry: its path, size and modification time
// and what is kept of it; empty when the file cannot be read.
std::string FileKey(const std::string& full, const std::string& kept) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(full, ec);
  if (ec) return {};
  const auto mtime = std::filesystem::last_write_time(full, ec);
  if (ec) return {};
  return full + "|" + std::to_string(size) + "|" + std::to_string(mtime.time_since_epoch().count()) + "|" + kept;
}

}  // namespace

SDL_Surface* WholePicture(const std::string& folder, const std::string& path, std::string* error) {
  const std::string full = FullPath(path);
  const std::string key = folder.empty() ? std::string() : FileKey(full, "whole");
  if (!key.empty()) {
    unsigned w = 0, h = 0;
    CacheEntry entry;
    if (entry.Open(folder, kWholeMagic, key, kPixelSizeTextLength,
                   [&w, &h](const std::string& extra) { return PixelSizeOf(extra, kMaxPixelSide, &w, &h); })) {
      SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(w), static_cast<int>(h), 32,
                                                            SDL_PIXELFORMAT_ARGB8888);
      if (surface && SDL_ConvertPixels(surface->w, surface->h, SDL_PIXELFORMAT_ARGB8888, entry.pixels(),
                                       surface->w * 4, SDL_PIXELFORMAT_ARGB8888, surface->pixels, surface->pitch) == 0)
        return surface;
      SDL_FreeSurface(surface);
    }
  }
  SDL_Surface* decoded = IMG_Load(full.c_str());
  if (!decoded) {
    if (error) *error = IMG_GetError();
    return nullptr;
  }
  SDL_Surface* surface = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(decoded);
  if (!surface) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  if (!key.empty() && surface->pitch == surface->w * 4)
    WriteCacheEntry(folder, kWholeMagic, key,
                    PixelSizeText(static_cast<unsigned>(surface->w), static_cast<unsigned>(surface->h)),
                    surface->pixels, static_cast<std::size_t>(surface->pitch) * surface->h);
  return surface;
}

PictureCache::~PictureCache() {
  for (auto& [k, t] : assets_) {
    Release(t.tex);
    if (t.decoded) SDL_FreeSurface(t.decoded);
  }
  for (auto& [k, p] : pixels_) Release(p.tex);
  for (auto& [k, e] : encoded_) Release(e.tex);
}

AssetTex* PictureCache::Asset(const std::string& path) {
  AssetTex& a = assets_[path];
  a.last_used_ns = time_ns_;
  if (a.failed) return nullptr;
  if (a.full_w > 0 && a.full_h > 0) return &a;
  if (!PngSize(FullPath(path), &a.full_w, &a.full_h)) {
    // Not a header this reads: decoding says what is wrong, or copes.
    a.decoded = Decode(path);
    if (!a.decoded) {
      a.failed = true;
      return nullptr;
    }
    a.full_w = a.decoded->w;
    a.full_h = a.decoded->h;
  }
  return &a;
}

SDL_Surface* PictureCache::Decode(const std::string& path) {
  const std::string full = FullPath(path);
  SDL_RWops* file = SDL_RWFromFile(full.c_str(), "rb");
  if (!file) {
    context_.WarnOnce("image " + full + ": cannot open: " + SDL_GetError());
    return nullptr;
  }
  SDL_Surface* surface = IMG_LoadPNG_RW(file);
  SDL_RWclose(file);
  if (!surface) {
    context_.WarnOnce("image " + full + ": not a readable PNG: " + IMG_GetError());
    return nullptr;
  }
  return surface;
}

const Tex* PictureCache::SizedTexture(const std::string& path, AssetTex& a, int want_w, int want_h) {
  SDL_Renderer* r = context_.renderer();
  if (a.tex.texture) {
    if (a.full || (want_w == a.tex.w && want_h == a.tex.h)) return &a.tex;
    a.decoded = Decode(path);
    if (!a.decoded) return &a.tex;
    // Earlier draws of this frame may still use the old texture.
    context_.Retire(a.tex.texture);
    a.tex = {};
    a.full = true;
  }
  SDL_Surface* decoded = std::exchange(a.decoded, nullptr);
  const bool shrink = !a.full && want_w >= 1 && want_h >= 1 && want_w < a.full_w && want_h < a.full_h;
  std::string cache_key;
  if (shrink && !folder_.empty()) {
    cache_key = CacheKey(path, want_w, want_h);
    if (!decoded && !cache_key.empty() && FromCache(cache_key, a, want_w, want_h)) return &a.tex;
  }
  if (!decoded) decoded = Decode(path);
  if (!decoded) {
    a.failed = true;
    return nullptr;
  }
  a.full_w = decoded->w;  // the header's, unless the file lied
  a.full_h = decoded->h;
  if (want_w < 1 || want_h < 1 || want_w >= a.full_w || want_h >= a.full_h) a.full = true;
  const int w = a.full ? a.full_w : want_w, h = a.full ? a.full_h : want_h;
  const bool opaque = IsOpaque(decoded);
  Tex& t = a.tex;
  t.texture = SDL_CreateTextureFromSurface(r, decoded);
  t.w = decoded->w;
  t.h = decoded->h;
  SDL_FreeSurface(decoded);
  if (!t.texture) {
    context_.WarnOnce("image " + path + ": " + SDL_GetError());
    t = {};
    a.failed = true;
    return nullptr;
  }
  SDL_SetTextureScaleMode(t.texture, SDL_ScaleModeLinear);
  if (w != t.w || h != t.h) {
    // Scaled by the renderer itself, as drawing it would scale it.
    SDL_Texture* sized = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    SDL_Texture* previous = SDL_GetRenderTarget(r);
    if (sized && SDL_SetRenderTarget(r, sized) == 0) {
      SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
      SDL_SetRenderDrawColor(r, 0, 0, 0, 0);
      SDL_RenderClear(r);
      SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_NONE);
      const SDL_Rect whole{0, 0, w, h};
      SDL_RenderCopy(r, t.texture, nullptr, &whole);
      if (!cache_key.empty() && w == want_w && h == want_h) ToCache(cache_key, w, h, opaque);
      SDL_SetRenderTarget(r, previous);
      SDL_DestroyTexture(t.texture);
      t.texture = sized;
      t.w = w;
      t.h = h;
    } else if (sized) {
      SDL_DestroyTexture(sized);
    }
  }
  t.id = context_.NextId();
  t.opaque = opaque;
  SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t.texture, SDL_ScaleModeLinear);
  return &t;
}

std::string PictureCache::CacheKey(const std::string& path, int w, int h) const {
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(context_.renderer(), &info);
  return FileKey(FullPath(path), std::to_string(w) + "x" + std::to_string(h) + "|" + (info.name ? info.name : ""));
}

bool PictureCache::FromCache(const std::string& key, AssetTex& a, int w, int h) {
  const std::size_t size = static_cast<std::size_t>(w) * h * 4;
  CacheEntry entry;
  if (!entry.Open(folder_, kCacheMagic, key, 1, [size](const std::string&) { return size; })) return false;
  const bool opaque = entry.extra() == "1";
  SDL_Texture* texture =
      SDL_CreateTexture(context_.renderer(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
  if (!texture) return false;
  if (SDL_UpdateTexture(texture, nullptr, entry.pixels(), w * 4) != 0) {
    SDL_DestroyTexture(texture);
    return false;
  }
  Tex& t = a.tex;
  t.texture = texture;
  t.w = w;
  t.h = h;
  t.id = context_.NextId();
  t.opaque = opaque;
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
  return true;
}

// The render target holds the picture at w x h.
void PictureCache::ToCache(const std::string& key, int w, int h, bool opaque) {
  std::vector<char> bytes(static_cast<std::size_t>(w) * h * 4);
  if (SDL_RenderReadPixels(context_.renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, bytes.data(), w * 4) != 0)
    return;
  WriteCacheEntry(folder_, kCacheMagic, key, opaque ? "1" : "0", bytes.data(), bytes.size());
}

const Tex* PictureCache::PixelTexture(const SpriteData& sprite) {
  if (!sprite.pixels) return EncodedTexture(sprite);
  const std::shared_ptr<const PixelImage>& image = sprite.pixels;
  auto it = pixels_.find(image.get());
  // The same address may hold a newer image once the old one is freed.
  if (it != pixels_.end() && it->second.source.lock() == image)
    return it->second.tex.texture ? &it->second.tex : nullptr;
  if (it != pixels_.end()) Release(it->second.tex);
  PixelTex& entry = pixels_[image.get()];
  entry.source = image;
  const std::size_t need = static_cast<std::size_t>(std::max(0, image->width)) * std::max(0, image->height) * 4;
  if (image->width <= 0 || image->height <= 0 || image->width > kMaxPixelSide || image->height > kMaxPixelSide ||
      image->rgba.size() < need) {
    context_.WarnOnce("image " + sprite.name + ": " + std::to_string(image->rgba.size()) + " bytes do not make a " +
                      std::to_string(image->width) + " x " + std::to_string(image->height) + " picture");
    return nullptr;
  }
  entry.tex = context_.FromRgba(image->rgba.data(), image->width, image->height);
  return entry.tex.texture ? &entry.tex : nullptr;
}

const Tex* PictureCache::EncodedTexture(const SpriteData& sprite) {
  const std::shared_ptr<const std::string>& bytes = sprite.encoded;
  if (!bytes) return nullptr;
  auto it = encoded_.find(bytes.get());
  // The same address may hold newer bytes once the old ones are freed.
  if (it != encoded_.end() && it->second.source.lock() != bytes) {
    Release(it->second.tex);
    encoded_.erase(it);
    it = encoded_.end();
  }
  EncodedTex& entry = it != encoded_.end() ? it->second : encoded_[bytes.get()];
  entry.last_used_ns = time_ns_;
  if (entry.tex.texture || entry.failed) return entry.tex.texture ? &entry.tex : nullptr;
  entry.source = bytes;
  std::string error;
  // Only the texture is kept: the pixels go as soon as it is made.
  const std::shared_ptr<const PixelImage> image = DecodeImage(*bytes, &error);
  if (!image) {
    entry.failed = true;
    context_.WarnOnce("image " + sprite.name + ": " + error);
    return nullptr;
  }
  entry.tex = context_.FromRgba(image->rgba.data(), image->width, image->height);
  return entry.tex.texture ? &entry.tex : nullptr;
}

void PictureCache::Sweep() {
  for (auto it = encoded_.begin(); it != encoded_.end();) {
    if (it->second.source.expired() || time_ns_ - it->second.last_used_ns > kKeepImageNs) {
      Release(it->second.tex);
      it = encoded_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = pixels_.begin(); it != pixels_.end();) {
    if (it->second.source.expired()) {
      Release(it->second.tex);
      it = pixels_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = assets_.begin(); it != assets_.end();) {
    AssetTex& a = it->second;
    if (!a.failed && time_ns_ - a.last_used_ns > kKeepImageNs) {
      Release(a.tex);
      if (a.decoded) SDL_FreeSurface(a.decoded);
      it = assets_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace engine::sdl_draw
