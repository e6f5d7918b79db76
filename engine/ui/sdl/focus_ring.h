#pragma once
// The keyboard focus ring: a two-tone frame around a control, drawn over a
// finished frame (hosts only; includes no SDL header itself).
#include "engine/core/rect_layout.h"
#include "engine/ui/layout_math.h"

struct SDL_Renderer;

namespace engine {

// Frame width in canvas units (each tone), and its gap to the control.
inline constexpr float kFocusRingWidth = 6;
inline constexpr float kFocusRingGap = 6;

// Draws the ring around `control` (canvas units) on a frame fitted by
// `fit`; at least one pixel per tone at any scale.
void DrawFocusRing(SDL_Renderer* renderer, const CanvasFit& fit, const Rect& control);

}  // namespace engine
