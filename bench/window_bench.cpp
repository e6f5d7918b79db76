// Frame cost of drawing a screenful of user interface: about 150 images and
// 40 text labels, with SDL's software renderer into memory and through a
// window on SDL's offscreen video driver (where a frame that changed nothing
// is neither drawn nor presented).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/world.h"
#include "engine/host/clock.h"
#include "engine/host/screenshot.h"
#include "engine/host/window/window_host.h"
#include "engine/ui/keyboard_focus.h"
#include "engine/ui/layout_math.h"
#include "engine/ui/pointer_input.h"
#include "engine/ui/widgets.h"

namespace {

using engine::Color;
using engine::SceneObject;
using engine::Rect;

SceneObject* Box(engine::World& world, const std::string& name, Rect r, SceneObject* parent = nullptr) {
  SceneObject* o = world.CreateObject(name, parent);
  o->SetAnchors({0, 0}, {0, 0});
  o->SetPivot({0, 0});
  o->SetPosition({r.x, r.y});
  o->SetSize({r.w, r.h});
  return o;
}

std::shared_ptr<const engine::PixelImage> Icon(int seed) {
  auto image = std::make_shared<engine::PixelImage>();
  image->width = image->height = 128;
  image->rgba.resize(128 * 128 * 4);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * 128 + x) * 4;
      const int dx = x - 64, dy = y - 64;
      image->rgba[i] = static_cast<std::uint8_t>((x * 2 + seed * 40) & 255);
      image->rgba[i + 1] = static_cast<std::uint8_t>((y * 2 + seed * 70) & 255);
      image->rgba[i + 2] = static_cast<std::uint8_t>(seed * 25);
      image->rgba[i + 3] = dx * dx + dy * dy < 60 * 60 ? 255 : 0;  // round icons
    }
  return image;
}

// A menu-like screen: background, header, a scroll view of 90 cards (a
// panel and an icon each; 12 rows of 6 in view, the rest clipped), labels
// on the first 33, and a bar of buttons: about 150 images and 40 labels in
// view.
struct Scene {
  engine::World world;
  std::vector<engine::Text*> labels;
  int images = 0;

  Scene() {
    auto image = [&](SceneObject* o, Color c) {
      ++images;
      auto* i = o->AddComponent<engine::Image>();
      i->SetColor(c);
      return i;
    };
    image(Box(world, "Background", {0, 0, 1080, 1920}), Color::Rgba(250, 240, 220));
    SceneObject* header = Box(world, "Header", {0, 0, 1080, 200});
    image(header, Color::Rgba(90, 60, 140));
    auto* title = Box(world, "Title", {0, 0, 1080, 200}, header)->AddComponent<engine::Text>();
    title->SetText("Tradutor de Gatos");
    title->SetFontSize(72);
    title->SetBold(true);
    title->SetColor(Color::Rgba(255, 255, 255));
    labels.push_back(title);

    SceneObject* view = Box(world, "View", {0, 220, 1080, 1500});
    auto* scroll = view->AddComponent<engine::ScrollRect>();
    SceneObject* content = Box(world, "Content", {0, 0, 1080, 15 * 125}, view);
    scroll->SetContent(content);
    std::vector<std::shared_ptr<const engine::PixelImage>> icons;
    for (int i = 0; i < 12; ++i) icons.push_back(Icon(i));
    for (int i = 0; i < 90; ++i) {
      const float x = 15.0f + static_cast<float>(i % 6) * 177, y = 5.0f + static_cast<float>(i / 6) * 125;
      SceneObject* card = Box(world, "Card" + std::to_string(i), {x, y, 167, 115}, content);
      image(card, Color::Rgba(255, 255, 255, 230));
      card->AddComponent<engine::Button>();
      SceneObject* icon = Box(world, "Icon", {5, 5, 80, 80}, card);
      image(icon, Color{})->SetSprite(engine::SpriteFromPixels("icon", icons[static_cast<std::size_t>(i) % icons.size()]));
      if (i < 33) {
        auto* label = Box(world, "Name", {85, 5, 80, 105}, card)->AddComponent<engine::Text>();
        label->SetText("App " + std::to_string(i));
        label->SetFontSize(28);
        labels.push_back(label);
      }
    }
    SceneObject* bar = Box(world, "Bar", {0, 1740, 1080, 180});
    image(bar, Color::Rgba(90, 60, 140));
    for (int i = 0; i < 6; ++i) {
      SceneObject* b = Box(world, "Button" + std::to_string(i), {20.0f + static_cast<float>(i) * 175, 20, 160, 140}, bar);
      image(b, Color::Rgba(255, 200, 80));
      b->AddComponent<engine::Button>();
      auto* t = Box(world, "Label", {0, 0, 160, 140}, b)->AddComponent<engine::Text>();
      t->SetText("Op " + std::to_string(i));
      labels.push_back(t);
    }
  }
};

void BM_DrawOffscreen(benchmark::State& state) {
  Scene scene;
  engine::OffscreenView view(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (!view.IsValid()) {
    state.SkipWithError(view.error().c_str());
    return;
  }
  view.Draw(scene.world, 0);  // first frame loads fonts and textures
  // Drawn all the same: the scene does not change, so a plain Draw would
  // draw nothing (BM_DrawOffscreenUnchanged).
  for (auto _ : state) view.Redraw(scene.world, 0);
  state.counters["images"] = scene.images;
  state.counters["draws"] = view.DrawCalls();
  state.counters["labels"] = static_cast<double>(scene.labels.size());
}
BENCHMARK(BM_DrawOffscreen)->Args({540, 960})->Args({1080, 1920})->Unit(benchmark::kMillisecond);

// The same scene unchanged: its draws are listed and compared, nothing drawn.
void BM_DrawOffscreenUnchanged(benchmark::State& state) {
  Scene scene;
  engine::OffscreenView view(540, 960);
  view.Draw(scene.world, 0);
  for (auto _ : state) view.Draw(scene.world, 0);
}
BENCHMARK(BM_DrawOffscreenUnchanged)->Unit(benchmark::kMicrosecond);

// The first frame of a fresh view: font loading, text and icon textures.
void BM_FirstFrame(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    engine::OffscreenView view(540, 960);
    view.Draw(scene.world, 0);
  }
}
BENCHMARK(BM_FirstFrame)->Unit(benchmark::kMillisecond);

// Two labels change every frame (a timer and a counter): new text textures.
void BM_DrawOffscreenChangingText(benchmark::State& state) {
  Scene scene;
  engine::OffscreenView view(540, 960);
  view.Draw(scene.world, 0);
  int n = 0;
  for (auto _ : state) {
    ++n;
    scene.labels[0]->SetText("Tradutor " + std::to_string(n));
    scene.labels[1]->SetText(std::to_string(n * 7));
    view.Draw(scene.world, 0);
  }
}
BENCHMARK(BM_DrawOffscreenChangingText)->Unit(benchmark::kMillisecond);

// A whole window frame: events, the world's frame, drawing and presenting.
// SDL's offscreen video driver unless SDL_VIDEODRIVER says otherwise; the
// renderer as CATTRANSLATOR_RENDERER chooses (automatic by default).
void BM_WindowFrame(benchmark::State& state) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
  Scene scene;
  engine::WindowHost host;
  std::string error;
  if (!host.Open(&error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  engine::VirtualClock clock(1, 60);
  auto one_frame = [&] { host.RunWithClock(scene.world, clock, {}, [] { return true; }); };
  one_frame();
  for (auto _ : state) one_frame();
  state.SetLabel(host.RendererName());
}
BENCHMARK(BM_WindowFrame)->Unit(benchmark::kMillisecond);

void BM_HitTest(benchmark::State& state) {
  Scene scene;
  engine::Vec2 p{500, 900};
  for (auto _ : state) benchmark::DoNotOptimize(engine::HitTest(scene.world.root(), p));
}
BENCHMARK(BM_HitTest)->Unit(benchmark::kMicrosecond);

void BM_WalkCanvas(benchmark::State& state) {
  Scene scene;
  int nodes = 0;
  for (auto _ : state) {
    nodes = 0;
    engine::WalkCanvas(scene.world.root(), true, [&](const engine::UiNode&) {
      ++nodes;
      return engine::WalkStep::Continue;
    });
  }
  state.counters["nodes"] = nodes;
}
BENCHMARK(BM_WalkCanvas)->Unit(benchmark::kMicrosecond);

// The focus order of the topmost layer: what every Tab, and every drawn
// frame while a focus ring shows, works out.
void BM_FocusOrder(benchmark::State& state) {
  Scene scene;
  engine::PointerRouter pointer(scene.world.root());
  engine::KeyboardFocus keys(scene.world.root(), pointer);
  std::size_t stops = 0;
  for (auto _ : state) stops = keys.Controls().size();
  state.counters["stops"] = static_cast<double>(stops);
}
BENCHMARK(BM_FocusOrder)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
