#include "engine/ui/sdl/renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "engine/ui/sdl/draw_list.h"
#include "engine/ui/sdl/picture_cache.h"
#include "engine/ui/sdl/render_context.h"
#include "engine/ui/sdl/scene_painter.h"
#include "engine/ui/sdl/text_cache.h"

namespace engine {
namespace {
constexpr std::int64_t kSweepEveryFrames = 60;
}  // namespace

using namespace sdl_draw;

// A frame: the painter lists it, the pictures it left undecoded and
// uncovered are decoded, and the list is drawn (in whole or in part) unless
// it is the last frame drawn.
struct SdlUiRenderer::Impl {
  RenderContext context;
  PictureCache pictures{context};
  TextCache text{context};
  DrawList list;
  ScenePainter painter{context, pictures, text, list};
  CoverSet covers;
  std::int64_t frame = 0;
  bool drew = false;
  int drawn_w = -1, drawn_h = -1;  // the output size of the last frame drawn
  bool output_kept = false;        // the output holds the last frame drawn
  SDL_Rect damage{};               // what the last frame redrew (all: the output)
  bool listed = false;             // the last Draw walked the scene
  // The model version the last frame was listed at, when that frame
  // depended on nothing else.
  std::optional<std::uint64_t> listed_at;
  std::int64_t next_blink_ns = -1;  // when the caret listed last turns next
  // The check of frames that stand (SetStaleHandler): the model listed
  // from scratch, by a painter and a list that keep nothing of the frame on
  // screen (the pictures and texts are shared: they are looked up by what
  // they show).
  std::function<void(const std::string&)> on_stale;
  std::unique_ptr<DrawList> check_list;

  explicit Impl(SDL_Renderer* renderer) : context(renderer) {}

  bool Draw(SceneObject& root, int output_w, int output_h, std::int64_t now_ns, bool force,
            std::optional<std::uint64_t> version) {
    if (!force && version && listed_at == version && output_w == drawn_w && output_h == drawn_h) {
      drew = listed = false;
      if (on_stale) CheckStanding(root, output_w, output_h, now_ns);
      return false;
    }
    listed = true;
    pictures.SetTime(now_ns);
    painter.List(root, output_w, output_h, now_ns);
    // A caret blinks on its own; a picture decoded now is listed otherwise
    // next time (from the cache), and so is one replaced while listing (a
    // picture kept at its drawn size, now drawn at a second size: the draws
    // listed before hold the old texture). Those left undecoded under a
    // cover stay so while nothing moves.
    const bool decoded = DecodeUncovered() || context.HasRetired();
    listed_at = painter.timed() || decoded ? std::nullopt : version;
    next_blink_ns = painter.next_blink_ns();
    ++frame;
    text.SetFrame(frame);
    if (frame % kSweepEveryFrames == 0) {
      text.Sweep();
      pictures.Sweep();
    }
    const SDL_Rect whole{0, 0, output_w, output_h};
    const bool same = !force && output_w == drawn_w && output_h == drawn_h && list.SameAsLast();
    drew = !same;
    if (!same) {
      damage = whole;
      if (!force && output_kept && output_w == drawn_w && output_h == drawn_h) list.Damage(whole, &damage);
      list.Execute(context.renderer(), damage, SameRect(damage, whole));
    }
    context.DestroyRetired();
    if (same) return false;
    drawn_w = output_w;
    drawn_h = output_h;
    list.Keep();
    return true;
  }

  // A frame that stands by its version: the model, listed afresh, must
  // draw what is on screen.
  void CheckStanding(SceneObject& root, int output_w, int output_h, std::int64_t now_ns) {
    // A painter of its own each time: nothing of an earlier walk is kept.
    if (!check_list) check_list = std::make_unique<DrawList>();
    ScenePainter painter(context, pictures, text, *check_list);
    painter.List(root, output_w, output_h, now_ns);
    if (std::string difference = list.DifferenceFromLast(*check_list); !difference.empty()) on_stale(difference);
  }

  // Decodes the pictures listed before their first decoding, from the top
  // of the list down, except those lying under an opaque draw above them
  // (the main screen under the opaque splash): they stay undrawn and
  // undecoded while covered.
  // Returns whether it decoded (or tried to) any.
  bool DecodeUncovered() {
    const std::vector<PendingAsset>& pending = painter.pending();
    if (pending.empty()) return false;
    bool decoded = false;
    covers.Clear();
    std::size_t next = pending.size();
    for (std::size_t k = list.size();; --k) {
      // Those left out of the list below draw k: they touch no pixel, so any
      // cover above covers them.
      while (next > 0 && pending[next - 1].unlisted && pending[next - 1].op == k) {
        const PendingAsset& entry = pending[--next];
        if (covers.empty()) {
          pictures.SizedTexture(*entry.path, *entry.asset, entry.want_w, entry.want_h);
          decoded = true;
        }
      }
      if (k == 0) break;
      DrawOp& op = list[k - 1];
      const bool covered = covers.Covered(op);
      if (next > 0 && !pending[next - 1].unlisted && pending[next - 1].op == k - 1) {
        const PendingAsset& entry = pending[--next];
        if (!covered) {
          Decode(entry, op);
          decoded = true;
        }
      }
      if (!covered && op.opaque) covers.Add(op);
    }
    return decoded;
  }

  void Decode(const PendingAsset& entry, DrawOp& op) {
    const Tex* tex = pictures.SizedTexture(*entry.path, *entry.asset, entry.want_w, entry.want_h);
    if (!tex) return;
    op.texture = tex->texture;
    op.texture_id = tex->id;
    op.texture_w = tex->w;
    op.texture_h = tex->h;
    if (op.has_src && (tex->w != entry.listed_w || tex->h != entry.listed_h)) {
      // Made at another size than listed (drawn twice at two sizes): the
      // same part of it.
      auto rescale = [](int v, int now, int was) {
        return static_cast<int>(std::lround(static_cast<double>(v) * now / std::max(1, was)));
      };
      op.src = {rescale(op.src.x, tex->w, entry.listed_w), rescale(op.src.y, tex->h, entry.listed_h),
                std::max(1, rescale(op.src.w, tex->w, entry.listed_w)),
                std::max(1, rescale(op.src.h, tex->h, entry.listed_h))};
    }
    op.opaque = op.kind == DrawOp::Kind::Copy && tex->opaque && op.a == 255;
  }
};

SdlUiRenderer::SdlUiRenderer(SDL_Renderer* renderer) : impl_(std::make_unique<Impl>(renderer)) {}

SdlUiRenderer::~SdlUiRenderer() = default;

void SdlUiRenderer::SetOutputKept(bool kept) { impl_->output_kept = kept; }

void SdlUiRenderer::SetPictureCache(std::string folder) {
  impl_->text.SetFolder(folder);
  impl_->pictures.SetFolder(std::move(folder));
}

SDL_Surface* SdlUiRenderer::WholePicture(const std::string& path, std::string* error) const {
  return sdl_draw::WholePicture(impl_->pictures.folder(), path, error);
}

bool SdlUiRenderer::Draw(SceneObject& root, int output_w, int output_h, std::int64_t time_ns, bool force,
                         std::optional<std::uint64_t> model_version) {
  return impl_->Draw(root, output_w, output_h, time_ns, force, model_version);
}

void SdlUiRenderer::SetStaleHandler(std::function<void(const std::string&)> on_stale) {
  impl_->on_stale = std::move(on_stale);
}

SdlUiRenderer::Stats SdlUiRenderer::stats() const {
  Stats s;
  s.draw_calls = impl_->list.draw_calls();
  s.culled = impl_->list.culled();
  s.drew = impl_->drew;
  s.listed = impl_->listed;
  s.timeless = impl_->listed_at.has_value();
  s.next_blink_ns = impl_->next_blink_ns;
  s.redrawn_pixels = impl_->drew ? impl_->damage.w * impl_->damage.h : 0;
  s.cached_textures = static_cast<int>(impl_->pictures.size() + impl_->text.size());
  return s;
}

}  // namespace engine
