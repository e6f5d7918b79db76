/*
 * Turns one frame's list of draws into as few renderer calls as it can. The new list is compared,
 * draw for draw, with the one kept from the last frame drawn, and the places that differ are
 * joined into one rectangle to redraw. Drawing walks the list twice: from the top down to find
 * draws hidden under opaque ones, then from the bottom up to issue the rest. Fans keep their
 * vertices and indices in arrays shared by the whole list, each draw holding offsets into them.
 * After drawing, Keep must run so that the next comparison sees what is on screen.
 */
#include "engine/ui/sdl/draw_list.h"

#include <cmath>

namespace engine::sdl_draw {
namespace {

// Compares exactly, with no tolerance: a shift by a fraction of a pixel can change how the
// renderer rounds.
bool SameFRect(const SDL_FRect& a, const SDL_FRect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

// Whether `inner` lies within `outer` (an empty inner lies anywhere).
bool Within(const SDL_Rect& inner, const SDL_Rect& outer) {
  // Counting an empty draw as covered or contained is harmless, as it touches no pixel.
  if (inner.w <= 0 || inner.h <= 0) return true;
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
         inner.y + inner.h <= outer.y + outer.h;
}

bool SameVertex(const SDL_Vertex& a, const SDL_Vertex& b) {
  return a.position.x == b.position.x && a.position.y == b.position.y && a.color.r == b.color.r &&
         a.color.g == b.color.g && a.color.b == b.color.b && a.color.a == b.color.a &&
         a.tex_coord.x == b.tex_coord.x && a.tex_coord.y == b.tex_coord.y;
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

// Rectangles that only touch do not overlap: x 0 to 10 and x 10 to 15 share no pixel.
bool Overlap(const SDL_Rect& a, const SDL_Rect& b) { return SDL_HasIntersection(&a, &b) == SDL_TRUE; }

// The box around both, so two distant changes also take in what lies between them. An empty
// rectangle adds nothing; Damage can therefore start from one at 0,0 without its corner stretching
// the box.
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
  // For x 10.4 and width 20.2 the edges are 10.4 and 30.6: low gives 11 + 1 = 12 and high gives 30
  // - 1 = 29, so only pixels 12 to 28 count as surely covered. Edges within 0.001 of a whole
  // number are taken as that number.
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

}  // namespace

bool SameRect(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

SDL_Rect IntersectPx(const SDL_Rect& a, const SDL_Rect& b) {
  SDL_Rect out{};
  if (SDL_IntersectRect(&a, &b, &out) == SDL_FALSE) return {a.x, a.y, 0, 0};
  return out;
}

SDL_Rect Reach(const DrawOp& d) {
  // A turned picture can leave its dst, and a fan's place is in its vertices, so only the clip
  // bounds them.
  if (d.kind != DrawOp::Kind::Fill && d.kind != DrawOp::Kind::Copy) return d.clip;
  const int x0 = static_cast<int>(std::floor(d.dst.x)), y0 = static_cast<int>(std::floor(d.dst.y));
  const int x1 = static_cast<int>(std::ceil(d.dst.x + d.dst.w)), y1 = static_cast<int>(std::ceil(d.dst.y + d.dst.h));
  return IntersectPx({x0, y0, x1 - x0, y1 - y0}, d.clip);
}

// For a fan only the counts are compared here; SameAsLast and SameDraw compare the vertices.
// Offsets are left out because a change in an earlier fan shifts them.
bool DrawOp::Same(const DrawOp& o) const {
  return kind == o.kind && has_src == o.has_src && r == o.r && g == o.g && b == o.b && a == o.a && flip == o.flip &&
         texture_id == o.texture_id && SameRect(clip, o.clip) && (!has_src || SameRect(src, o.src)) &&
         SameFRect(dst, o.dst) && angle == o.angle && center.x == o.center.x && center.y == o.center.y &&
         vertices == o.vertices && indices == o.indices;
}

bool CoverSet::Covered(const DrawOp& op) const {
  const SDL_Rect reach = Reach(op);
  for (const CoverRect& c : covers_) {
    if (Within(reach, c.pixels)) return true;
    // Catches twins that the rounding margins would miss: with x 10.4 and width 20.2 the reach is
    // pixels 10 to 30, but the sure cover only 12 to 28. Turned draws and fans are excluded, as
    // dst does not say which pixels they fill.
    if (op.kind == c.kind && op.kind != DrawOp::Kind::CopyEx && op.kind != DrawOp::Kind::Geometry &&
        SameFRect(op.dst, c.dst) && Within(op.clip, c.clip))
      return true;
  }
  return false;
}

void CoverSet::Add(const DrawOp& op) {
  constexpr int kMinCoverPixels = 32 * 32;  // smaller ones are not worth the comparisons
  const SDL_Rect surely = Cover(op);
  const SDL_Rect reach = Reach(op);
  // Measured by reach, not by sure cover: a draw whose sure cover is empty can still hide a twin
  // at the same rectangle. A reach of 64 x 16 = 1024 is kept, 40 x 25 = 1000 is not.
  if (reach.w * reach.h >= kMinCoverPixels) covers_.push_back({surely, op.kind, op.dst, op.clip});
}

void DrawList::Clear() {
  ops_.clear();
  vertices_.clear();
  indices_.clear();
}

void DrawList::AddFan(DrawOp op, const std::vector<SDL_Vertex>& fan) {
  op.first_vertex = static_cast<std::uint32_t>(vertices_.size());
  op.vertices = static_cast<std::uint32_t>(fan.size());
  op.first_index = static_cast<std::uint32_t>(indices_.size());
  vertices_.insert(vertices_.end(), fan.begin(), fan.end());
  // Indices count from the fan's own first vertex, as Execute passes a pointer to it. Five
  // vertices give 0,1,2, 0,2,3 and 0,3,4; fewer than three give none.
  for (int i = 1; i + 1 < static_cast<int>(fan.size()); ++i) indices_.insert(indices_.end(), {0, i, i + 1});
  op.indices = static_cast<std::uint32_t>(indices_.size()) - op.first_index;
  ops_.push_back(op);
}

bool DrawList::SameAsLast() const {
  if (ops_.size() != last_ops_.size() || vertices_.size() != last_vertices_.size() ||
      indices_.size() != last_indices_.size())
    return false;
  for (std::size_t i = 0; i < ops_.size(); ++i)
    if (!ops_[i].Same(last_ops_[i])) return false;
  for (std::size_t i = 0; i < vertices_.size(); ++i)
    if (!SameVertex(vertices_[i], last_vertices_[i])) return false;
  return indices_ == last_indices_;
}

std::string DrawList::DifferenceFromLast(const DrawList& fresh) const {
  const auto describe = [](const DrawOp& op) {
    return "kind " + std::to_string(static_cast<int>(op.kind)) + " at " + std::to_string(op.dst.x) + "," +
           std::to_string(op.dst.y) + " " + std::to_string(op.dst.w) + "x" + std::to_string(op.dst.h) + " rgba " +
           std::to_string(op.r) + "," + std::to_string(op.g) + "," + std::to_string(op.b) + "," + std::to_string(op.a) +
           " texture " + std::to_string(op.texture_id);
  };
  const std::size_t n = std::min(fresh.ops_.size(), last_ops_.size());
  for (std::size_t i = 0; i < n; ++i) {
    const DrawOp& a = last_ops_[i];
    const DrawOp& b = fresh.ops_[i];
    bool same = a.Same(b);
    if (same && a.kind == DrawOp::Kind::Geometry)
      for (std::uint32_t v = 0; same && v < a.vertices; ++v)
        same = SameVertex(last_vertices_[a.first_vertex + v], fresh.vertices_[b.first_vertex + v]);
    if (!same)
      return "draw " + std::to_string(i + 1) + " of " + std::to_string(last_ops_.size()) + " on screen is " +
             describe(a) + ", the model draws " + describe(b);
  }
  if (fresh.ops_.size() != last_ops_.size())
    return std::to_string(last_ops_.size()) + " draws on screen, the model draws " + std::to_string(fresh.ops_.size());
  return "";
}

bool DrawList::SameDraw(std::size_t now, std::size_t last) const {
  const DrawOp& a = ops_[now];
  const DrawOp& b = last_ops_[last];
  bool same = a.Same(b);
  // Same has already found equal vertex counts, so a's count bounds both reads.
  if (same && a.kind == DrawOp::Kind::Geometry)
    for (std::uint32_t v = 0; same && v < a.vertices; ++v)
      same = SameVertex(vertices_[a.first_vertex + v], last_vertices_[b.first_vertex + v]);
  return same;
}

// Each early return leaves *area untouched, so the caller must set it to the whole output
// beforehand.
void DrawList::Damage(const SDL_Rect& whole, SDL_Rect* area) const {
  const std::size_t n = ops_.size(), m = last_ops_.size();
  SDL_Rect changed{0, 0, 0, 0};
  if (n == m) {
    for (std::size_t i = 0; i < n; ++i)
      if (!SameDraw(i, i)) changed = Union(changed, Union(Reach(ops_[i]), Reach(last_ops_[i])));
  } else {
    // Draws came or went (a list scrolled a row into or out of view): what
    // lies between the draws both frames start and end with changed.
    std::size_t head = 0, tail = 0;
    while (head < n && head < m && SameDraw(head, head)) ++head;
    while (tail < n - head && tail < m - head && SameDraw(n - 1 - tail, m - 1 - tail)) ++tail;
    // With A B C D last and A C D now, head is 1 and tail 2, so only B's old place is damaged.
    // Tail stops short of head, so no draw is matched twice.
    for (std::size_t i = head; i < n - tail; ++i) changed = Union(changed, Reach(ops_[i]));
    for (std::size_t i = head; i < m - tail; ++i) changed = Union(changed, Reach(last_ops_[i]));
  }
  changed = IntersectPx(changed, whole);
  if (changed.w <= 0 || changed.h <= 0) return;
  // Past half the output a whole frame costs about the same.
  if (static_cast<long>(changed.w) * changed.h * 2 > static_cast<long>(whole.w) * whole.h) return;
  for (const DrawOp& op : ops_) {
    const SDL_Rect reach = Reach(op);
    if (!Overlap(reach, changed) || Within(reach, changed)) continue;
    // One draw that would look different when cut is enough to give up the partial redraw.
    if (!CutsExactly(op)) return;
  }
  *area = changed;
}

void DrawList::Execute(SDL_Renderer* r, const SDL_Rect& area, bool whole) {
  // Nothing that an opaque draw above covers is drawn: walking from the
  // top, a draw lying within a cover is skipped. Small covers are not
  // worth the comparisons.
  hidden_.assign(ops_.size(), false);
  covers_.Clear();
  for (std::size_t k = ops_.size(); k-- > 0;) {
    const DrawOp& op = ops_[k];
    // Asked before the draw is added, or it would hide itself.
    hidden_[k] = covers_.Covered(op);
    if (!hidden_[k] && op.opaque) covers_.Add(op);
  }
  // Without blending, the black fill replaces the last frame's pixels in the area, so translucent
  // draws do not build up on them.
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
  if (whole) {
    SDL_RenderSetClipRect(r, nullptr);
    SDL_RenderClear(r);
  } else {
    SDL_RenderSetClipRect(r, &area);
    SDL_RenderFillRect(r, &area);
  }
  draw_calls_ = 0;
  culled_ = 0;
  // A value no ordinary clip equals, so the first draw sets its own.
  SDL_Rect clip{-1, -1, -1, -1};
  for (std::size_t k = 0; k < ops_.size(); ++k) {
    const DrawOp& op = ops_[k];
    if (hidden_[k] || (op.kind != DrawOp::Kind::Fill && !op.texture)) {
      ++culled_;
      continue;
    }
    const SDL_Rect cut = whole ? op.clip : IntersectPx(op.clip, area);
    // Draws outside the area count neither as drawn nor as culled.
    if (!whole && (cut.w <= 0 || cut.h <= 0 || !Overlap(Reach(op), area))) continue;
    if (!SameRect(cut, clip)) {
      clip = cut;
      SDL_RenderSetClipRect(r, &clip);
    }
    ++draw_calls_;
    switch (op.kind) {
      case DrawOp::Kind::Fill:
        SDL_SetRenderDrawBlendMode(r, op.opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(r, op.r, op.g, op.b, op.a);
        SDL_RenderFillRectF(r, &op.dst);
        break;
      case DrawOp::Kind::Copy:
      case DrawOp::Kind::CopyEx:
        // Colour and alpha mods stay on the texture between draws, so each draw sets its own.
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
        // A fan's colours are in its vertices; mods left by an earlier copy of this texture would
        // tint them.
        SDL_SetTextureColorMod(op.texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(op.texture, 255);
        SDL_SetTextureBlendMode(op.texture, SDL_BLENDMODE_BLEND);
        SDL_RenderGeometry(r, op.texture, vertices_.data() + op.first_vertex, static_cast<int>(op.vertices),
                           indices_.data() + op.first_index, static_cast<int>(op.indices));
        break;
    }
  }
  // Leaves no clip behind to cut what is drawn over the frame afterwards.
  SDL_RenderSetClipRect(r, nullptr);
}

// Swapping reuses the storage but leaves the older frame in this frame's lists, so Clear must come
// before new draws are added.
void DrawList::Keep() {
  ops_.swap(last_ops_);
  vertices_.swap(last_vertices_);
  indices_.swap(last_indices_);
}

}  // namespace engine::sdl_draw
