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

inline std::string SpriteName(const Sprite& sprite) { return sprite ? sprite->name : std::string(); }

}  // namespace engine
