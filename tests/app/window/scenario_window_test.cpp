// One scenario, played headless on the virtual clock and in the real window
// (under an X server of the test's own) on the real clock with real window
// events: the same trace, each input in the first frame at or after its
// time. The scenario taps a control under the rating panel's backdrop,
// which must get nothing.
//
// How late the window's frames come is this machine's speed and load (a
// frame that first draws a screen can take a good part of a second on a
// busy machine), so it is not held to a figure: every line is there, none
// before its time, no input waits past a frame that came after its time,
// and what an input does at once comes in its frame, in order.
#include <gtest/gtest.h>

#include "support/app_binary.h"
#include "support/child_process.h"
#include "support/x_server.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Line {
  double seconds = 0;
  std::string text;
};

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
    std::string channel;
    if (!(words >> line.seconds >> channel) || channel != "trace") continue;
    std::getline(words >> std::ws, line.text);
    lines.push_back(line);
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
  const std::vector<Line> window =
      Traces("DISPLAY=" + x.display() + " SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy CATTRANSLATOR_RENDERER=software",
             "--window --script " + script, &window_status);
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

  ASSERT_EQ(window.size(), headless.size());
  // Every line is there, none before its time. Their order is not held:
  // the app's own timelines (the start's consent steps and ad loads, the
  // interstitial's reload every 6 s, the catalogue's retry every 10 s) run
  // on the real clock beside the scenario's, and interleave with its lines
  // by how late the window's frames came.
  std::multimap<std::string, double> due;  // headless lines: text, time
  for (const Line& l : headless) due.emplace(l.text, l.seconds);
  for (const Line& l : window) {
    const auto it = due.lower_bound(l.text);
    if (it == due.end() || it->first != l.text) {
      ADD_FAILURE() << "\"" << l.text << "\" at " << l.seconds << " is not in the headless run, or not as often";
      continue;
    }
    // What timers start drifts by up to a frame per wait on a real clock.
    EXPECT_GE(l.seconds, it->second - 0.05) << l.text << " at " << l.seconds << " (headless " << it->second << ")";
    due.erase(it);
  }
  // What an input does at once comes in the same order, headless in its
  // frame, in the window in its frame or the next (the window handles the
  // events a tap pushes in the frame after it).
  const auto inputs = [](const std::vector<Line>& lines) {
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].text.starts_with("input ")) at.push_back(i);
    return at;
  };
  const std::vector<std::size_t> headless_inputs = inputs(headless), window_inputs = inputs(window);
  ASSERT_EQ(window_inputs.size(), headless_inputs.size());
  const auto effects = [](const std::vector<Line>& lines, std::size_t input, int frames) {
    std::vector<std::string> out;
    double frame = lines[input].seconds;
    for (std::size_t i = input + 1; i < lines.size() && !lines[i].text.starts_with("input "); ++i) {
      if (lines[i].seconds != frame && --frames == 0) break;
      frame = lines[i].seconds;
      out.push_back(lines[i].text);
    }
    return out;
  };
  for (std::size_t k = 0; k < headless_inputs.size(); ++k) {
    const std::vector<std::string> wanted = effects(headless, headless_inputs[k], 1);
    const std::vector<std::string> got = effects(window, window_inputs[k], 2);
    // A late frame may also hold lines of the app's own timelines.
    std::size_t found = 0;
    for (const std::string& line : got) found += found < wanted.size() && line == wanted[found];
    EXPECT_EQ(found, wanted.size()) << window[window_inputs[k]].text << " at " << window[window_inputs[k]].seconds
                                    << " did not do at once what it does headless";
  }
  // An input lands in the first frame at or after its time: no line of the
  // window's came from a frame between the two.
  std::size_t step = 0;
  for (std::size_t i = 0; i < window.size(); ++i) {
    if (!window[i].text.starts_with("input ")) continue;
    ASSERT_LT(step, std::size(kSteps)) << window[i].text;
    const double due = kSteps[step++].seconds;
    EXPECT_GE(window[i].seconds, due - 1e-4) << window[i].text;
    for (std::size_t j = 0; j < i; ++j)
      EXPECT_FALSE(window[j].seconds >= due && window[j].seconds < window[i].seconds - 1e-4)
          << window[i].text << " due at " << due << " waited past the frame at " << window[j].seconds << " ("
          << window[j].text << ") to " << window[i].seconds;
  }
  EXPECT_EQ(step, std::size(kSteps)) << "an input line is missing";
  if (::testing::Test::HasFailure())
    for (std::size_t i = 0; i < window.size(); ++i)
      std::printf("%3zu  headless %8.4f %s\n     window   %8.4f %s\n", i, headless[i].seconds, headless[i].text.c_str(),
                  window[i].seconds, window[i].text.c_str());
}

}  // namespace
