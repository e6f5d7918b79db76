#include "engine/ui/sdl/renderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/platform/application.h"
#include "engine/base/log.h"
#include "engine/ui/layout_math.h"
#include "engine/ui/widgets.h"

namespace engine {
namespace {

constexpr std::int64_t kSweepEveryFrames = 60;
constexpr std::int64_t kKeepTextFrames = 180;
constexpr std::int64_t kKeepFontFrames = 600;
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
};

void Release(Tex& t) {
  if (t.texture) SDL_DestroyTexture(t.texture);
  t = {};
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
  std::map<std::pair<bool, int>, FontEntry> fonts;
  std::unordered_map<std::string, Tex> assets;  // a null texture: failed, logged
  std::unordered_map<const PixelImage*, PixelTex> pixels;
  std::unordered_map<std::string, TextTex> texts;
  std::set<std::string> warned;
  Tex white;
  Tex knob;
  std::int64_t frame = 0;
  std::int64_t time_ns = 0;
  int draw_calls = 0;
  CanvasFit fit;
  SDL_Rect clip_px{};
  std::vector<Color> tints;

  explicit Impl(SDL_Renderer* renderer) : r(renderer) {
    white = MakeTexture(1, 1, [](int, int) { return std::array<Uint8, 4>{255, 255, 255, 255}; });
    constexpr int kKnob = 64;
    knob = MakeTexture(kKnob, kKnob, [](int x, int y) {
      const float d = std::hypot(x + 0.5f - kKnob / 2.0f, y + 0.5f - kKnob / 2.0f);
      return std::array<Uint8, 4>{255, 255, 255, Channel8(kKnob / 2.0f - d)};
    });
  }

  ~Impl() {
    for (auto& [k, t] : assets) Release(t);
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
    return t;
  }

  // --- sprites -------------------------------------------------------------

  const Tex* AssetTexture(const std::string& path) {
    auto it = assets.find(path);
    if (it != assets.end()) return it->second.texture ? &it->second : nullptr;
    Tex& t = assets[path];
    const std::string full = !path.empty() && path.front() == '/' ? path : Application::AssetsDir() + "/" + path;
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
    t.texture = SDL_CreateTextureFromSurface(r, surface);
    t.w = surface->w;
    t.h = surface->h;
    SDL_FreeSurface(surface);
    if (!t.texture) {
      WarnOnce("image " + full + ": " + SDL_GetError());
      t = {};
      return nullptr;
    }
    SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t.texture, SDL_ScaleModeLinear);
    return &t;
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
    const bool own_bold = bold && !bold_path.empty();
    auto key = std::make_pair(bold, px);
    auto it = fonts.find(key);
    if (it != fonts.end()) {
      it->second.last_used = frame;
      return it->second.font;
    }
    const std::string& path = own_bold ? bold_path : regular_path;
    TTF_Font* font = TTF_OpenFont(path.c_str(), px);
    if (!font) {
      WarnOnce("font " + path + ": " + TTF_GetError());
      return nullptr;
    }
    if (bold && !own_bold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    fonts[key] = {font, frame};
    return font;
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

  void SetClip(const SDL_Rect& clip) {
    if (clip.x == clip_px.x && clip.y == clip_px.y && clip.w == clip_px.w && clip.h == clip_px.h) return;
    clip_px = clip;
    SDL_RenderSetClipRect(r, &clip_px);
  }

  // Draws `src` of a texture into `local` (the object's own units, 0,0 its
  // top-left corner) with the object's scale and rotation.
  void Quad(const Tex& tex, const SDL_Rect* src, const Rect& local, const Placement& p, Color color) {
    const Uint8 a = Channel8(color.a);
    if (a == 0 || local.w <= 0 || local.h <= 0) return;
    Placement flat = p;
    flat.rotation = 0;
    const Vec2 c0 = flat.ToCanvas({local.x, local.y});
    const Vec2 c1 = flat.ToCanvas({local.x + local.w, local.y + local.h});
    const Vec2 s0 = CanvasToScreen(fit, c0), s1 = CanvasToScreen(fit, c1);
    int flip = SDL_FLIP_NONE;
    if (s1.x < s0.x) flip |= SDL_FLIP_HORIZONTAL;
    if (s1.y < s0.y) flip |= SDL_FLIP_VERTICAL;
    const SDL_FRect dst{std::min(s0.x, s1.x), std::min(s0.y, s1.y), std::fabs(s1.x - s0.x), std::fabs(s1.y - s0.y)};
    ++draw_calls;
    if (&tex == &white && p.rotation == 0) {
      // A plain rectangle: a fill is many times cheaper than stretching a
      // texture in the software renderer.
      SDL_SetRenderDrawBlendMode(r, a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
      SDL_SetRenderDrawColor(r, Channel8(color.r), Channel8(color.g), Channel8(color.b), a);
      SDL_RenderFillRectF(r, &dst);
      return;
    }
    SDL_SetTextureColorMod(tex.texture, Channel8(color.r), Channel8(color.g), Channel8(color.b));
    SDL_SetTextureAlphaMod(tex.texture, a);
    if (p.rotation == 0 && flip == SDL_FLIP_NONE) {
      SDL_RenderCopyF(r, tex.texture, src, &dst);
      return;
    }
    const Vec2 pivot = CanvasToScreen(fit, p.origin);
    const SDL_FPoint center{pivot.x - dst.x, pivot.y - dst.y};
    SDL_RenderCopyExF(r, tex.texture, src, &dst, p.rotation, &center, static_cast<SDL_RendererFlip>(flip));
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
    std::vector<int> indices;
    for (int i = 1; i + 1 < static_cast<int>(v.size()); ++i) indices.insert(indices.end(), {0, i, i + 1});
    SDL_SetTextureColorMod(tex.texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(tex.texture, 255);
    ++draw_calls;
    SDL_RenderGeometry(r, tex.texture, v.data(), static_cast<int>(v.size()), indices.data(),
                       static_cast<int>(indices.size()));
  }

  void DrawImage(const Image& image, const UiNode& node, Color tint) {
    const Placement& p = node.placement;
    const Tex* tex = &white;
    bool has_sprite = false;
    if (const SpriteData* sprite = image.sprite.get()) {
      if (sprite->pixels)
        tex = PixelTexture(*sprite);
      else if (!sprite->path.empty())
        tex = AssetTexture(sprite->path);
      if (!tex) return;
      has_sprite = true;
    }
    Rect local{0, 0, p.size.x, p.size.y};
    if (image.preserve_aspect && has_sprite && tex->w > 0 && tex->h > 0 && local.w > 0 && local.h > 0) {
      const float aspect = static_cast<float>(tex->w) / static_cast<float>(tex->h);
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

  void Draw(GameObject& root, int output_w, int output_h, std::int64_t now_ns) {
    time_ns = now_ns;
    draw_calls = 0;
    fit = FitCanvas(output_w, output_h);
    SDL_RenderSetClipRect(r, nullptr);
    clip_px = {};
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    tints.assign(1, Color{});
    WalkCanvas(root, true, [&](const UiNode& node) {
      const SDL_Rect clip = ToPixels(fit, node.clip);
      if (clip.w <= 0 || clip.h <= 0) return WalkStep::SkipChildren;
      SetClip(clip);
      DrawNode(node);
      return WalkStep::Continue;
    });
    SDL_RenderSetClipRect(r, nullptr);
    ++frame;
    if (frame % kSweepEveryFrames == 0) Sweep();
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

void SdlUiRenderer::Draw(GameObject& root, int output_w, int output_h, std::int64_t time_ns) {
  impl_->Draw(root, output_w, output_h, time_ns);
}

SdlUiRenderer::Stats SdlUiRenderer::stats() const {
  Stats s;
  s.draw_calls = impl_->draw_calls;
  s.cached_textures = static_cast<int>(impl_->assets.size() + impl_->pixels.size() + impl_->texts.size());
  return s;
}

}  // namespace engine
