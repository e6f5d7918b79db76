#pragma once
// Inside engine/ui/sdl only: the walk over the canvas that lists what each
// widget draws (see renderer.h for what is drawn), in canvas order, into a
// DrawList. Draws that cannot touch a pixel of their clip (a long list's
// rows scrolled out of view) are left out. Pictures not decoded yet are
// listed with the size they will have and no texture; `pending()` names
// those draws, for the renderer to decode the ones left uncovered.
#include <cstddef>
#include <cstdint>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/ui/layout_math.h"
#include "engine/ui/sdl/draw_list.h"
#include "engine/ui/sdl/picture_cache.h"
#include "engine/ui/sdl/render_context.h"
#include "engine/ui/sdl/text_cache.h"
#include "engine/ui/widgets.h"

namespace engine {
class SceneObject;
}  // namespace engine

namespace engine::sdl_draw {

// A draw of a picture listed before its first decoding.
struct PendingAsset {
  AssetTex* asset = nullptr;
  const std::string* path = nullptr;
  int want_w = 0, want_h = 0;      // the size in output pixels asked for
  std::size_t op = 0;              // the draw in the list
  int listed_w = 0, listed_h = 0;  // the texture size the draw was listed with
  // Left out of the list as it lies outside its clip: `op` is where it
  // would have been (the draws from there on lie above it).
  bool unlisted = false;
};

class ScenePainter {
public:
  // All must outlive the painter.
  ScenePainter(RenderContext& context, PictureCache& pictures, TextCache& text, DrawList& list);
  ~ScenePainter();
  ScenePainter(const ScenePainter&) = delete;
  ScenePainter& operator=(const ScenePainter&) = delete;

  // Empties the list and lists the draws of the canvas below `root`,
  // letterboxed into an output of output_w x output_h pixels. time_ns
  // paces the caret's blink.
  void List(SceneObject& root, int output_w, int output_h, std::int64_t time_ns);

  // The draws of the last List whose pictures are not decoded yet, in list
  // order.
  const std::vector<PendingAsset>& pending() const { return pending_; }
  // Whether the last List drew a focused field, whose caret blinks with
  // time alone.
  bool timed() const { return timed_; }
  // When that caret turns on or off next (-1: none was drawn).
  std::int64_t next_blink_ns() const { return timed_ ? (time_ns_ / kCaretHalfPeriodNs + 1) * kCaretHalfPeriodNs : -1; }
  static constexpr std::int64_t kCaretHalfPeriodNs = 500'000'000;

private:
  SDL_FRect Destination(const Rect& local, const Placement& p, int* flip) const;
  void Quad(const Tex& tex, const SDL_Rect* src, const Rect& local, const Placement& p, Color color);
  void RadialQuad(const Tex& tex, const Rect& local, const Placement& p, Color color, float amount);
  void DrawImage(const Image& image, const UiNode& node, Color tint);
  void DrawImageOps(const Image& image, const UiNode& node, Color tint);
  // What a label's texture depends on besides its string.
  struct TextKey {
    int px = 0, wrap_px = 0;
    bool bold = false;
    Text::Align align = Text::Align::Center;
    bool operator==(const TextKey&) const = default;
  };
  // The size of a label's texture when it was last drawn.
  struct TextSize {
    bool known = false;
    TextKey key;
    std::string text;
    bool drawn = false;  // it had a texture (blank text has none)
    int w = 0, h = 0;
  };
  TextKey KeyOf(const Text& text, const UiNode& node) const;
  // Where a texture of tex_w x tex_h pixels of the label lies (own units).
  Rect TextRect(const Text& text, const UiNode& node, int tex_w, int tex_h) const;
  // What the walk keeps of a node from frame to frame, by its place in the
  // walk: its components with their types and what each is for drawing
  // (found by dynamic_cast only when they change), and its label's size.
  // While the world's structure version is the one they were checked at, no
  // component was added or removed anywhere, so the same object still has
  // the very same components.
  struct NodeParts {
    struct Part {
      const Component* component;
      const std::type_info* type;
      const Image* image;
      const Text* text;
      const InputField* field;
      const Button* button;
    };
    const SceneObject* object = nullptr;
    std::uint64_t version = 0;  // the structure version they were checked at
    std::vector<Part> parts;
    TextSize label;
  };
  static void FindParts(const SceneObject& object, std::uint64_t version, NodeParts& slot);
  // Whether the label, as last drawn (`size`) and unchanged since, lies
  // outside the clip (false when that is not known).
  bool TextOutside(const Text& text, const UiNode& node, const TextSize& size) const;
  // Draws a label and notes its size.
  void DrawText(const Text& text, const UiNode& node, Color tint, TextSize& size);
  void DrawField(const InputField& field, const Text* style_text, const UiNode& node, Color tint);
  // `outside`: its own rectangle lies outside the clip.
  void DrawNode(const UiNode& node, bool outside, NodeParts& slot);
  int FontPixels(float font_size) const;

  RenderContext& context_;
  PictureCache& pictures_;
  TextCache& text_;
  DrawList& list_;
  Tex white_;
  Tex knob_;
  CanvasFit fit_;
  std::int64_t time_ns_ = 0;
  bool timed_ = false;
  SDL_Rect clip_px_{};  // the clip of the draws that follow
  std::vector<Color> tints_;
  std::vector<Color> text_tints_;  // the same for labels: no disabled fade
  std::vector<PendingAsset> pending_;
  // The picture of the image being listed while it is not decoded yet.
  PendingAsset pending_asset_;
  Tex pending_tex_;
  std::size_t pending_from_ = SIZE_MAX;
  bool unlisted_ = false;  // a draw of that picture was left out of the list
  std::vector<NodeParts> nodes_;  // by place in the last walk
  std::uint64_t version_ = 0;     // the world's structure version in this walk
};

}  // namespace engine::sdl_draw
