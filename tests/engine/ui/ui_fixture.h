#pragma once
// What the user-interface tests build their scenes from and read their
// pixels with: boxes and panels placed in canvas units, controls that
// record what reaches them, and a scene drawn by SDL's software renderer
// into memory with no display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/host/screenshot.h"
#include "engine/platform/application.h"
#include "engine/ui/widgets.h"

namespace ui_test {

using engine::Color;
using engine::SceneObject;
using engine::PixelImage;
using engine::Rect;

struct Rgb {
  int r, g, b;
};

inline Rgb At(const PixelImage& image, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * image.width + x) * 4;
  return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
}

inline ::testing::AssertionResult Near(Rgb actual, Rgb expected, int tolerance = 3) {
  if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
      std::abs(actual.b - expected.b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << actual.r << "," << actual.g << "," << actual.b << "), expected ("
                                       << expected.r << "," << expected.g << "," << expected.b << ")";
}

// A button, with an event trigger unless asked otherwise, that records
// what reaches it: "down", "up", "click", in order.
struct Control {
  SceneObject* object = nullptr;
  engine::Button* button = nullptr;
  engine::EventTrigger* trigger = nullptr;
  std::vector<std::string> events;
  int Count(const std::string& event) const { return static_cast<int>(std::count(events.begin(), events.end(), event)); }
};

// A world to build a scene in.
class SceneTest : public ::testing::Test {
protected:
  // An object at r (canvas units, relative to its parent's top-left corner).
  SceneObject* Box(const char* name, Rect r, SceneObject* parent = nullptr) {
    SceneObject* o = world.CreateObject(name, parent);
    o->SetAnchors({0, 0}, {0, 0});
    o->SetPivot({0, 0});
    o->SetPosition({r.x, r.y});
    o->SetSize({r.w, r.h});
    return o;
  }
  engine::Image* Panel(const char* name, Rect r, Color color = Color{}, SceneObject* parent = nullptr) {
    auto* image = Box(name, r, parent)->AddComponent<engine::Image>();
    image->SetColor(color);
    return image;
  }
  // A plain picture: what takes the pointer.
  SceneObject* Picture(const char* name, Rect r, SceneObject* parent = nullptr) {
    return &Box(name, r, parent)->AddComponent<engine::Image>()->sceneObject();
  }
  Control& MakeControl(const char* name, Rect r, SceneObject* parent = nullptr, bool trigger = true) {
    Control& c = controls_.emplace_back();
    c.object = Picture(name, r, parent);
    c.button = c.object->AddComponent<engine::Button>();
    c.button->onClick.AddListener([&c] { c.events.push_back("click"); });
    if (trigger) {
      c.trigger = c.object->AddComponent<engine::EventTrigger>();
      c.trigger->onPointerDown.AddListener([&c] { c.events.push_back("down"); });
      c.trigger->onPointerUp.AddListener([&c] { c.events.push_back("up"); });
    }
    return c;
  }

  engine::World world;
  std::deque<Control> controls_;  // every control made, in order (stable addresses for the listeners)
};

// The scene drawn into memory: 540 x 960 pixels, half the canvas' units.
class OffscreenSceneTest : public SceneTest {
protected:
  void SetUp() override {
    // No display of any kind: the software renderer needs none.
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("SDL_VIDEODRIVER");
    ASSERT_TRUE(view.IsValid()) << view.error();
  }
  void TearDown() override { engine::Application::Reset(); }

  // Pixel at a canvas point.
  Rgb Canvas(float x, float y) const { return At(frame, static_cast<int>(x / 2), static_cast<int>(y / 2)); }
  void Draw(std::int64_t time_ns = 0) {
    view.Draw(world, time_ns);
    frame = view.Pixels();
  }

  engine::OffscreenView view{540, 960};
  PixelImage frame;
};

}  // namespace ui_test
