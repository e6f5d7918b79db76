// One scenario, played headless on the virtual clock and in the real window
// (under an X server of the test's own) on the real clock with real window
// events: the same output line for line, times included, but for the
// window's own lines. The scenario taps a control under the rating panel's
// backdrop, which must get nothing.
#include <gtest/gtest.h>

#include "support/x_server.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ostream>
#include <cstdio>
#include <filesystem>
#include <fstream>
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

// The lines of a run of the binary (stdout only), but the window's own.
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
    if (!(words >> line.stamp >> line.channel)) continue;
    std::getline(words >> std::ws, line.text);
    if (!WindowsOwn(line)) lines.push_back(line);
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
  // A machine busy enough to hold the window's process over 100 ms moves
  // its clock on (the "stall" line), and every later time with it: such a
  // run is tried again.
  std::vector<Line> window;
  bool stalled = true;
  for (int attempt = 0; attempt < 3 && stalled; ++attempt) {
    window = Traces("DISPLAY=" + x.display() + " SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy CATTRANSLATOR_RENDERER=software",
                    "--window --script " + script, &window_status);
    stalled = std::any_of(window.begin(), window.end(), [](const Line& l) { return l.text.starts_with("stall "); });
  }
  fs::remove_all(dir);
  if (stalled) GTEST_SKIP() << "the window's process stalled in every run: the machine is too busy to compare times";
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
  for (std::size_t i = 0; i < std::max(window.size(), headless.size()); ++i) {
    ASSERT_LT(i, window.size()) << "the window stopped before " << headless[i];
    ASSERT_LT(i, headless.size()) << "the window went on with " << window[i];
    ASSERT_EQ(window[i], headless[i]) << "line " << i;
  }
}

}  // namespace
