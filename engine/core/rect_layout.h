#pragma once
// Placement of a scene object in its parent's rectangle, in user-interface
// units (the reference canvas is 1080 x 1920, y pointing down).
namespace engine {

// Assigning to a temporary (a getter's copy) does not compile: a drawn
// value is changed through its setter.
struct Vec2 {
  float x = 0;
  float y = 0;
  Vec2& operator=(const Vec2&) & = default;
  bool operator==(const Vec2&) const = default;
};

struct Color {
  float r = 1, g = 1, b = 1, a = 1;  // 0 to 1 each
  Color& operator=(const Color&) & = default;
  bool operator==(const Color&) const = default;
  static constexpr Color Rgba(int r8, int g8, int b8, int a8 = 255) {
    return {r8 / 255.0f, g8 / 255.0f, b8 / 255.0f, a8 / 255.0f};
  }
};

struct RectLayout {
  // Anchors in the parent's rectangle, 0 to 1 (0,0 top left). When min and
  // max are equal the object keeps `size`; otherwise it stretches between
  // them, `size` then adding to the stretched extent.
  Vec2 anchor_min{0.5f, 0.5f};
  Vec2 anchor_max{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 position{};  // of the pivot, from the anchor point
  Vec2 size{100, 100};
  Vec2 scale{1, 1};
  float rotation = 0;  // degrees, clockwise
  bool operator==(const RectLayout&) const = default;
};

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
};

}  // namespace engine
