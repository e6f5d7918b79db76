// One scenario, played headless on the virtual clock and in the real window
// (under an X server of the test's own) on the real clock with real window
// events: the same trace, at times a frame or two apart. The scenario taps
// a control under the rating panel's backdrop, which must get nothing.
#include <gtest/gtest.h>

#include "support/x_server.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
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
  const std::string command = environment + " " + CT_BINARY + " " + args + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  if (pipe) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    const int rc = pclose(pipe);
    *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  std::vector<Line> lines;
  std::istringstream in(out);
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

// Away from the pacing timer's whole seconds, so that a timer's line and a
// tap's keep their order on a slow real clock.
constexpr const char* kScenario =
    // No test ad covers the app in either run.
    "set ads_network scripted\n"
    "set ads_fill false\n"
    "at 10.5 tap Canvas/MainScreen/SettingsButton\n"
    "at 11.3 tap Canvas/SettingsMenu/Panel/Scroll/Content/RateButton\n"
    "at 11.6 tap Canvas/MainScreen/SettingsButton\n"
    "at 11.7 tap @AudioManager.SoundIcon\n"
    "at 12.2 back\n"
    "at 12.5 tap @AudioManager.SoundIcon\n"
    "at 12.8 quit\n";

TEST(ScenarioInWindowTest, TheWindowPrintsTheHeadlessTraceAndTheBackdropStopsTheTaps) {
  testing_support::XServer x;
  if (!x.ok()) GTEST_SKIP() << x.why_not();
  const fs::path dir = fs::temp_directory_path() / ("ct-window-scenario-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string script = (dir / "backdrop.scn").string();
  std::ofstream(script) << kScenario;

  int headless_status = -1, window_status = -1;
  const std::vector<Line> headless = Traces("", "--headless --script " + script, &headless_status);
  const std::vector<Line> window =
      Traces("DISPLAY=" + x.display() + " SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy CATTRANSLATOR_RENDERER=software",
             "--window --script " + script, &window_status);
  fs::remove_all(dir);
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
  for (std::size_t i = 0; i < headless.size(); ++i) {
    EXPECT_EQ(window[i].text, headless[i].text) << "line " << i;
    // An event lands in the first real frame at or after its time; what
    // timers start drifts by up to a frame per wait on a real clock.
    const double tolerance = headless[i].text.starts_with("input ") ? 0.05 : 0.25;
    EXPECT_LE(std::abs(window[i].seconds - headless[i].seconds), tolerance)
        << headless[i].text << " at " << headless[i].seconds << " (window " << window[i].seconds << ")";
  }
}

}  // namespace
