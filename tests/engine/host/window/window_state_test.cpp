/*
 * Pins down the rules for a desktop window's box: what size a first run gets, when a remembered
 * box is used again, and how that box is stored between runs. Size and place are tested as plain
 * functions of screen rectangles, so no display is needed. The storage tests write a real JSON
 * file below a temporary folder and read it back. A file that can't be used has to end in the same
 * state as no file at all, an empty optional, which the placing code treats as a first run.
 */
#include "engine/host/window/window_state.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/log.h"
#include "engine/storage/files.h"

namespace {

using engine::WindowBox;
using engine::WindowPlace;

// The height is four fifths of the usable height and the width nine sixteenths of that, both
// rounded: 1053 gives 842, and 842 x 9 / 16 = 473.6 gives 474. Where that width doesn't fit, the
// width leads: 400 x 16 / 9 gives 711.
TEST(WindowStateTest, TheFirstSizeIsPortraitAndFillsMostOfTheUsableHeight) {
  struct Case {
    WindowBox usable;
    WindowBox size;
  } cases[] = {
      {{0, 0, 1366, 728}, {0, 0, 327, 582}},     // a small laptop less its panel
      {{0, 27, 1920, 1053}, {0, 0, 474, 842}},   // full HD with a top bar
      {{0, 0, 3840, 2160}, {0, 0, 972, 1728}},   // 4K
      {{0, 0, 400, 1200}, {0, 0, 400, 711}},     // a tall narrow screen: the width decides
  };
  for (const Case& c : cases) {
    // The whole box is compared, so x and y have to stay 0 even where the usable area begins lower
    // down, as in the row with its top at 27.
    const WindowBox got = engine::FirstWindowSize(c.usable);
    EXPECT_EQ(got, c.size) << c.usable.w << " x " << c.usable.h;
  }
}

TEST(WindowStateTest, ASavedPlaceIsKeptOnlyWhileItLiesOnACurrentScreen) {
  // The second screen begins where the first one ends, so a saved x of 2500 lies 580 pixels into
  // it and on no screen of the single list.
  const std::vector<WindowBox> two{{0, 0, 1920, 1050}, {1920, 0, 2560, 1410}};
  const std::vector<WindowBox> one{{0, 0, 1920, 1050}};
  struct Case {
    const char* what;
    std::optional<WindowBox> saved;
    std::vector<WindowBox> screens;
    // Index of the screen to use when the saved box is on none of them. The two "kept" rows name
    // the other screen here to show that a usable box overrules it.
    int preferred;
    WindowPlace expected;
  } cases[] = {
      {"first run", std::nullopt, one, 0, {{0, 0, 473, 840}, true, 0}},
      {"first run on the screen under the pointer", std::nullopt, two, 1, {{0, 0, 635, 1128}, true, 1}},
      {"kept on the first screen", WindowBox{100, 50, 500, 900}, two, 1, {{100, 50, 500, 900}, false, 0}},
      {"kept on the second screen", WindowBox{2500, 100, 600, 1100}, two, 0, {{2500, 100, 600, 1100}, false, 1}},
      {"half off the edge is still on it", WindowBox{1700, 10, 500, 900}, one, 0, {{1700, 10, 500, 900}, false, 0}},
      {"the second screen is gone", WindowBox{2500, 100, 600, 1100}, one, 0, {{0, 0, 573, 1050}, true, 0}},
      {"a sliver on screen counts as off", WindowBox{1900, 100, 500, 900}, one, 0, {{1900, 100, 500, 900}, true, 0}},
      {"far away", WindowBox{-30000, -30000, 500, 900}, two, 0, {{-30000, -30000, 500, 900}, true, 0}},
      {"too tall for the screen: shrunk, pulled back inside", WindowBox{10, 300, 1000, 2000}, one, 0,
       {{10, 0, 525, 1050}, false, 0}},
      {"an empty saved size is a first run", WindowBox{0, 0, 0, 900}, one, 0, {{0, 0, 473, 840}, true, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WindowPlace got = engine::ChooseWindowPlace(c.saved, c.screens, c.preferred);
    EXPECT_EQ(got.centred, c.expected.centred);
    EXPECT_EQ(got.display, c.expected.display);
    EXPECT_EQ(got.box.w, c.expected.box.w);
    EXPECT_EQ(got.box.h, c.expected.box.h);
    // A centred place leaves the position to whoever opens the window, so x and y in the centred
    // rows are not compared. In the shrunk row they are: 1000 x 2000 scales by 1050 / 2000 to 525
    // x 1050, which fits only at y 0.
    if (!c.expected.centred) {
      EXPECT_EQ(got.box.x, c.expected.box.x);
      EXPECT_EQ(got.box.y, c.expected.box.y);
    }
  }
}

class WindowStateFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    // The folder is removed but not made here, because the first save has to create it.
    dir_ = std::filesystem::temp_directory_path() / ("ct-window-state-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Path() const { return (dir_ / "cattranslator" / "window.json").string(); }
  std::filesystem::path dir_;
};

TEST_F(WindowStateFileTest, ASavedBoxComesBackAndTheFolderIsMadeForIt) {
  std::string error;
  ASSERT_TRUE(engine::SaveWindowBox(Path(), {-40, 25, 612, 1088}, &error)) << error;
  EXPECT_EQ(engine::LoadWindowBox(Path()), (WindowBox{-40, 25, 612, 1088}));
  // A second save over an existing file has to replace it completely.
  ASSERT_TRUE(engine::SaveWindowBox(Path(), {5, 6, 7, 8}, &error)) << error;
  EXPECT_EQ(engine::LoadWindowBox(Path()), (WindowBox{5, 6, 7, 8}));
}

TEST_F(WindowStateFileTest, ABrokenFileIsAWarningAndAFirstRun) {
  const char* broken[] = {
      "",
      "{\"x\": 1, \"y\": 2, \"width\": 300}",
      "{\"x\": 1, \"y\": 2, \"width\": 300, \"height\": \"tall\"}",
      "{\"x\": 1, \"y\": 2, \"width\": 300, \"height\": 1e99}",
      "{\"x\": 1, \"y\": 2, \"width\": -300, \"height\": 500}",
      "{\"x\": 99999999999, \"y\": 2, \"width\": 300, \"height\": 500}",
      "[1, 2, 300, 500]",
      "{\"x\": 1, \"y\": 2, \"width\": 300, \"height\": 500",
  };
  EXPECT_EQ(engine::LoadWindowBox(Path()), std::nullopt) << "no file yet";
  for (const char* text : broken) {
    ASSERT_TRUE(engine::CreateDirectories((dir_ / "cattranslator").string()));
    ASSERT_TRUE(engine::WriteFileAtomic(Path(), text));
    // A fresh capture for each text, so a warning about an earlier one can't satisfy the check
    // below.
    engine::LogCapture log;
    EXPECT_EQ(engine::LoadWindowBox(Path()), std::nullopt) << text;
    EXPECT_FALSE(log.Find(engine::Channel::Warning, "window: ").empty()) << text;
  }
}

TEST(WindowStateTest, TheStateFileLivesInTheXdgStateFolder) {
  // The value is copied at once, since the pointer from getenv may not survive the setenv that
  // follows.
  const char* old = std::getenv("XDG_STATE_HOME");
  const std::string saved = old ? old : "";
  ::setenv("XDG_STATE_HOME", "/tmp/ct-state-home", 1);
  EXPECT_EQ(engine::DefaultWindowStateFile(), "/tmp/ct-state-home/cattranslator/window.json");
  // Unset and empty are different states, so a variable that was missing is removed again and not
  // set to an empty string.
  if (old)
    ::setenv("XDG_STATE_HOME", saved.c_str(), 1);
  else
    ::unsetenv("XDG_STATE_HOME");
}

}  // namespace
