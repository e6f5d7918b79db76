// One scenario, played headless on the virtual clock and in the real window
// (under an X server of the test's own) on the real clock with real window
// events: the same output line for line, times included, but for the
// window's own lines. The scenario taps a control under the rating panel's
// backdrop, which must get nothing.
#include <gtest/gtest.h>

#include "support/app_binary.h"
#include "support/child_process.h"
#include "support/x_server.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Line {
  std::string stamp;  // as printed: seconds with four decimals
  std::string channel;
  std::string text;
  bool operator==(const Line&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Line& l) { return out << l.stamp << " " << l.channel << " " << l.text; }

// Lines only the window prints: its size and renderer, and the silent
// sound card of the test's machine.
bool WindowsOwn(const Line& l) {
  return l.text.starts_with("window: ") || l.text == "No sound card: the app runs silent";
}

// The trace lines of a run of the binary (stdout only).
std::vector<Line> Traces(const std::string& environment, const std::string& args, int* status) {
  const testing_support::BinaryRun run = testing_support::RunBinary(args, environment + " ", "2>/dev/null");
  *status = run.status;
  std::vector<Line> lines;
  std::istringstream in(run.out);
  std::string row;
  while (std::getline(in, row)) {
    std::istringstream words(row);
    Line line;
    if (!(words >> line.stamp >> line.channel)) continue;
    std::getline(words >> std::ws, line.text);
    if (!WindowsOwn(line)) lines.push_back(line);
  }
  return lines;
}

// The scenario's times, each also in the trace's "input" line.
struct Step {
  double seconds;
  const char* action;
};
// Away from the pacing timer's whole seconds and a second past the start's
// own lines (the splash goes at 10 s, the catalogue's request fails at
// 10.1 s, the launch interstitial's at 11.5 s), so that a timer's or a web
// request's line and a tap's keep their order when the real clock runs
// late.
constexpr Step kSteps[] = {
    {12.5, "tap Canvas/MainScreen/SettingsButton"},
    {13.3, "tap Canvas/SettingsMenu/Panel/Scroll/Content/RateButton"},
    {13.6, "tap Canvas/MainScreen/SettingsButton"},
    {13.7, "tap @AudioManager.SoundIcon"},
    {14.2, "back"},
    {14.5, "tap @AudioManager.SoundIcon"},
};

TEST(ScenarioInWindowTest, TheWindowPrintsTheHeadlessTraceAndTheBackdropStopsTheTaps) {
  testing_support::XServer x;
  if (!x.ok()) GTEST_SKIP() << x.why_not();
  testing_support::TempDir temp;
  const fs::path dir = temp.path();
  const std::string script = (dir / "backdrop.scn").string();
  {
    std::ofstream out(script);
    out << "set ads_network scripted\nset ads_fill false\n";  // no test ad covers the app in either run
    for (const Step& step : kSteps) out << "at " << step.seconds << " " << step.action << "\n";
    out << "at 14.8 quit\n";
  }

  int headless_status = -1, window_status = -1;
  const std::vector<Line> headless = Traces("", "--headless --script " + script, &headless_status);
  // A machine busy enough to hold the window's process over 100 ms moves
  // its clock on (the "stall" line), and every later time with it: such a
  // run is tried again; when every try stalled, the lines before the first
  // stall are still compared.
  std::vector<Line> window;
  const auto is_stall = [](const Line& l) { return l.text.starts_with("stall "); };
  bool stalled = true;
  for (int attempt = 0; attempt < 3 && stalled; ++attempt) {
    window = Traces("DISPLAY=" + x.display() + " SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy CATTRANSLATOR_RENDERER=software",
                    "--window --script " + script, &window_status);
    stalled = std::any_of(window.begin(), window.end(), is_stall);
  }
  EXPECT_EQ(headless_status, 0);
  EXPECT_EQ(window_status, 0);

  // Under the backdrop nothing reacts: no state change, no sound switch.
  auto has = [&](const std::string& text) {
    for (const Line& l : headless)
      if (l.text == text) return true;
    return false;
  };
  EXPECT_TRUE(has("input tap Canvas/MainScreen/SettingsButton (covered by Canvas/RateUsPanel/DarkBG)"));
  EXPECT_TRUE(has("input tap @AudioManager.SoundIcon (covered by Canvas/RateUsPanel/PanelRate/Background)"));
  EXPECT_TRUE(has("input tap @AudioManager.SoundIcon"));
  int toasts = 0;
  for (const Line& l : headless) toasts += l.text.starts_with("toast ");
  EXPECT_EQ(toasts, 1) << "only the tap after the panel closed switches the sound";

  ASSERT_FALSE(headless.empty());
  if (stalled) {
    const std::size_t before = static_cast<std::size_t>(std::find_if(window.begin(), window.end(), is_stall) - window.begin());
    std::printf("the window stalled in every run; comparing its %zu lines before the first stall\n", before);
    for (std::size_t i = 0; i < before; ++i) {
      ASSERT_LT(i, headless.size()) << "the window went on with " << window[i];
      ASSERT_EQ(window[i], headless[i]) << "line " << i;
    }
    return;
  }
  for (std::size_t i = 0; i < std::max(window.size(), headless.size()); ++i) {
    ASSERT_LT(i, window.size()) << "the window stopped before " << headless[i];
    ASSERT_LT(i, headless.size()) << "the window went on with " << window[i];
    ASSERT_EQ(window[i], headless[i]) << "line " << i;
  }
}

}  // namespace
