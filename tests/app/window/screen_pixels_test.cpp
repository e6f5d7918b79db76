// Screens as drawn, read pixel by pixel at the default window's scale: the
// rating panel's Confirm reads while it waits for a star, and nothing of the
// answer bubble's decoration hides under its close button.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/app_harness.h"
#include "engine/host/screenshot.h"
#include "engine/ui/layout_math.h"
#include "engine/ui/widgets.h"

namespace {

using engine::PixelImage;
using engine::Rect;
using testing_app::AppHarness;

constexpr int kW = 540, kH = 960;  // the default window: half the canvas
constexpr float kScale = kW / static_cast<float>(engine::kCanvasWidth);

struct Rgb {
  int r, g, b;
};
Rgb At(const PixelImage& f, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * f.width + x) * 4;
  return {f.rgba[i], f.rgba[i + 1], f.rgba[i + 2]};
}
// WCAG's relative luminance and contrast ratio.
double Luminance(Rgb c) {
  auto channel = [](int v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}
double Contrast(Rgb a, Rgb b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// An object's rectangle in the frame's pixels.
struct Box {
  int x0, y0, x1, y1;
};
Box PixelsOf(const engine::SceneObject& o) {
  const Rect r = engine::WorldRect(o);
  return {static_cast<int>(r.x * kScale), static_cast<int>(r.y * kScale), static_cast<int>((r.x + r.w) * kScale),
          static_cast<int>((r.y + r.h) * kScale)};
}

PixelImage Draw(AppHarness& app) {
  engine::OffscreenView view(kW, kH);
  EXPECT_TRUE(view.IsValid()) << view.error();
  view.Draw(app.world());
  return view.Pixels();
}

testing_app::HarnessOptions Screens() {
  testing_app::HarnessOptions options;
  options.settings = {{"language", "English"}, {"system_language", "English"}, {"ads_fill", "false"}};
  return options;
}

// Large bold text on a button: at least 3 to 1 (WCAG's large-text rule).
TEST(ScreenPixels, TheConfirmLabelReadsOnItsGreyedButtonBeforeAStarIsChosen) {
  AppHarness app(Screens());
  ASSERT_TRUE(app.ok());
  app.At(10.5, "tap Canvas/MainScreen/SettingsButton");
  app.At(11, "tap Canvas/SettingsMenu/Panel/Scroll/Content/RateButton");
  app.RunUntil(11.5);
  engine::SceneObject* accept = app.Find("Canvas/RateUsPanel/PanelRate/acceptButton");
  ASSERT_NE(accept, nullptr);
  ASSERT_FALSE(accept->GetComponent<engine::Button>()->interactable());
  const PixelImage frame = Draw(app);
  ASSERT_EQ(frame.width, kW);

  const Box button = PixelsOf(*accept);
  const int mid = (button.y0 + button.y1) / 2;
  const Rgb ground = At(frame, button.x0 + 12, mid);  // left of the label
  double best = 1;
  for (int y = button.y0 + 8; y < button.y1 - 8; ++y)
    for (int x = button.x0 + 40; x < button.x1 - 40; ++x) best = std::max(best, Contrast(At(frame, x, y), ground));
  EXPECT_GE(best, 3.0) << "the greyed Confirm's label stands out from its button by only " << best << " to 1";
}

// The paws drawn on the bubble lie clear of its close button, not half
// under it.
TEST(ScreenPixels, NoPawOfTheAnswerBubbleLiesUnderItsCloseButton) {
  AppHarness app(Screens());
  ASSERT_TRUE(app.ok());
  const std::string panel = "Canvas/MainScreen/Translator/TranslatorPanel/";
  app.At(10.5, "tap " + panel + "CatToHumanButton");
  app.At(10.6, "press @APPManager.recbutton");
  app.At(12.1, "release @APPManager.recbutton");
  app.RunUntil(17.5);
  engine::SceneObject* close = app.Find(panel + "popup_msg/CloseButton");
  ASSERT_NE(close, nullptr);
  ASSERT_TRUE(close->activeInHierarchy()) << "the answer is not shown";
  const PixelImage frame = Draw(app);
  ASSERT_EQ(frame.width, kW);

  // Around the button: its square grown by 12 pixels, outside its circle.
  const Box b = PixelsOf(*close);
  const float cx = (b.x0 + b.x1) / 2.0f, cy = (b.y0 + b.y1) / 2.0f, radius = (b.x1 - b.x0) / 2.0f + 1;
  int paw = 0;
  for (int y = std::max(0, b.y0 - 12); y < std::min(kH, b.y1 + 12); ++y)
    for (int x = std::max(0, b.x0 - 12); x < std::min(kW, b.x1 + 12); ++x) {
      if (std::hypot(x - cx, y - cy) <= radius) continue;
      const Rgb c = At(frame, x, y);
      // The paws' faint orange on the cream bubble.
      paw += c.r > 200 && c.r - c.g > 30;
    }
  EXPECT_EQ(paw, 0) << paw << " pixels of a paw show beside the close button";
}

}  // namespace
