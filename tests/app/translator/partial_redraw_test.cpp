// The translator screen drawn frame after frame into a view that redraws
// only what changed gives, in every frame, the very pixels of a view that
// draws the whole frame: at rest, with the record button held (the bars
// jump), after the release, with the toast of a short hold.
#include <gtest/gtest.h>

#include "app/app_harness.h"
#include "engine/core/time.h"
#include "engine/host/screenshot.h"

namespace {

using testing_app::AppHarness;

TEST(PartialRedrawTest, RedrawingWhatChangedGivesTheWholeFramesPixels) {
  AppHarness app;
  engine::OffscreenView partial(540, 960);
  engine::OffscreenView whole(540, 960);
  ASSERT_TRUE(partial.IsValid()) << partial.error();
  ASSERT_TRUE(whole.IsValid()) << whole.error();
  struct Step {
    double at;
    const char* action;  // nullptr: none
  };
  const Step steps[] = {{10.5, nullptr},
                        {11.0, "press @APPManager.recbutton"},
                        {12.6, "release @APPManager.recbutton"},
                        {14.0, "press @APPManager.recbutton"},
                        {14.2, "release @APPManager.recbutton"},
                        {16.5, nullptr}};
  int frames = 0, narrowed = 0, mismatched = 0;
  double t = 10.0;
  for (const Step& step : steps) {
    for (; t < step.at; t += 1.0 / 30) {
      app.RunUntil(t);
      partial.Draw(app.world(), engine::Time::timeNs());
      whole.Redraw(app.world(), engine::Time::timeNs());
      ++frames;
      if (partial.LastDrew() && partial.RedrawnPixels() < 540 * 960) ++narrowed;
      if (partial.Pixels().rgba != whole.Pixels().rgba) {
        ++mismatched;
        ADD_FAILURE() << "the frame at " << t << " s differs from the whole frame";
        if (mismatched > 3) return;
      }
    }
    if (step.action) app.At(step.at, step.action);
  }
  EXPECT_GT(narrowed, 0) << "no frame of " << frames << " redrew only what changed";
}

}  // namespace
