#pragma once
// Pictures for images: an asset path (relative to the assets folder) or
// pixels decoded at run time (downloaded icons).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct PixelImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4, rows top to bottom
};

struct SpriteData {
  std::string name;
  std::string path;                           // "art/icon_lock.png", or empty
  std::shared_ptr<const PixelImage> pixels;   // or decoded pixels
  // or a picture file's bytes (PNG or JPEG, known to decode), decoded only
  // while it is drawn: a thousand icons of a catalogue cost their files'
  // size, not their pixels', until they come into view.
  std::shared_ptr<const std::string> encoded;
  // The part of the picture shown (pixels; width 0: all of it), the pivot
  // (0..1 of the rectangle) and the pixels per unit of world size.
  float rect_x = 0, rect_y = 0, rect_width = 0, rect_height = 0;
  float pivot_x = 0.5f, pivot_y = 0.5f;
  float pixels_per_unit = 100;
};

using Sprite = std::shared_ptr<const SpriteData>;

inline Sprite SpriteFromAsset(std::string path) {
  auto data = std::make_shared<SpriteData>();
  const auto slash = path.find_last_of('/');
  const auto dot = path.find_last_of('.');
  data->name = path.substr(slash == std::string::npos ? 0 : slash + 1,
                           dot == std::string::npos ? std::string::npos : dot - (slash == std::string::npos ? 0 : slash + 1));
  data->path = std::move(path);
  return data;
}

inline Sprite SpriteFromPixels(std::string name, std::shared_ptr<const PixelImage> pixels) {
  auto data = std::make_shared<SpriteData>();
  data->name = std::move(name);
  data->pixels = std::move(pixels);
  return data;
}

// A display image over the rectangle of pixels with that pivot.
inline Sprite SpriteCreate(std::string name, std::shared_ptr<const PixelImage> pixels, float x, float y, float width,
                           float height, float pivot_x, float pivot_y, float pixels_per_unit) {
  auto data = std::make_shared<SpriteData>();
  data->name = std::move(name);
  data->pixels = std::move(pixels);
  data->rect_x = x;
  data->rect_y = y;
  data->rect_width = width;
  data->rect_height = height;
  data->pivot_x = pivot_x;
  data->pivot_y = pivot_y;
  data->pixels_per_unit = pixels_per_unit;
  return data;
}

// A display image of a picture file's bytes over the whole of its
// width x height pixels, decoded when drawn (SpriteData::encoded).
inline Sprite SpriteFromEncoded(std::string name, std::shared_ptr<const std::string> encoded, int width, int height,
                                float pivot_x, float pivot_y, float pixels_per_unit) {
  auto data = std::make_shared<SpriteData>();
  data->name = std::move(name);
  data->encoded = std::move(encoded);
  data->rect_width = static_cast<float>(width);
  data->rect_height = static_cast<float>(height);
  data->pivot_x = pivot_x;
  data->pivot_y = pivot_y;
  data->pixels_per_unit = pixels_per_unit;
  return data;
}

inline std::string SpriteName(const Sprite& sprite) { return sprite ? sprite->name : std::string(); }

}  // namespace engine
