#pragma once
// Inside engine/ui/sdl only: one frame's draws as SdlUiRenderer lists them
// before drawing anything, and the last frame drawn.
//
// The list is compared with the last frame drawn: the same list draws
// nothing; on an output that keeps its pixels a change may redraw only its
// rectangle (Damage). Drawing (Execute) skips every draw that lies under an
// opaque one drawn later, and draws opaque ones without blending.
#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ui/sdl/render_context.h"

namespace engine::sdl_draw {

bool SameRect(const SDL_Rect& a, const SDL_Rect& b);
// The overlap of two rectangles (empty, at a's corner, when they do not).
SDL_Rect IntersectPx(const SDL_Rect& a, const SDL_Rect& b);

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

  bool Same(const DrawOp& o) const;
};

// The pixels a draw may touch: its rectangle rounded outwards, within its
// clip (a turned one or a fan: the clip).
SDL_Rect Reach(const DrawOp& d);

// Opaque draws, as a walk from the top of the list meets them.
class CoverSet {
public:
  void Clear() { covers_.clear(); }
  bool empty() const { return covers_.empty(); }
  // Whether a draw lies under one of the covers: within what one surely
  // covers, or the same kind of draw at the very same rectangle within its
  // clip (the renderer rounds the same rectangle the same way).
  bool Covered(const DrawOp& op) const;
  // Adds an opaque draw (small ones are not worth the comparisons).
  void Add(const DrawOp& op);

private:
  struct CoverRect {
    SDL_Rect pixels;  // what it surely covers
    DrawOp::Kind kind;
    SDL_FRect dst;
    SDL_Rect clip;
  };
  std::vector<CoverRect> covers_;
};

class DrawList {
public:
  // Empties this frame's list (the last frame drawn stays).
  void Clear();
  void Add(const DrawOp& op) { ops_.push_back(op); }
  // A Geometry draw of a fan of triangles about vertices[0].
  void AddFan(DrawOp op, const std::vector<SDL_Vertex>& fan);

  std::size_t size() const { return ops_.size(); }
  DrawOp& operator[](std::size_t k) { return ops_[k]; }

  // Whether this frame's draws are those of the last frame drawn.
  bool SameAsLast() const;
  // Where `fresh`'s draws (this frame's list of another DrawList) part from
  // the last frame drawn here: "" when they are the same, else which draw
  // differs and how.
  std::string DifferenceFromLast(const DrawList& fresh) const;

  // Narrows `area` to what changed: the old and new places of the draws that
  // differ (draw for draw when the lists are as long; else of all draws
  // between those both lists start and end with), when every draw that the
  // area cuts gives the same pixels cut. Otherwise it stays whole.
  void Damage(const SDL_Rect& whole, SDL_Rect* area) const;

  // Draws the list within `area` (the whole output when `whole`).
  void Execute(SDL_Renderer* r, const SDL_Rect& area, bool whole);

  // This frame becomes the last frame drawn.
  void Keep();

  int draw_calls() const { return draw_calls_; }
  int culled() const { return culled_; }

private:
  // Whether draw `now` of this frame is draw `last` of the last frame drawn.
  bool SameDraw(std::size_t now, std::size_t last) const;

  std::vector<DrawOp> ops_, last_ops_;
  std::vector<SDL_Vertex> vertices_, last_vertices_;
  std::vector<int> indices_, last_indices_;
  std::vector<bool> hidden_;
  CoverSet covers_;
  int draw_calls_ = 0;
  int culled_ = 0;
};

}  // namespace engine::sdl_draw
