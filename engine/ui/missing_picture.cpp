/*
 * Paints a small placeholder picture pixel by pixel from a formula, so it needs no file. The first
 * call of MissingPicture runs Draw, which fills an RGBA image; later calls hand out that same
 * image as const, so one holder cannot change what another shows.
 */
#include "engine/ui/missing_picture.h"

#include <cstdint>

namespace engine {
namespace {

struct Rgb {
  std::uint8_t r, g, b;
};

constexpr Rgb kPaper{236, 232, 240};
constexpr Rgb kFrame{170, 162, 184};
constexpr Rgb kFigure{196, 189, 207};

std::shared_ptr<const PixelImage> Draw() {
  constexpr int n = kMissingPictureSide;
  auto image = std::make_shared<PixelImage>();
  image->width = n;
  image->height = n;
  image->rgba.resize(static_cast<std::size_t>(n) * n * 4);
  auto colour_at = [](int x, int y) {
    if (x < 4 || y < 4 || x >= n - 4 || y >= n - 4) return kFrame;
    const int sx = x - 45, sy = y - 18;
    // 36 is the radius squared: a disc of radius 6 around (45, 18).
    if (sx * sx + sy * sy <= 36) return kFigure;  // the sun
    // Two hills standing on the bottom of the frame.
    const bool left = y >= 24 && (x - 22 <= y - 24) && (22 - x <= y - 24);
    // A hill widens by a pixel on each side per row: at y 40 this one spans x 38 to 46.
    const bool right = y >= 36 && (x - 42 <= y - 36) && (42 - x <= y - 36);
    return left || right ? kFigure : kPaper;
  };
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const Rgb c = colour_at(x, y);
      std::uint8_t* p = &image->rgba[(static_cast<std::size_t>(y) * n + static_cast<std::size_t>(x)) * 4];
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
      p[3] = 255;
    }
  return image;
}

}  // namespace

std::shared_ptr<const PixelImage> MissingPicture() {
  static const std::shared_ptr<const PixelImage> picture = Draw();
  return picture;
}

}  // namespace engine
