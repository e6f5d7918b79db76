#include "engine/ui/sdl/scene_painter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <typeinfo>

#include "engine/core/component.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace engine::sdl_draw {
namespace {

constexpr int kMaxFontPixels = 512;
constexpr float kFieldPadding = 16;     // canvas units
constexpr float kFieldFontSize = 40;    // without a Text to take the style from
constexpr float kCaretWidth = 3;        // canvas units
constexpr float kPressedShade = 0.7f;   // colour factor of a held button
constexpr float kDisabledShade = 0.78f;
constexpr float kDisabledAlpha = 0.5f;

struct TextStyle {
  float font_size = kFieldFontSize;
  Color color = Color::Rgba(43, 33, 64);
  bool bold = false;
};

Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

SDL_Rect ToPixels(const CanvasFit& fit, const Rect& canvas) {
  const Rect s = CanvasToScreen(fit, canvas);
  const int x0 = static_cast<int>(std::lround(s.x)), y0 = static_cast<int>(std::lround(s.y));
  const int x1 = static_cast<int>(std::lround(s.x + s.w)), y1 = static_cast<int>(std::lround(s.y + s.h));
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// Whether an unturned rectangle of output pixels lies outside `clip`, with
// a pixel to spare as a draw's reach rounds outwards.
bool OutsidePx(float x, float y, float w, float h, const SDL_Rect& clip) {
  const int x0 = static_cast<int>(std::floor(x)) - 1, y0 = static_cast<int>(std::floor(y)) - 1;
  const int x1 = static_cast<int>(std::ceil(x + w)) + 1, y1 = static_cast<int>(std::ceil(y + h)) + 1;
  return x1 <= clip.x || y1 <= clip.y || x0 >= clip.x + clip.w || y0 >= clip.y + clip.h;
}

// Whether a node's own rectangle lies outside `clip` (a long list's rows
// scrolled out of view). A turned one is never taken to.
bool OutsideClip(const CanvasFit& fit, const UiNode& node, const SDL_Rect& clip) {
  if (node.placement.rotation != 0) return false;
  const Rect s = CanvasToScreen(fit, node.placement.Bounds());
  return OutsidePx(s.x, s.y, s.w, s.h, clip);
}

// Whether a draw can touch a pixel of its clip (one that cannot is left
// out of the list: it would draw nothing).
bool Reaches(const DrawOp& op) {
  const SDL_Rect reach = Reach(op);
  return reach.w > 0 && reach.h > 0;
}

}  // namespace

ScenePainter::ScenePainter(RenderContext& context, PictureCache& pictures, TextCache& text, DrawList& list)
    : context_(context), pictures_(pictures), text_(text), list_(list) {
  white_ = context_.MakeTexture(1, 1, [](int, int) { return std::array<Uint8, 4>{255, 255, 255, 255}; });
  constexpr int kKnob = 64;
  knob_ = context_.MakeTexture(kKnob, kKnob, [](int x, int y) {
    const float d = std::hypot(x + 0.5f - kKnob / 2.0f, y + 0.5f - kKnob / 2.0f);
    return std::array<Uint8, 4>{255, 255, 255, Channel8(kKnob / 2.0f - d)};
  });
}

ScenePainter::~ScenePainter() {
  Release(white_);
  Release(knob_);
}

void ScenePainter::List(SceneObject& root, int output_w, int output_h, std::int64_t time_ns) {
  time_ns_ = time_ns;
  timed_ = false;
  fit_ = FitCanvas(output_w, output_h);
  list_.Clear();
  tints_.assign(1, Color{});
  text_tints_.assign(1, Color{});
  pending_.clear();
  version_ = root.world().structure_version();
  const SDL_Rect whole{0, 0, output_w, output_h};
  std::size_t visited = 0;
  WalkCanvas(root, true, [&](const UiNode& node) {
    // Nothing is drawn outside the output.
    const SDL_Rect clip = IntersectPx(ToPixels(fit_, node.clip), whole);
    if (clip.w <= 0 || clip.h <= 0) return WalkStep::SkipChildren;
    clip_px_ = clip;
    if (visited == nodes_.size()) nodes_.emplace_back();
    DrawNode(node, OutsideClip(fit_, node, clip), nodes_[visited++]);
    return WalkStep::Continue;
  });
  nodes_.resize(visited);
}

// The node's parts, from what the slot holds when its components are the
// very ones (same objects of the same types) it was filled from.
void ScenePainter::FindParts(const SceneObject& object, std::uint64_t version, NodeParts& slot) {
  if (slot.object == &object && slot.version == version) return;
  slot.version = version;
  const auto& components = object.components();
  bool same = slot.object == &object && slot.parts.size() == components.size();
  for (std::size_t i = 0; same && i < components.size(); ++i) {
    const Component* c = components[i].get();
    same = c == slot.parts[i].component && typeid(*c) == *slot.parts[i].type;
  }
  if (same) return;
  slot.object = &object;
  slot.parts.clear();
  for (const auto& c : components) {
    const Component* comp = c.get();
    slot.parts.push_back({comp, &typeid(*comp), dynamic_cast<const Image*>(comp), dynamic_cast<const Text*>(comp),
                          dynamic_cast<const InputField*>(comp), dynamic_cast<const Button*>(comp)});
  }
}

// The output rectangle of `local` (the object's own units, 0,0 its top-left
// corner; before rotation) and its mirroring.
SDL_FRect ScenePainter::Destination(const Rect& local, const Placement& p, int* flip) const {
  Placement flat = p;
  flat.rotation = 0;
  const Vec2 c0 = flat.ToCanvas({local.x, local.y});
  const Vec2 c1 = flat.ToCanvas({local.x + local.w, local.y + local.h});
  const Vec2 s0 = CanvasToScreen(fit_, c0), s1 = CanvasToScreen(fit_, c1);
  *flip = SDL_FLIP_NONE;
  if (s1.x < s0.x) *flip |= SDL_FLIP_HORIZONTAL;
  if (s1.y < s0.y) *flip |= SDL_FLIP_VERTICAL;
  return {std::min(s0.x, s1.x), std::min(s0.y, s1.y), std::fabs(s1.x - s0.x), std::fabs(s1.y - s0.y)};
}

// Lists `src` of a texture drawn into `local` with the object's scale and
// rotation.
void ScenePainter::Quad(const Tex& tex, const SDL_Rect* src, const Rect& local, const Placement& p, Color color) {
  const Uint8 a = Channel8(color.a);
  if (a == 0 || local.w <= 0 || local.h <= 0) return;
  int flip = SDL_FLIP_NONE;
  DrawOp op;
  op.dst = Destination(local, p, &flip);
  op.clip = clip_px_;
  op.r = Channel8(color.r);
  op.g = Channel8(color.g);
  op.b = Channel8(color.b);
  op.a = a;
  if (&tex == &white_ && p.rotation == 0) {
    // A plain rectangle: a fill is many times cheaper than stretching a
    // texture in the software renderer.
    op.kind = DrawOp::Kind::Fill;
    op.opaque = a == 255;
    if (Reaches(op)) list_.Add(op);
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
    if (Reaches(op))
      list_.Add(op);
    else if (&tex == &pending_tex_)
      unlisted_ = true;
    return;
  }
  const Vec2 pivot = CanvasToScreen(fit_, p.origin);
  op.kind = DrawOp::Kind::CopyEx;
  op.center = {pivot.x - op.dst.x, pivot.y - op.dst.y};
  op.angle = p.rotation;
  op.flip = flip;
  list_.Add(op);
}

// A radial cut of `local`: the part swept clockwise from straight up by
// amount * 360 degrees about its centre.
void ScenePainter::RadialQuad(const Tex& tex, const Rect& local, const Placement& p, Color color, float amount) {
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
    const Vec2 s = CanvasToScreen(fit_, p.ToCanvas(l));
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
  op.clip = clip_px_;
  op.r = vc.r;
  op.g = vc.g;
  op.b = vc.b;
  op.a = vc.a;
  list_.AddFan(op, v);
}

void ScenePainter::DrawImage(const Image& image, const UiNode& node, Color tint) {
  pending_from_ = SIZE_MAX;
  unlisted_ = false;
  DrawImageOps(image, node, tint);
  if (pending_from_ == SIZE_MAX) return;
  if (unlisted_) {
    // Outside its clip, yet decoded as a listed draw would be: which
    // pictures are decoded, and at which size they are kept, stay those of
    // drawing every draw.
    PendingAsset entry = pending_asset_;
    entry.op = list_.size();
    entry.unlisted = true;
    pending_.push_back(entry);
  }
  for (std::size_t k = pending_from_; k < list_.size(); ++k) {
    PendingAsset entry = pending_asset_;
    entry.op = k;
    entry.listed_w = pending_tex_.w;
    entry.listed_h = pending_tex_.h;
    pending_.push_back(entry);
  }
}

void ScenePainter::DrawImageOps(const Image& image, const UiNode& node, Color tint) {
  const Placement& p = node.placement;
  const Tex* tex = &white_;
  bool has_sprite = false;
  AssetTex* asset = nullptr;
  int aspect_w = 0, aspect_h = 0;  // the picture's own proportions
  if (const SpriteData* sprite = image.sprite().get()) {
    if (sprite->pixels || sprite->encoded) {
      tex = pictures_.PixelTexture(*sprite);
      if (!tex) return;
      aspect_w = tex->w;
      aspect_h = tex->h;
    } else if (!sprite->path.empty()) {
      asset = pictures_.Asset(sprite->path);
      if (!asset) return;
      aspect_w = asset->full_w;
      aspect_h = asset->full_h;
    }
    has_sprite = true;
  }
  Rect local{0, 0, p.size.x, p.size.y};
  if (image.preserve_aspect() && has_sprite && aspect_w > 0 && aspect_h > 0 && local.w > 0 && local.h > 0) {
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
      pending_tex_ = {nullptr, own ? asset->full_w : px_w, own ? asset->full_h : px_h, 0, false};
      tex = &pending_tex_;
      pending_from_ = list_.size();
      pending_asset_ = {asset, &image.sprite()->path, px_w, px_h};
    } else {
      tex = pictures_.SizedTexture(image.sprite()->path, *asset, px_w, px_h);
      if (!tex) return;
    }
  }
  const Color color = Multiply(image.color(), tint);
  Image::Fill fill = image.fill();
  if (fill == Image::Fill::None && node.slider_fill) fill = Image::Fill::Horizontal;
  const float amount = std::isfinite(image.fill_amount()) ? std::clamp(image.fill_amount(), 0.0f, 1.0f) : 0.0f;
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

int ScenePainter::FontPixels(float font_size) const {
  const long px = std::lround(font_size * fit_.scale);
  return static_cast<int>(std::clamp(px, 0L, static_cast<long>(kMaxFontPixels)));
}

ScenePainter::TextKey ScenePainter::KeyOf(const Text& text, const UiNode& node) const {
  const int px = FontPixels(text.font_size());
  const int wrap_px = text.wrap() ? std::max(1, static_cast<int>(std::lround(node.placement.size.x * fit_.scale))) : 0;
  return {px, wrap_px, text.bold(), text.align()};
}

Rect ScenePainter::TextRect(const Text& text, const UiNode& node, int tex_w, int tex_h) const {
  const Placement& p = node.placement;
  const float w = static_cast<float>(tex_w) / fit_.scale, h = static_cast<float>(tex_h) / fit_.scale;
  const int column = static_cast<int>(text.align()) % 3;  // left, centre, right
  const int row = static_cast<int>(text.align()) / 3;     // top, middle, bottom
  const float x = column == 0 ? 0 : column == 1 ? (p.size.x - w) / 2 : p.size.x - w;
  const float y = row == 0 ? 0 : row == 1 ? (p.size.y - h) / 2 : p.size.y - h;
  return {x, y, w, h};
}

bool ScenePainter::TextOutside(const Text& text, const UiNode& node, const TextSize& size) const {
  if (text.text().empty()) return true;
  if (!size.known || !(size.key == KeyOf(text, node)) || size.text != text.text()) return false;
  if (!size.drawn) return true;
  int flip = SDL_FLIP_NONE;
  const SDL_FRect d = Destination(TextRect(text, node, size.w, size.h), node.placement, &flip);
  return OutsidePx(d.x, d.y, d.w, d.h, clip_px_);
}

void ScenePainter::DrawText(const Text& text, const UiNode& node, Color tint, TextSize& size) {
  if (text.text().empty()) return;
  const TextKey key = KeyOf(text, node);
  if (key.px <= 0) return;
  const Tex* tex = text_.TextTexture(text.text(), key.bold, key.px, key.wrap_px, key.align);
  // Its size, so that it need not be asked for while out of view.
  size.known = true;
  size.key = key;
  if (size.text != text.text()) size.text = text.text();
  size.drawn = tex != nullptr;
  size.w = tex ? tex->w : 0;
  size.h = tex ? tex->h : 0;
  if (!tex) return;
  Quad(*tex, nullptr, TextRect(text, node, tex->w, tex->h), node.placement, Multiply(text.color(), tint));
}

void ScenePainter::DrawField(const InputField& field, const Text* style_text, const UiNode& node, Color tint) {
  const Placement& p = node.placement;
  TextStyle style;
  if (style_text) style = {style_text->font_size(), style_text->color(), style_text->bold()};
  const int px = FontPixels(style.font_size);
  if (px <= 0) return;
  const float pad = std::min({kFieldPadding, p.size.x / 4, p.size.y / 4});
  const Rect inner{pad, pad, p.size.x - 2 * pad, p.size.y - 2 * pad};
  if (inner.w <= 0 || inner.h <= 0) return;
  const bool empty = field.text().empty();
  const std::string& content = empty ? field.placeholder() : field.text();
  Color color = Multiply(style.color, tint);
  if (empty) color.a *= 0.5f;

  Placement flat = p;
  flat.rotation = 0;
  const Vec2 a = flat.ToCanvas({inner.x, inner.y}), b = flat.ToCanvas({inner.x + inner.w, inner.y + inner.h});
  const Rect inner_canvas{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
  const SDL_Rect saved = clip_px_;
  const SDL_Rect clip = ToPixels(fit_, Intersect(node.clip, inner_canvas));
  if (clip.w <= 0 || clip.h <= 0) return;
  clip_px_ = clip;

  TTF_Font* font = text_.Font(style.bold, px);
  const float line_h = font ? static_cast<float>(TextCache::LineHeight(font)) / fit_.scale : style.font_size;
  const int wrap_px = field.multiline() ? std::max(1, static_cast<int>(std::lround(inner.w * fit_.scale))) : 0;
  float text_x = inner.x, text_y = field.multiline() ? inner.y : inner.y + (inner.h - line_h) / 2;
  float text_w = 0;
  if (!content.empty())
    if (const Tex* tex = text_.TextTexture(content, style.bold, px, wrap_px, Text::Align::TopLeft)) {
      const float w = static_cast<float>(tex->w) / fit_.scale, h = static_cast<float>(tex->h) / fit_.scale;
      text_w = w;
      if (!field.multiline() && w > inner.w) text_x = inner.x + inner.w - w;  // keep the end in view
      if (field.multiline() && field.focused() && h > inner.h) text_y = inner.y + inner.h - h;
      Quad(*tex, nullptr, {text_x, text_y, w, h}, p, color);
    }
  const bool caret_on = (time_ns_ / kCaretHalfPeriodNs) % 2 == 0;
  if (field.focused() && field.interactable() && font) timed_ = true;
  if (field.focused() && field.interactable() && caret_on && font) {
    float cx = text_x + (empty ? 0 : text_w), cy = text_y;
    if (field.multiline() && !empty) {
      const auto [lines, last_w] = TextCache::LastLine(font, field.text(), wrap_px);
      const float skip = static_cast<float>(TextCache::LineSkip(font)) / fit_.scale;
      cx = text_x + static_cast<float>(last_w) / fit_.scale;
      cy = text_y + static_cast<float>(lines - 1) * skip;
    }
    Quad(white_, nullptr, {cx, cy, std::max(kCaretWidth, 1 / fit_.scale), line_h}, p, Multiply(style.color, tint));
  }
  clip_px_ = saved;
}

void ScenePainter::DrawNode(const UiNode& node, bool outside, NodeParts& slot) {
  FindParts(*node.object, version_, slot);
  const Image* image = nullptr;
  const Text* text = nullptr;
  const InputField* field = nullptr;
  const Button* button = nullptr;
  for (const NodeParts::Part& part : slot.parts) {
    if (!part.component->enabled()) continue;
    if (!image) image = part.image;
    if (!text) text = part.text;
    if (!field) field = part.field;
    if (!button) button = part.button;
  }
  const auto depth = static_cast<std::size_t>(node.depth);
  if (tints_.size() <= depth) tints_.resize(depth + 1);
  if (text_tints_.size() <= depth) text_tints_.resize(depth + 1);
  Color tint = tints_[depth - 1];
  // A disabled button fades, but its label only darkens: a faded label on
  // the faded button could hardly be read.
  Color text_tint = text_tints_[depth - 1];
  if (button) {
    if (!button->interactable()) {
      tint = Multiply(tint, {kDisabledShade, kDisabledShade, kDisabledShade, kDisabledAlpha});
      text_tint = Multiply(text_tint, {kDisabledShade, kDisabledShade, kDisabledShade, 1});
    } else if (button->pressed()) {
      tint = Multiply(tint, {kPressedShade, kPressedShade, kPressedShade, 1});
      text_tint = Multiply(text_tint, {kPressedShade, kPressedShade, kPressedShade, 1});
    }
  }
  tints_[depth] = tint;
  text_tints_[depth] = text_tint;

  if (outside) {
    // Nothing of it can show but a label's text, which may run past the
    // rectangle. An asset picture is still asked for, as decoding and the
    // size it is kept at follow every draw of it.
    if (image && image->sprite() && !image->sprite()->pixels && !image->sprite()->encoded &&
        !image->sprite()->path.empty())
      DrawImage(*image, node, tint);
    if (text && !field && !TextOutside(*text, node, slot.label)) DrawText(*text, node, text_tint, slot.label);
    return;
  }
  if (image) DrawImage(*image, node, tint);
  if (field)
    DrawField(*field, text, node, tint);
  else if (text)
    DrawText(*text, node, text_tint, slot.label);
  if (node.slider_handle && !image)
    Quad(knob_, nullptr, {0, 0, node.placement.size.x, node.placement.size.y}, node.placement, tint);
}

}  // namespace engine::sdl_draw
