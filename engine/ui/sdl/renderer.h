#pragma once
// Draws the user-interface model with an SDL2 renderer. For the hosts only
// (engine/host/); app code draws nothing itself.
//
// What is drawn, per active object in canvas order (layout_math.h):
//  - Image: its sprite (an asset PNG under the assets folder, or decoded
//    pixels) or a plain rectangle without one, tinted by its colour, cut by
//    its fill (horizontal from the left, vertical from the bottom, radial
//    clockwise from the top), optionally keeping the sprite's aspect;
//  - Text: UTF-8 with the assets' font (assets/fonts/*.ttf, a file whose
//    name has "bold" for bold text; DejaVu Sans when there is none), aligned
//    in the rectangle, wrapped at its width when `wrap`;
//  - Button: its object and subtree darker while pressed, greyed and at
//    half alpha when not interactable;
//  - Slider: the fill image cut horizontally by the value when its fill is
//    None; a handle at the value (a round knob when it has no image);
//  - ScrollRect: children clipped to its rectangle;
//  - InputField: its text, or the placeholder in half-transparent text
//    colour, in the style of a Text on the same object (whose own string is
//    then not drawn), with a blinking caret while focused.
// Scale and rotation of objects and their ancestors apply (clip rectangles
// ignore rotation). The canvas is letterboxed into the output; the bars are
// black and nothing is drawn outside the canvas.
//
// Each Draw first lists what it would draw (leaving out what lies wholly
// outside its clip, such as a long list's rows scrolled out of view) and
// compares the list with the last frame drawn: when nothing differs, nothing is drawn (the output still
// holds that frame); on an output that keeps its pixels, only the rectangle
// of what changed is drawn again when that gives the same pixels. Draws
// lying under an opaque picture or rectangle drawn later are skipped, and
// opaque ones are drawn without blending. An asset picture drawn straight at
// one size smaller than its own is kept at that size in output pixels
// (scaled once by the renderer, then copied pixel for pixel); one drawn at
// several sizes, turned or mirrored is kept at its own. A picture is decoded
// only when it is drawn uncovered (its PNG header gives its size before
// that), so the screen under an opaque one costs nothing. Pictures not
// drawn for 30 s of frame time are let go and decoded again when next
// drawn.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

struct SDL_Renderer;
struct SDL_Surface;

namespace engine {

class SceneObject;

class SdlUiRenderer {
public:
  // The renderer must outlive this object. Fonts and textures load on
  // first use and stay cached (text unused for a while is dropped).
  explicit SdlUiRenderer(SDL_Renderer* renderer);
  ~SdlUiRenderer();
  SdlUiRenderer(const SdlUiRenderer&) = delete;
  SdlUiRenderer& operator=(const SdlUiRenderer&) = delete;

  // Clears the output of output_w x output_h pixels and draws the canvas
  // below `root` into it, unless the frame would be the one drawn last and
  // `force` is false. Returns whether it drew. time_ns paces the caret blink
  // and ages the pictures. Never throws; missing assets are logged once
  // each.
  //
  // `model_version`, when given, is the world's model version
  // (World::model_version) now. When it is the version the last frame was
  // listed at, the output is the same size, `force` is false and that frame
  // depended on nothing else (no caret blinking in it, no picture decoded
  // while listing it), nothing drawn can have changed: Draw returns false
  // at once, without walking the scene.
  bool Draw(SceneObject& root, int output_w, int output_h, std::int64_t time_ns, bool force = false,
            std::optional<std::uint64_t> model_version = std::nullopt);

  // Checks every frame that stands by its version (a test mode): the model
  // is listed from scratch anyway and compared with the frame on screen;
  // when they differ (a drawn field was written around the model's setters,
  // so the screen is stale) `on_stale` hears where. Empty: no check.
  void SetStaleHandler(std::function<void(const std::string&)> on_stale);

  // Whether the output keeps its pixels from one Draw to the next (a
  // software renderer's surface does; a GPU's back buffer does not). Then a
  // change redraws only its rectangle when that gives the same pixels.
  void SetOutputKept(bool kept);

  // A folder where pictures kept at their drawn size are also written (and
  // created when missing), so that a later renderer drawing them at that
  // size reads those pixels instead of decoding and scaling the PNG. An
  // entry is used only for the same file (size and modification time), the
  // same size drawn and the same kind of renderer; the folder is emptied
  // when it would pass 64 MiB. The texts of the renderer's first frame and
  // the first 32 after it are kept there too (TextCache). Empty (the
  // default): no cache.
  void SetPictureCache(std::string folder);

  // The picture at `path` at its own size as a surface the caller frees
  // (the window's icon), its pixels kept in the picture cache folder when
  // there is one, so that a later start reads them instead of opening the
  // picture library. Null with the reason in *error.
  SDL_Surface* WholePicture(const std::string& path, std::string* error) const;

  struct Stats {
    int draw_calls = 0;       // the last frame drawn
    int culled = 0;           // draws of it skipped as covered
    bool drew = false;        // whether the last Draw drew
    bool listed = false;      // whether it walked the scene (false: skipped at rest)
    // The frame last listed depends on the model alone (no caret blinking
    // in it, no picture decoded while listing it): while the model version
    // stands, so does the frame, however long the window waits.
    bool timeless = false;
    // When the caret of the frame last listed turns on or off next (-1:
    // no caret).
    std::int64_t next_blink_ns = -1;
    int redrawn_pixels = 0;   // the area it drew (0 when it drew nothing)
    int cached_textures = 0;  // sprites, pixels and text
  };
  Stats stats() const;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
