#include "engine/ui/sdl/renderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/platform/application.h"
#include "engine/base/log.h"
#include "engine/ui/image_decoder.h"
#include "engine/ui/layout_math.h"
#include "engine/ui/widgets.h"

namespace engine {
namespace {

constexpr std::int64_t kSweepEveryFrames = 60;
constexpr std::int64_t kKeepTextFrames = 180;
constexpr std::int64_t kKeepFontFrames = 600;
// A picture not drawn for this long (its screen not shown) is let go and
// decoded again when it is next shown.
constexpr std::int64_t kKeepImageNs = 30'000'000'000;
constexpr int kMaxFontPixels = 512;
constexpr int kMaxPixelSide = 16384;
constexpr std::int64_t kCaretHalfPeriodNs = 500'000'000;
constexpr float kFieldPadding = 16;     // canvas units
constexpr float kFieldFontSize = 40;    // without a Text to take the style from
constexpr float kCaretWidth = 3;        // canvas units
constexpr float kPressedShade = 0.7f;   // colour factor of a held button
constexpr float kDisabledShade = 0.78f;
constexpr float kDisabledAlpha = 0.5f;
constexpr const char* kFallbackFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kFallbackBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

struct Tex {
  SDL_Texture* texture = nullptr;
  int w = 0;
  int h = 0;
  std::uint64_t id = 0;  // unique per texture made, so a list of draws can be compared
  bool opaque = false;   // every pixel's alpha is full
};

void Release(Tex& t) {
  if (t.texture) SDL_DestroyTexture(t.texture);
  t = {};
}

// Whether every pixel of a surface has full alpha (a format without alpha
// has).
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
  if (surface->format->BytesPerPixel != 4) return false;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  const Uint32 amask = surface->format->Amask;
  bool opaque = true;
  for (int y = 0; y < surface->h && opaque; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) +
                                                      static_cast<std::ptrdiff_t>(y) * surface->pitch);
    for (int x = 0; x < surface->w; ++x)
      if ((row[x] & amask) != amask) {
        opaque = false;
        break;
      }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  return opaque;
}

bool SameRect(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
bool SameFRect(const SDL_FRect& a, const SDL_FRect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

// Whether `inner` lies within `outer` (an empty inner lies anywhere).
bool Within(const SDL_Rect& inner, const SDL_Rect& outer) {
  if (inner.w <= 0 || inner.h <= 0) return true;
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
         inner.y + inner.h <= outer.y + outer.h;
}

SDL_Rect IntersectPx(const SDL_Rect& a, const SDL_Rect& b) {
  SDL_Rect out{};
  if (SDL_IntersectRect(&a, &b, &out) == SDL_FALSE) return {a.x, a.y, 0, 0};
  return out;
}

// One thing to draw, as the frame's list of draws holds it.
struct DrawOp {
  enum class Kind : Uint8 { Fill, Copy, CopyEx, Geometry };
  Kind kind = Kind::Fill;
  bool has_src = false;
  bool opaque = false;  // covers every pixel of its rectangle, fully
  Uint8 r = 255, g = 255, b = 255, a = 255;
  int flip = SDL_FLIP_NONE;
  SDL_Texture* texture = nullptr;
  std::uint64_t texture_id = 0;
  int texture_w = 0, texture_h = 0;
  SDL_Rect clip{};
  SDL_Rect src{};
  SDL_FRect dst{};
  double angle = 0;
  SDL_FPoint center{};
  std::uint32_t first_vertex = 0, vertices = 0, first_index = 0, indices = 0;

  bool Same(const DrawOp& o) const {
    return kind == o.kind && has_src == o.has_src && r == o.r && g == o.g && b == o.b && a == o.a &&
           flip == o.flip && texture_id == o.texture_id && SameRect(clip, o.clip) &&
           (!has_src || SameRect(src, o.src)) && SameFRect(dst, o.dst) && angle == o.angle &&
           center.x == o.center.x && center.y == o.center.y && vertices == o.vertices && indices == o.indices;
  }
};

bool SameVertex(const SDL_Vertex& a, const SDL_Vertex& b) {
  return a.position.x == b.position.x && a.position.y == b.position.y && a.color.r == b.color.r &&
         a.color.g == b.color.g && a.color.b == b.color.b && a.color.a == b.color.a &&
         a.tex_coord.x == b.tex_coord.x && a.tex_coord.y == b.tex_coord.y;
}

// The pixels a draw may touch: its rectangle rounded outwards, within its
// clip (a rotated one: the clip).
SDL_Rect Reach(const DrawOp& d) {
  if (d.kind != DrawOp::Kind::Fill && d.kind != DrawOp::Kind::Copy) return d.clip;
  const int x0 = static_cast<int>(std::floor(d.dst.x)), y0 = static_cast<int>(std::floor(d.dst.y));
  const int x1 = static_cast<int>(std::ceil(d.dst.x + d.dst.w)), y1 = static_cast<int>(std::ceil(d.dst.y + d.dst.h));
  return IntersectPx({x0, y0, x1 - x0, y1 - y0}, d.clip);
}

// Whether a draw cut by a clip gives the same pixels inside it as uncut: a
// fill, or a straight copy of whole pixels (the software renderer copies
// into the whole-pixel part of the rectangle; a scaled copy samples by where
// it starts, which a cut moves).
bool CutsExactly(const DrawOp& d) {
  if (d.kind == DrawOp::Kind::Fill) return true;
  if (d.kind != DrawOp::Kind::Copy) return false;
  const int w = d.has_src ? d.src.w : d.texture_w, h = d.has_src ? d.src.h : d.texture_h;
  return w == static_cast<int>(d.dst.w) && h == static_cast<int>(d.dst.h);
}

bool Overlap(const SDL_Rect& a, const SDL_Rect& b) { return SDL_HasIntersection(&a, &b) == SDL_TRUE; }

SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
  if (a.w <= 0 || a.h <= 0) return b;
  if (b.w <= 0 || b.h <= 0) return a;
  SDL_Rect out{};
  SDL_UnionRect(&a, &b, &out);
  return out;
}

// The pixels an opaque draw surely covers, within its clip: its rectangle
// where its edges fall on whole pixels, else rounded inwards and a pixel
// less (where the renderer rounds a fraction is its own business).
SDL_Rect Cover(const DrawOp& d) {
  auto low = [](float v) {
    const float r = std::round(v);
    return std::fabs(v - r) < 1e-3f ? static_cast<int>(r) : static_cast<int>(std::ceil(v)) + 1;
  };
  auto high = [](float v) {
    const float r = std::round(v);
    return std::fabs(v - r) < 1e-3f ? static_cast<int>(r) : static_cast<int>(std::floor(v)) - 1;
  };
  const int x0 = low(d.dst.x), y0 = low(d.dst.y);
  const int x1 = high(d.dst.x + d.dst.w), y1 = high(d.dst.y + d.dst.h);
  if (x1 <= x0 || y1 <= y0) return {0, 0, 0, 0};
  return IntersectPx({x0, y0, x1 - x0, y1 - y0}, d.clip);
}

Uint8 Channel8(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

SDL_Rect ToPixels(const CanvasFit& fit, const Rect& canvas) {
  const Rect s = CanvasToScreen(fit, canvas);
  const int x0 = static_cast<int>(std::lround(s.x)), y0 = static_cast<int>(std::lround(s.y));
  const int x1 = static_cast<int>(std::lround(s.x + s.w)), y1 = static_cast<int>(std::lround(s.y + s.h));
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

struct SdlUiRenderer::Impl {
  struct PixelTex {
    std::weak_ptr<const PixelImage> source;
    Tex tex;
  };
  struct TextTex {
    Tex tex;
    std::int64_t last_used = 0;
  };
  // An asset picture, kept at the size it is drawn in window pixels (at
  // most its own), decoded again only when it is drawn larger.
  struct AssetTex {
    Tex tex;
    int full_w = 0;
    int full_h = 0;
    bool failed = false;              // logged; not tried again
    bool full = false;                // kept at its own size for good
    SDL_Surface* decoded = nullptr;   // between decoding and the first draw
    std::int64_t last_used_ns = 0;
  };
  struct FontEntry {
    TTF_Font* font = nullptr;
    std::int64_t last_used = 0;
  };
  struct TextStyle {
    float font_size = kFieldFontSize;
    Color color = Color::Rgba(43, 33, 64);
    bool bold = false;
  };

  SDL_Renderer* r;
  bool ttf_tried = false;
  bool ttf_ready = false;
  bool fonts_resolved = false;
  std::string regular_path;
  std::string bold_path;
  std::set<std::string> broken_fonts;  // font files that did not open
  std::map<std::pair<bool, int>, FontEntry> fonts;
  std::unordered_map<std::string, AssetTex> assets;
  std::unordered_map<const PixelImage*, PixelTex> pixels;
  std::unordered_map<std::string, TextTex> texts;
  std::set<std::string> warned;
  Tex white;
  Tex knob;
  std::int64_t frame = 0;
  std::int64_t time_ns = 0;
  int draw_calls = 0;
  int culled = 0;
  bool drew = false;
  CanvasFit fit;
  SDL_Rect clip_px{};
  std::vector<Color> tints;
  std::uint64_t next_texture_id = 1;
  std::string picture_cache;  // folder of pictures kept at drawn size; empty: none
  // This frame's draws and the last frame drawn.
  std::vector<DrawOp> ops, last_ops;
  std::vector<SDL_Vertex> vertices, last_vertices;
  std::vector<int> indices, last_indices;
  std::vector<bool> hidden;
  // Opaque draws, as the walk from the top of the list meets them.
  struct CoverRect {
    SDL_Rect pixels;  // what it surely covers
    DrawOp::Kind kind;
    SDL_FRect dst;
    SDL_Rect clip;
  };
  std::vector<CoverRect> covers;

  // Whether a draw lies under one of the covers: within what one surely
  // covers, or the same kind of draw at the very same rectangle within its
  // clip (the renderer rounds the same rectangle the same way).
  bool Covered(const DrawOp& op) const {
    const SDL_Rect reach = Reach(op);
    for (const CoverRect& c : covers) {
      if (Within(reach, c.pixels)) return true;
      if (op.kind == c.kind && op.kind != DrawOp::Kind::CopyEx && op.kind != DrawOp::Kind::Geometry &&
          SameFRect(op.dst, c.dst) && Within(op.clip, c.clip))
        return true;
    }
    return false;
  }
  void AddCover(const DrawOp& op) {
    constexpr int kMinCoverPixels = 32 * 32;  // smaller ones are not worth the comparisons
    const SDL_Rect surely = Cover(op);
    const SDL_Rect reach = Reach(op);
    if (reach.w * reach.h >= kMinCoverPixels) covers.push_back({surely, op.kind, op.dst, op.clip});
  }
  std::vector<SDL_Texture*> retired;  // destroyed once the frame is drawn
  // Draws of pictures not decoded yet, in list order.
  struct PendingAsset {
    AssetTex* asset = nullptr;
    const std::string* path = nullptr;
    int want_w = 0, want_h = 0;
    std::size_t op = 0;
    int listed_w = 0, listed_h = 0;  // the texture size the draw was listed with
  };
  std::vector<PendingAsset> pending;
  PendingAsset pending_asset;
  Tex pending_tex;
  std::size_t pending_from = SIZE_MAX;
  int drawn_w = -1, drawn_h = -1;  // the output size of the last frame drawn
  bool output_kept = false;        // the output holds the last frame drawn
  SDL_Rect damage{};               // what the last frame redrew (all: the output)

  explicit Impl(SDL_Renderer* renderer) : r(renderer) {
    white = MakeTexture(1, 1, [](int, int) { return std::array<Uint8, 4>{255, 255, 255, 255}; });
    constexpr int kKnob = 64;
    knob = MakeTexture(kKnob, kKnob, [](int x, int y) {
      const float d = std::hypot(x + 0.5f - kKnob / 2.0f, y + 0.5f - kKnob / 2.0f);
      return std::array<Uint8, 4>{255, 255, 255, Channel8(kKnob / 2.0f - d)};
    });
  }

  ~Impl() {
    for (auto& [k, t] : assets) {
      Release(t.tex);
      if (t.decoded) SDL_FreeSurface(t.decoded);
    }
    for (auto& [k, p] : pixels) Release(p.tex);
    for (auto& [k, t] : texts) Release(t.tex);
    for (auto& [k, f] : fonts) TTF_CloseFont(f.font);
    Release(white);
    Release(knob);
    if (ttf_ready) TTF_Quit();
  }

  void WarnOnce(const std::string& text) {
    if (warned.insert(text).second) Log::Warning(text);
  }

  template <typename F>
  Tex MakeTexture(int w, int h, F pixel) {
    std::vector<Uint8> data(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const auto px = pixel(x, y);
        std::copy(px.begin(), px.end(), data.begin() + (static_cast<std::size_t>(y) * w + x) * 4);
      }
    return FromRgba(data.data(), w, h);
  }

  Tex FromRgba(const Uint8* rgba, int w, int h) {
    Tex t;
    t.texture = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!t.texture) {
      WarnOnce(std::string("could not make a texture: ") + SDL_GetError());
      return t;
    }
    SDL_UpdateTexture(t.texture, nullptr, rgba, w * 4);
    SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t.texture, SDL_ScaleModeLinear);
    t.w = w;
    t.h = h;
    t.id = next_texture_id++;
    t.opaque = true;
    for (std::size_t i = 3; i < static_cast<std::size_t>(w) * h * 4; i += 4)
      if (rgba[i] != 255) {
        t.opaque = false;
        break;
      }
    return t;
  }

  // --- sprites -------------------------------------------------------------

  // Decodes an asset picture (once; again only to draw it larger than it
  // is kept). Null when it cannot be read (logged once).
  // An asset picture's entry with its own size, from the PNG's header (the
  // pixels are decoded only once it is drawn uncovered). Null when it
  // cannot be read (logged once).
  AssetTex* Asset(const std::string& path) {
    AssetTex& a = assets[path];
    a.last_used_ns = time_ns;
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

  static std::string FullPath(const std::string& path) {
    return !path.empty() && path.front() == '/' ? path : Application::AssetsDir() + "/" + path;
  }

  // Width and height from a PNG's signature and header chunk.
  static bool PngSize(const std::string& file, int* w, int* h) {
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

  SDL_Surface* Decode(const std::string& path) {
    const std::string full = FullPath(path);
    SDL_RWops* file = SDL_RWFromFile(full.c_str(), "rb");
    if (!file) {
      WarnOnce("image " + full + ": cannot open: " + SDL_GetError());
      return nullptr;
    }
    SDL_Surface* surface = IMG_LoadPNG_RW(file);
    SDL_RWclose(file);
    if (!surface) {
      WarnOnce("image " + full + ": not a readable PNG: " + IMG_GetError());
      return nullptr;
    }
    return surface;
  }

  // The picture's texture for drawing it at want_w x want_h window pixels:
  // made at that size when it is smaller than the picture, so it is drawn
  // pixel for pixel. A picture drawn at more than one size (an animation, a
  // picture used twice) is decoded once more and kept at its own size.
  const Tex* SizedTexture(const std::string& path, AssetTex& a, int want_w, int want_h) {
    if (a.tex.texture) {
      if (a.full || (want_w == a.tex.w && want_h == a.tex.h)) return &a.tex;
      a.decoded = Decode(path);
      if (!a.decoded) return &a.tex;
      // Earlier draws of this frame may still use the old texture.
      retired.push_back(a.tex.texture);
      a.tex = {};
      a.full = true;
    }
    SDL_Surface* decoded = std::exchange(a.decoded, nullptr);
    const bool shrink = !a.full && want_w >= 1 && want_h >= 1 && want_w < a.full_w && want_h < a.full_h;
    std::string cache_key;
    if (shrink && !picture_cache.empty()) {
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
      WarnOnce("image " + path + ": " + SDL_GetError());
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
    t.id = next_texture_id++;
    t.opaque = opaque;
    SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t.texture, SDL_ScaleModeLinear);
    return &t;
  }

  // A picture kept at drawn size is also written to the picture cache, so a
  // later run copies those pixels instead of decoding and scaling the PNG
  // again. An entry names the file with its size and modification time, the
  // size drawn and the renderer (which did the scaling); anything unreadable
  // or not matching is ignored and the PNG decoded as before.
  static constexpr char kCacheMagic[] = "cattranslator picture 1\n";
  static constexpr std::uintmax_t kCacheBytes = 64u << 20;  // past this the folder is emptied

  std::string CacheKey(const std::string& path, int w, int h) const {
    std::error_code ec;
    const std::filesystem::path full = FullPath(path);
    const auto size = std::filesystem::file_size(full, ec);
    if (ec) return {};
    const auto mtime = std::filesystem::last_write_time(full, ec);
    if (ec) return {};
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(r, &info);
    return full.string() + "|" + std::to_string(size) + "|" +
           std::to_string(mtime.time_since_epoch().count()) + "|" + std::to_string(w) + "x" + std::to_string(h) +
           "|" + (info.name ? info.name : "");
  }
  std::string CacheFile(const std::string& key) const {
    char name[32];
    std::snprintf(name, sizeof name, "%016zx.pic", std::hash<std::string>{}(key));
    return picture_cache + "/" + name;
  }

  bool FromCache(const std::string& key, AssetTex& a, int w, int h) {
    std::ifstream in(CacheFile(key), std::ios::binary);
    if (!in) return false;
    const std::string head = std::string(kCacheMagic) + key + "\n";
    std::string got(head.size() + 1, '\0');
    if (!in.read(got.data(), static_cast<std::streamsize>(got.size())) || got.compare(0, head.size(), head) != 0)
      return false;
    const bool opaque = got.back() == '1';
    std::vector<char> bytes(static_cast<std::size_t>(w) * h * 4);
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())) || in.peek() != EOF) return false;
    SDL_Texture* texture = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!texture) return false;
    if (SDL_UpdateTexture(texture, nullptr, bytes.data(), w * 4) != 0) {
      SDL_DestroyTexture(texture);
      return false;
    }
    Tex& t = a.tex;
    t.texture = texture;
    t.w = w;
    t.h = h;
    t.id = next_texture_id++;
    t.opaque = opaque;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    return true;
  }

  // The render target holds the picture at w x h.
  void ToCache(const std::string& key, int w, int h, bool opaque) {
    std::vector<char> bytes(static_cast<std::size_t>(w) * h * 4);
    if (SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, bytes.data(), w * 4) != 0) return;
    std::error_code ec;
    std::filesystem::create_directories(picture_cache, ec);
    std::uintmax_t total = 0;
    for (const auto& entry : std::filesystem::directory_iterator(picture_cache, ec))
      if (entry.is_regular_file(ec)) total += entry.file_size(ec);
    if (total + bytes.size() > kCacheBytes)
      for (const auto& entry : std::filesystem::directory_iterator(picture_cache, ec))
        if (entry.path().extension() == ".pic") std::filesystem::remove(entry.path(), ec);
    const std::string file = CacheFile(key), part = file + ".part";
    {
      std::ofstream out(part, std::ios::binary | std::ios::trunc);
      out << kCacheMagic << key << '\n' << (opaque ? '1' : '0');
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      if (!out) {
        out.close();
        std::filesystem::remove(part, ec);
        return;
      }
    }
    std::filesystem::rename(part, file, ec);
    if (ec) std::filesystem::remove(part, ec);
  }

  const Tex* PixelTexture(const SpriteData& sprite) {
    const std::shared_ptr<const PixelImage>& image = sprite.pixels;
    auto it = pixels.find(image.get());
    // The same address may hold a newer image once the old one is freed.
    if (it != pixels.end() && it->second.source.lock() == image) return it->second.tex.texture ? &it->second.tex : nullptr;
    if (it != pixels.end()) Release(it->second.tex);
    PixelTex& entry = pixels[image.get()];
    entry.source = image;
    const std::size_t need = static_cast<std::size_t>(std::max(0, image->width)) * std::max(0, image->height) * 4;
    if (image->width <= 0 || image->height <= 0 || image->width > kMaxPixelSide || image->height > kMaxPixelSide ||
        image->rgba.size() < need) {
      WarnOnce("image " + sprite.name + ": " + std::to_string(image->rgba.size()) + " bytes do not make a " +
               std::to_string(image->width) + " x " + std::to_string(image->height) + " picture");
      return nullptr;
    }
    entry.tex = FromRgba(image->rgba.data(), image->width, image->height);
    return entry.tex.texture ? &entry.tex : nullptr;
  }

  // --- fonts and text --------------------------------------------------------

  void ResolveFonts() {
    fonts_resolved = true;
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::path(Application::AssetsDir()) / "fonts";
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
      if (entry.is_regular_file(ec) && Lower(entry.path().extension().string()) == ".ttf")
        found.push_back(entry.path().string());
    std::sort(found.begin(), found.end());
    for (const std::string& f : found) {
      const bool bold = Lower(std::filesystem::path(f).filename().string()).find("bold") != std::string::npos;
      std::string& slot = bold ? bold_path : regular_path;
      if (slot.empty()) slot = f;
    }
    if (regular_path.empty()) {
      regular_path = kFallbackFont;
      if (bold_path.empty() && std::filesystem::exists(kFallbackBoldFont, ec)) bold_path = kFallbackBoldFont;
    }
  }

  TTF_Font* Font(bool bold, int px) {
    if (!ttf_tried) {
      ttf_tried = true;
      ttf_ready = TTF_Init() == 0;
      if (!ttf_ready) WarnOnce(std::string("text cannot be drawn: ") + TTF_GetError());
    }
    if (!ttf_ready) return nullptr;
    if (!fonts_resolved) ResolveFonts();
    auto key = std::make_pair(bold, px);
    auto it = fonts.find(key);
    if (it != fonts.end()) {
      it->second.last_used = frame;
      return it->second.font;
    }
    // The bundled font of the style, then the other bundled one, then the
    // system's; a file that does not open (a corrupt one, say) is reported
    // once and passed over from then on, so text never vanishes while any
    // font is left.
    struct Candidate {
      std::string path;
      bool is_bold;
    };
    const Candidate candidates[] = {
        {bold ? bold_path : regular_path, bold && !bold_path.empty()},
        {bold ? regular_path : bold_path, !bold && !bold_path.empty()},
        {bold ? kFallbackBoldFont : kFallbackFont, bold},
        {bold ? kFallbackFont : kFallbackBoldFont, !bold},
    };
    for (const Candidate& c : candidates) {
      if (c.path.empty() || broken_fonts.contains(c.path)) continue;
      TTF_Font* font = TTF_OpenFont(c.path.c_str(), px);
      if (!font) {
        broken_fonts.insert(c.path);
        WarnOnce("font " + c.path + ": " + TTF_GetError() + "; drawing text with another font");
        continue;
      }
      if (bold && !c.is_bold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
      fonts[key] = {font, frame};
      return font;
    }
    WarnOnce("no font could be opened: text is not drawn");
    return nullptr;
  }

  // White text; colour comes from the texture's colour modulation.
  const Tex* TextTexture(const std::string& text, bool bold, int px, int wrap_px, int align) {
    std::string key = std::to_string(px);
    key += bold ? 'b' : 'r';
    key += std::to_string(wrap_px);
    key += static_cast<char>('0' + align);
    key += '|';
    key += text;
    auto it = texts.find(key);
    if (it != texts.end()) {
      it->second.last_used = frame;
      return it->second.tex.texture ? &it->second.tex : nullptr;
    }
    TTF_Font* font = Font(bold, px);
    TextTex& entry = texts[key];
    entry.last_used = frame;
    if (!font) return nullptr;
    TTF_SetFontWrappedAlign(font, align);
    SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), SDL_Color{255, 255, 255, 255},
                                                          static_cast<Uint32>(wrap_px));
    if (!surface) return nullptr;  // nothing visible (blank text) or a bad string; drawn as nothing
    entry.tex.texture = SDL_CreateTextureFromSurface(r, surface);
    entry.tex.w = surface->w;
    entry.tex.h = surface->h;
    entry.tex.id = next_texture_id++;
    SDL_FreeSurface(surface);
    if (!entry.tex.texture) {
      WarnOnce(std::string("text texture: ") + SDL_GetError());
      entry.tex = {};
      return nullptr;
    }
    SDL_SetTextureBlendMode(entry.tex.texture, SDL_BLENDMODE_BLEND);
    return &entry.tex;
  }

  int FontPixels(float font_size) const {
    const long px = std::lround(font_size * fit.scale);
    return static_cast<int>(std::clamp(px, 0L, static_cast<long>(kMaxFontPixels)));
  }

  // Lines and the width of the last line of `text` wrapped at wrap_px, as the
  // caret needs them (approximates the font library's wrapping: at spaces,
  // else inside a word too long for a line).
  std::pair<int, int> LastLine(TTF_Font* font, const std::string& text, int wrap_px) {
    auto width = [&](const std::string& s) {
      int w = 0, h = 0;
      if (s.empty() || TTF_SizeUTF8(font, s.c_str(), &w, &h) != 0) return 0;
      return w;
    };
    int lines = 0;
    std::string line;
    std::size_t start = 0;
    for (;;) {
      const std::size_t nl = text.find('\n', start);
      const std::string paragraph = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
      ++lines;
      line.clear();
      std::size_t i = 0;
      while (i < paragraph.size()) {
        const std::size_t sp = paragraph.find(' ', i);
        const std::string word = paragraph.substr(i, sp == std::string::npos ? std::string::npos : sp - i + 1);
        i = sp == std::string::npos ? paragraph.size() : sp + 1;
        std::string candidate = line + word;
        if (wrap_px <= 0 || width(candidate) <= wrap_px || line.empty()) {
          line = candidate;
        } else {
          ++lines;
          line = word;
        }
        while (wrap_px > 0 && width(line) > wrap_px) {
          int fits = 0, count = 0;
          if (TTF_MeasureUTF8(font, line.c_str(), wrap_px, &fits, &count) != 0 || count <= 0) break;
          std::size_t bytes = 0;
          for (int n = 0; bytes < line.size() && n < count; ++n) {
            ++bytes;
            while (bytes < line.size() && (static_cast<unsigned char>(line[bytes]) & 0xC0) == 0x80) ++bytes;
          }
          if (bytes >= line.size()) break;
          line = line.substr(bytes);
          ++lines;
        }
      }
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
    return {lines, width(line)};
  }

  // --- drawing -------------------------------------------------------------

  // The clip of the draws that follow.
  void SetClip(const SDL_Rect& clip) { clip_px = clip; }

  // Draws `src` of a texture into `local` (the object's own units, 0,0 its
  // top-left corner) with the object's scale and rotation.
  // The output rectangle of `local` (before rotation) and its mirroring.
  SDL_FRect Destination(const Rect& local, const Placement& p, int* flip) const {
    Placement flat = p;
    flat.rotation = 0;
    const Vec2 c0 = flat.ToCanvas({local.x, local.y});
    const Vec2 c1 = flat.ToCanvas({local.x + local.w, local.y + local.h});
    const Vec2 s0 = CanvasToScreen(fit, c0), s1 = CanvasToScreen(fit, c1);
    *flip = SDL_FLIP_NONE;
    if (s1.x < s0.x) *flip |= SDL_FLIP_HORIZONTAL;
    if (s1.y < s0.y) *flip |= SDL_FLIP_VERTICAL;
    return {std::min(s0.x, s1.x), std::min(s0.y, s1.y), std::fabs(s1.x - s0.x), std::fabs(s1.y - s0.y)};
  }

  void Quad(const Tex& tex, const SDL_Rect* src, const Rect& local, const Placement& p, Color color) {
    const Uint8 a = Channel8(color.a);
    if (a == 0 || local.w <= 0 || local.h <= 0) return;
    int flip = SDL_FLIP_NONE;
    DrawOp op;
    op.dst = Destination(local, p, &flip);
    op.clip = clip_px;
    op.r = Channel8(color.r);
    op.g = Channel8(color.g);
    op.b = Channel8(color.b);
    op.a = a;
    if (&tex == &white && p.rotation == 0) {
      // A plain rectangle: a fill is many times cheaper than stretching a
      // texture in the software renderer.
      op.kind = DrawOp::Kind::Fill;
      op.opaque = a == 255;
      ops.push_back(op);
      return;
    }
    op.texture = tex.texture;
    op.texture_id = tex.id;
    op.texture_w = tex.w;
    op.texture_h = tex.h;
    if (src) {
      op.has_src = true;
      op.src = *src;
    }
    if (p.rotation == 0 && flip == SDL_FLIP_NONE) {
      // An opaque picture replaces what lies below: drawn without blending.
      op.kind = DrawOp::Kind::Copy;
      op.opaque = tex.opaque && a == 255;
      ops.push_back(op);
      return;
    }
    const Vec2 pivot = CanvasToScreen(fit, p.origin);
    op.kind = DrawOp::Kind::CopyEx;
    op.center = {pivot.x - op.dst.x, pivot.y - op.dst.y};
    op.angle = p.rotation;
    op.flip = flip;
    ops.push_back(op);
  }

  // A radial cut of `local`: the part swept clockwise from straight up by
  // amount * 360 degrees about its centre.
  void RadialQuad(const Tex& tex, const Rect& local, const Placement& p, Color color, float amount) {
    if (Channel8(color.a) == 0 || local.w <= 0 || local.h <= 0 || amount <= 0) return;
    const float kPi = 3.14159265358979f;
    const float hw = local.w / 2, hh = local.h / 2;
    const Vec2 centre{local.x + hw, local.y + hh};
    const float end = std::min(amount, 1.0f) * 2 * kPi;
    const float corner = std::atan2(hw, hh);
    std::vector<float> angles{0};
    for (float a : {corner, kPi - corner, kPi + corner, 2 * kPi - corner})
      if (a > 0 && a < end) angles.push_back(a);
    angles.push_back(end);
    const SDL_Color vc{Channel8(color.r), Channel8(color.g), Channel8(color.b), Channel8(color.a)};
    auto vertex = [&](Vec2 l) {
      const Vec2 s = CanvasToScreen(fit, p.ToCanvas(l));
      return SDL_Vertex{{s.x, s.y}, vc, {(l.x - local.x) / local.w, (l.y - local.y) / local.h}};
    };
    std::vector<SDL_Vertex> v{vertex(centre)};
    for (float a : angles) {
      const float dx = std::sin(a), dy = -std::cos(a);
      const float t = std::min(std::fabs(dx) > 1e-6f ? hw / std::fabs(dx) : 1e30f,
                               std::fabs(dy) > 1e-6f ? hh / std::fabs(dy) : 1e30f);
      v.push_back(vertex({centre.x + dx * t, centre.y + dy * t}));
    }
    DrawOp op;
    op.kind = DrawOp::Kind::Geometry;
    op.texture = tex.texture;
    op.texture_id = tex.id;
    op.clip = clip_px;
    op.r = vc.r;
    op.g = vc.g;
    op.b = vc.b;
    op.a = vc.a;
    op.first_vertex = static_cast<std::uint32_t>(vertices.size());
    op.vertices = static_cast<std::uint32_t>(v.size());
    op.first_index = static_cast<std::uint32_t>(indices.size());
    vertices.insert(vertices.end(), v.begin(), v.end());
    for (int i = 1; i + 1 < static_cast<int>(v.size()); ++i) indices.insert(indices.end(), {0, i, i + 1});
    op.indices = static_cast<std::uint32_t>(indices.size()) - op.first_index;
    ops.push_back(op);
  }

  void DrawImage(const Image& image, const UiNode& node, Color tint) {
    pending_from = SIZE_MAX;
    DrawImageOps(image, node, tint);
    if (pending_from == SIZE_MAX) return;
    for (std::size_t k = pending_from; k < ops.size(); ++k) {
      PendingAsset entry = pending_asset;
      entry.op = k;
      entry.listed_w = pending_tex.w;
      entry.listed_h = pending_tex.h;
      pending.push_back(entry);
    }
  }

  void DrawImageOps(const Image& image, const UiNode& node, Color tint) {
    const Placement& p = node.placement;
    const Tex* tex = &white;
    bool has_sprite = false;
    AssetTex* asset = nullptr;
    int aspect_w = 0, aspect_h = 0;  // the picture's own proportions
    if (const SpriteData* sprite = image.sprite.get()) {
      if (sprite->pixels) {
        tex = PixelTexture(*sprite);
        if (!tex) return;
        aspect_w = tex->w;
        aspect_h = tex->h;
      } else if (!sprite->path.empty()) {
        asset = Asset(sprite->path);
        if (!asset) return;
        aspect_w = asset->full_w;
        aspect_h = asset->full_h;
      }
      has_sprite = true;
    }
    Rect local{0, 0, p.size.x, p.size.y};
    if (image.preserve_aspect && has_sprite && aspect_w > 0 && aspect_h > 0 && local.w > 0 && local.h > 0) {
      const float aspect = static_cast<float>(aspect_w) / static_cast<float>(aspect_h);
      if (local.w / local.h > aspect) {
        const float w = local.h * aspect;
        local.x += (local.w - w) / 2;
        local.w = w;
      } else {
        const float h = local.w / aspect;
        local.y += (local.h - h) / 2;
        local.h = h;
      }
    }
    if (asset) {
      // Turned or mirrored, a picture is drawn from its own size (asked for
      // as size 0).
      // The size in whole pixels that a straight copy fills.
      int flip = SDL_FLIP_NONE;
      const SDL_FRect dst = Destination(local, p, &flip);
      const bool straight = p.rotation == 0 && flip == SDL_FLIP_NONE;
      const int px_w = straight ? static_cast<int>(std::min(dst.w, 65536.0f)) : 0;
      const int px_h = straight ? static_cast<int>(std::min(dst.h, 65536.0f)) : 0;
      if (!asset->tex.texture) {
        // Not decoded yet: listed with the size it will have, and decoded
        // after the walk unless a draw above covers it.
        const bool own = px_w < 1 || px_h < 1 || px_w >= asset->full_w || px_h >= asset->full_h;
        pending_tex = {nullptr, own ? asset->full_w : px_w, own ? asset->full_h : px_h, 0, false};
        tex = &pending_tex;
        pending_from = ops.size();
        pending_asset = {asset, &image.sprite->path, px_w, px_h};
      } else {
        tex = SizedTexture(image.sprite->path, *asset, px_w, px_h);
        if (!tex) return;
      }
    }
    const Color color = Multiply(image.color, tint);
    Image::Fill fill = image.fill;
    if (fill == Image::Fill::None && node.slider_fill) fill = Image::Fill::Horizontal;
    const float amount = std::isfinite(image.fill_amount) ? std::clamp(image.fill_amount, 0.0f, 1.0f) : 0.0f;
    if (fill == Image::Fill::None || amount >= 1) {
      Quad(*tex, nullptr, local, p, color);
      return;
    }
    if (amount <= 0) return;
    SDL_Rect src{0, 0, tex->w, tex->h};
    // The 1 x 1 white texture cannot be cut; its whole is the same colour.
    const bool cut = has_sprite;
    if (fill == Image::Fill::Horizontal) {
      local.w *= amount;
      if (cut) src.w = std::max(1, static_cast<int>(std::lround(tex->w * amount)));
      Quad(*tex, &src, local, p, color);
    } else if (fill == Image::Fill::Vertical) {
      local.y += local.h * (1 - amount);
      local.h *= amount;
      if (cut) {
        src.h = std::max(1, static_cast<int>(std::lround(tex->h * amount)));
        src.y = tex->h - src.h;
      }
      Quad(*tex, &src, local, p, color);
    } else {
      RadialQuad(*tex, local, p, color, amount);
    }
  }

  static int WrapAlign(Text::Align align) {
    switch (align) {
      case Text::Align::Top:
      case Text::Align::Center:
      case Text::Align::Bottom:
        return TTF_WRAPPED_ALIGN_CENTER;
      case Text::Align::TopRight:
      case Text::Align::Right:
      case Text::Align::BottomRight:
        return TTF_WRAPPED_ALIGN_RIGHT;
      default:
        return TTF_WRAPPED_ALIGN_LEFT;
    }
  }

  void DrawText(const Text& text, const UiNode& node, Color tint) {
    if (text.text.empty()) return;
    const Placement& p = node.placement;
    const int px = FontPixels(text.font_size);
    if (px <= 0) return;
    const int wrap_px = text.wrap ? std::max(1, static_cast<int>(std::lround(p.size.x * fit.scale))) : 0;
    const int align = WrapAlign(text.align);
    const Tex* tex = TextTexture(text.text, text.bold, px, wrap_px, align);
    if (!tex) return;
    const float w = static_cast<float>(tex->w) / fit.scale, h = static_cast<float>(tex->h) / fit.scale;
    const int column = static_cast<int>(text.align) % 3;  // left, centre, right
    const int row = static_cast<int>(text.align) / 3;     // top, middle, bottom
    const float x = column == 0 ? 0 : column == 1 ? (p.size.x - w) / 2 : p.size.x - w;
    const float y = row == 0 ? 0 : row == 1 ? (p.size.y - h) / 2 : p.size.y - h;
    Quad(*tex, nullptr, {x, y, w, h}, p, Multiply(text.color, tint));
  }

  void DrawField(const InputField& field, const Text* style_text, const UiNode& node, Color tint) {
    const Placement& p = node.placement;
    TextStyle style;
    if (style_text) style = {style_text->font_size, style_text->color, style_text->bold};
    const int px = FontPixels(style.font_size);
    if (px <= 0) return;
    const float pad = std::min({kFieldPadding, p.size.x / 4, p.size.y / 4});
    const Rect inner{pad, pad, p.size.x - 2 * pad, p.size.y - 2 * pad};
    if (inner.w <= 0 || inner.h <= 0) return;
    const bool empty = field.text.empty();
    const std::string& content = empty ? field.placeholder : field.text;
    Color color = Multiply(style.color, tint);
    if (empty) color.a *= 0.5f;

    Placement flat = p;
    flat.rotation = 0;
    const Vec2 a = flat.ToCanvas({inner.x, inner.y}), b = flat.ToCanvas({inner.x + inner.w, inner.y + inner.h});
    const Rect inner_canvas{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
    const SDL_Rect saved = clip_px;
    const SDL_Rect clip = ToPixels(fit, Intersect(node.clip, inner_canvas));
    if (clip.w <= 0 || clip.h <= 0) return;
    SetClip(clip);

    TTF_Font* font = Font(style.bold, px);
    const float line_h = font ? static_cast<float>(TTF_FontHeight(font)) / fit.scale : style.font_size;
    const int wrap_px = field.multiline ? std::max(1, static_cast<int>(std::lround(inner.w * fit.scale))) : 0;
    float text_x = inner.x, text_y = field.multiline ? inner.y : inner.y + (inner.h - line_h) / 2;
    float text_w = 0;
    if (!content.empty())
      if (const Tex* tex = TextTexture(content, style.bold, px, wrap_px, TTF_WRAPPED_ALIGN_LEFT)) {
        const float w = static_cast<float>(tex->w) / fit.scale, h = static_cast<float>(tex->h) / fit.scale;
        text_w = w;
        if (!field.multiline && w > inner.w) text_x = inner.x + inner.w - w;  // keep the end in view
        if (field.multiline && field.focused && h > inner.h) text_y = inner.y + inner.h - h;
        Quad(*tex, nullptr, {text_x, text_y, w, h}, p, color);
      }
    const bool caret_on = (time_ns / kCaretHalfPeriodNs) % 2 == 0;
    if (field.focused && field.interactable && caret_on && font) {
      float cx = text_x + (empty ? 0 : text_w), cy = text_y;
      if (field.multiline && !empty) {
        const auto [lines, last_w] = LastLine(font, field.text, wrap_px);
        const float skip = static_cast<float>(TTF_FontLineSkip(font)) / fit.scale;
        cx = text_x + static_cast<float>(last_w) / fit.scale;
        cy = text_y + static_cast<float>(lines - 1) * skip;
      }
      Quad(white, nullptr, {cx, cy, std::max(kCaretWidth, 1 / fit.scale), line_h}, p,
           Multiply(style.color, tint));
    }
    SetClip(saved);
  }

  void DrawNode(const UiNode& node) {
    const GameObject& object = *node.object;
    const Image* image = nullptr;
    const Text* text = nullptr;
    const InputField* field = nullptr;
    const Button* button = nullptr;
    for (const auto& c : object.components()) {
      if (!c->enabled()) continue;
      const Component* comp = c.get();
      if (!image) image = dynamic_cast<const Image*>(comp);
      if (!text) text = dynamic_cast<const Text*>(comp);
      if (!field) field = dynamic_cast<const InputField*>(comp);
      if (!button) button = dynamic_cast<const Button*>(comp);
    }
    if (tints.size() <= static_cast<std::size_t>(node.depth)) tints.resize(static_cast<std::size_t>(node.depth) + 1);
    Color tint = tints[static_cast<std::size_t>(node.depth) - 1];
    if (button) {
      if (!button->interactable)
        tint = Multiply(tint, {kDisabledShade, kDisabledShade, kDisabledShade, kDisabledAlpha});
      else if (button->pressed)
        tint = Multiply(tint, {kPressedShade, kPressedShade, kPressedShade, 1});
    }
    tints[static_cast<std::size_t>(node.depth)] = tint;

    if (image) DrawImage(*image, node, tint);
    if (field)
      DrawField(*field, text, node, tint);
    else if (text)
      DrawText(*text, node, tint);
    if (node.slider_handle && !image)
      Quad(knob, nullptr, {0, 0, node.placement.size.x, node.placement.size.y}, node.placement, tint);
  }

  bool Draw(GameObject& root, int output_w, int output_h, std::int64_t now_ns, bool force) {
    time_ns = now_ns;
    fit = FitCanvas(output_w, output_h);
    ops.clear();
    vertices.clear();
    indices.clear();
    tints.assign(1, Color{});
    pending.clear();
    const SDL_Rect whole{0, 0, output_w, output_h};
    WalkCanvas(root, true, [&](const UiNode& node) {
      // Nothing is drawn outside the output.
      const SDL_Rect clip = IntersectPx(ToPixels(fit, node.clip), whole);
      if (clip.w <= 0 || clip.h <= 0) return WalkStep::SkipChildren;
      SetClip(clip);
      DrawNode(node);
      return WalkStep::Continue;
    });
    DecodeUncovered();
    ++frame;
    if (frame % kSweepEveryFrames == 0) Sweep();
    const bool same = !force && output_w == drawn_w && output_h == drawn_h && SameAsLast();
    drew = !same;
    if (!same) {
      damage = whole;
      if (!force && output_kept && output_w == drawn_w && output_h == drawn_h) Damage(whole, &damage);
      Execute(damage, SameRect(damage, whole));
    }
    for (SDL_Texture* t : retired) SDL_DestroyTexture(t);
    retired.clear();
    if (same) return false;
    drawn_w = output_w;
    drawn_h = output_h;
    ops.swap(last_ops);
    vertices.swap(last_vertices);
    indices.swap(last_indices);
    return true;
  }

  // Decodes the pictures listed before their first decoding, from the top
  // of the list down, except those lying under an opaque draw above them
  // (the main screen under the opaque splash): they stay undrawn and
  // undecoded while covered.
  void DecodeUncovered() {
    if (pending.empty()) return;
    covers.clear();
    std::size_t next = pending.size();
    for (std::size_t k = ops.size(); k-- > 0;) {
      DrawOp& op = ops[k];
      const bool covered = Covered(op);
      if (next > 0 && pending[next - 1].op == k) {
        const PendingAsset& entry = pending[--next];
        if (covered) continue;
        const Tex* tex = SizedTexture(*entry.path, *entry.asset, entry.want_w, entry.want_h);
        if (!tex) continue;
        op.texture = tex->texture;
        op.texture_id = tex->id;
        op.texture_w = tex->w;
        op.texture_h = tex->h;
        if (op.has_src && (tex->w != entry.listed_w || tex->h != entry.listed_h)) {
          // Made at another size than listed (drawn twice at two sizes):
          // the same part of it.
          auto rescale = [](int v, int now, int was) {
            return static_cast<int>(std::lround(static_cast<double>(v) * now / std::max(1, was)));
          };
          op.src = {rescale(op.src.x, tex->w, entry.listed_w), rescale(op.src.y, tex->h, entry.listed_h),
                    std::max(1, rescale(op.src.w, tex->w, entry.listed_w)),
                    std::max(1, rescale(op.src.h, tex->h, entry.listed_h))};
        }
        op.opaque = op.kind == DrawOp::Kind::Copy && tex->opaque && op.a == 255;
      }
      if (!covered && op.opaque) AddCover(op);
    }
  }

  // Whether this frame's draws are those of the last frame drawn.
  bool SameAsLast() const {
    if (ops.size() != last_ops.size() || vertices.size() != last_vertices.size() ||
        indices.size() != last_indices.size())
      return false;
    for (std::size_t i = 0; i < ops.size(); ++i)
      if (!ops[i].Same(last_ops[i])) return false;
    for (std::size_t i = 0; i < vertices.size(); ++i)
      if (!SameVertex(vertices[i], last_vertices[i])) return false;
    return indices == last_indices;
  }

  // Narrows `area` to what changed: the old and new places of the draws that
  // differ, when the lists match draw for draw and every draw that the area
  // cuts gives the same pixels cut. Otherwise it stays whole.
  void Damage(const SDL_Rect& whole, SDL_Rect* area) const {
    if (ops.size() != last_ops.size()) return;
    SDL_Rect changed{0, 0, 0, 0};
    for (std::size_t i = 0; i < ops.size(); ++i) {
      const DrawOp& a = ops[i];
      const DrawOp& b = last_ops[i];
      bool same = a.Same(b);
      if (same && a.kind == DrawOp::Kind::Geometry)
        for (std::uint32_t v = 0; same && v < a.vertices; ++v)
          same = SameVertex(vertices[a.first_vertex + v], last_vertices[b.first_vertex + v]);
      if (same) continue;
      changed = Union(changed, Union(Reach(a), Reach(b)));
    }
    changed = IntersectPx(changed, whole);
    if (changed.w <= 0 || changed.h <= 0) return;
    // Past half the output a whole frame costs about the same.
    if (static_cast<long>(changed.w) * changed.h * 2 > static_cast<long>(whole.w) * whole.h) return;
    for (const DrawOp& op : ops) {
      const SDL_Rect reach = Reach(op);
      if (!Overlap(reach, changed) || Within(reach, changed)) continue;
      if (!CutsExactly(op)) return;
    }
    *area = changed;
  }

  // Draws the list within `area` (the whole output when `whole`).
  void Execute(const SDL_Rect& area, bool whole) {
    // Nothing that an opaque draw above covers is drawn: walking from the
    // top, a draw lying within a cover is skipped. Small covers are not
    // worth the comparisons.
    hidden.assign(ops.size(), false);
    covers.clear();
    for (std::size_t k = ops.size(); k-- > 0;) {
      const DrawOp& op = ops[k];
      hidden[k] = Covered(op);
      if (!hidden[k] && op.opaque) AddCover(op);
    }
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    if (whole) {
      SDL_RenderSetClipRect(r, nullptr);
      SDL_RenderClear(r);
    } else {
      SDL_RenderSetClipRect(r, &area);
      SDL_RenderFillRect(r, &area);
    }
    draw_calls = 0;
    culled = 0;
    SDL_Rect clip{-1, -1, -1, -1};
    for (std::size_t k = 0; k < ops.size(); ++k) {
      const DrawOp& op = ops[k];
      if (hidden[k] || (op.kind != DrawOp::Kind::Fill && !op.texture)) {
        ++culled;
        continue;
      }
      const SDL_Rect cut = whole ? op.clip : IntersectPx(op.clip, area);
      if (!whole && (cut.w <= 0 || cut.h <= 0 || !Overlap(Reach(op), area))) continue;
      if (!SameRect(cut, clip)) {
        clip = cut;
        SDL_RenderSetClipRect(r, &clip);
      }
      ++draw_calls;
      switch (op.kind) {
        case DrawOp::Kind::Fill:
          SDL_SetRenderDrawBlendMode(r, op.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
          SDL_SetRenderDrawColor(r, op.r, op.g, op.b, op.a);
          SDL_RenderFillRectF(r, &op.dst);
          break;
        case DrawOp::Kind::Copy:
        case DrawOp::Kind::CopyEx:
          SDL_SetTextureColorMod(op.texture, op.r, op.g, op.b);
          SDL_SetTextureAlphaMod(op.texture, op.a);
          SDL_SetTextureBlendMode(op.texture, op.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
          if (op.kind == DrawOp::Kind::Copy)
            SDL_RenderCopyF(r, op.texture, op.has_src ? &op.src : nullptr, &op.dst);
          else
            SDL_RenderCopyExF(r, op.texture, op.has_src ? &op.src : nullptr, &op.dst, op.angle, &op.center,
                              static_cast<SDL_RendererFlip>(op.flip));
          break;
        case DrawOp::Kind::Geometry:
          SDL_SetTextureColorMod(op.texture, 255, 255, 255);
          SDL_SetTextureAlphaMod(op.texture, 255);
          SDL_SetTextureBlendMode(op.texture, SDL_BLENDMODE_BLEND);
          SDL_RenderGeometry(r, op.texture, vertices.data() + op.first_vertex, static_cast<int>(op.vertices),
                             indices.data() + op.first_index, static_cast<int>(op.indices));
          break;
      }
    }
    SDL_RenderSetClipRect(r, nullptr);
  }

  void Sweep() {
    for (auto it = texts.begin(); it != texts.end();) {
      if (frame - it->second.last_used > kKeepTextFrames) {
        Release(it->second.tex);
        it = texts.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = pixels.begin(); it != pixels.end();) {
      if (it->second.source.expired()) {
        Release(it->second.tex);
        it = pixels.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = assets.begin(); it != assets.end();) {
      AssetTex& a = it->second;
      if (!a.failed && time_ns - a.last_used_ns > kKeepImageNs) {
        Release(a.tex);
        if (a.decoded) SDL_FreeSurface(a.decoded);
        it = assets.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = fonts.begin(); it != fonts.end();) {
      if (frame - it->second.last_used > kKeepFontFrames) {
        TTF_CloseFont(it->second.font);
        it = fonts.erase(it);
      } else {
        ++it;
      }
    }
  }
};

SdlUiRenderer::SdlUiRenderer(SDL_Renderer* renderer) : impl_(std::make_unique<Impl>(renderer)) {}

SdlUiRenderer::~SdlUiRenderer() = default;

void SdlUiRenderer::SetOutputKept(bool kept) { impl_->output_kept = kept; }

void SdlUiRenderer::SetPictureCache(std::string folder) { impl_->picture_cache = std::move(folder); }

bool SdlUiRenderer::Draw(GameObject& root, int output_w, int output_h, std::int64_t time_ns, bool force) {
  return impl_->Draw(root, output_w, output_h, time_ns, force);
}

SdlUiRenderer::Stats SdlUiRenderer::stats() const {
  Stats s;
  s.draw_calls = impl_->draw_calls;
  s.culled = impl_->culled;
  s.drew = impl_->drew;
  s.redrawn_pixels = impl_->drew ? impl_->damage.w * impl_->damage.h : 0;
  s.cached_textures = static_cast<int>(impl_->assets.size() + impl_->pixels.size() + impl_->texts.size());
  return s;
}

}  // namespace engine
