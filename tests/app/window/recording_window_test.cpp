// A session in the real window, under an X server of the test's own, driven
// by real X input (xdotool, through the XTest extension) and recorded with
// --record: the translator, the soundboard with a rewarded unlock over the
// maker server's HTTP ad network, a link whose opener cannot start, a
// keyboard focus that its panel's closing ends, the more-apps panel and a
// feedback mail to a loopback SMTP server, ended by SIGTERM. The recording
// then replays headless with no server running, to the window's own log
// line for line, times included (but for the window's own lines). A
// recording cut by SIGKILL replays to its last line: the press just before
// the kill, or the last mark of the seconds after the last input. A session
// ended with requests on their way replays to the same end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app_harness.h"
#include "engine/base/log.h"
#include "engine/host/scenario.h"
#include "engine/host/scenario_player.h"
#include "engine/ui/layout_math.h"
#include "support/app_binary.h"
#include "support/http_server.h"
#include "support/maker_server.h"
#include "support/sandbox.h"
#include "support/smtp_test_server.h"
#include "support/x_server.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using engine::Vec2;

const std::string kPanel = "Canvas/MainScreen/Translator/SoundboardPanel/";
const std::string kList = "Canvas/SettingsMenu/Panel/Scroll/Content/";
const std::string kFeedback = "Canvas/RateUsPanel/PanelFeedback/";

// Where the controls the session uses lie on the canvas, found on the same
// scene headless: each screen is brought up as the window's will be.
std::map<std::string, Vec2> ControlCentres() {
  std::map<std::string, Vec2> at;
  testing_app::HarnessOptions options;
  options.settings = {{"ads_fill", "false"}, {"ads_latency", "0.5"}};
  testing_app::AppHarness app(options);
  auto aim = [&](const std::string& path, engine::Control control = engine::Control::Button) {
    engine::SceneObject* object = app.Find(path);
    if (!object) return;
    const engine::PointerAim a = engine::AimAt(app.world(), *object, control);
    EXPECT_TRUE(a.send) << path << a.note;
    at[path] = a.point;
  };
  app.At(0, "ad next rewarded fill");
  app.RunUntil(10.5);
  aim("Canvas/MainScreen/Translator/TabBar/TabSoundboard");
  aim("Canvas/MainScreen/SettingsButton");
  aim("@APPManager.recbutton", engine::Control::Trigger);
  engine::SceneObject* house = app.Find("Canvas/Crosspromotion/interstitial");
  house->SetActive(true);
  aim("Canvas/Crosspromotion/interstitial/CloseButton");
  house->SetActive(false);
  app.At(11, "tap Canvas/MainScreen/Translator/TabBar/TabSoundboard");
  app.RunUntil(11.5);
  aim("Canvas/MainScreen/Translator/TabBar/TabTranslator");
  aim(kPanel + "Buttons/Purr");
  app.At(12, "tap " + kPanel + "Buttons/Purr");
  app.RunUntil(13);
  aim("TestAd/Close");
  app.At(18.5, "tap TestAd/Close");
  app.At(19, "tap Canvas/MainScreen/Translator/TabBar/TabTranslator");
  app.At(19.5, "tap Canvas/MainScreen/SettingsButton");
  app.RunUntil(20.5);
  aim(kList + "MoreAppsButton");
  aim(kList + "FeedbackButton");
  aim(kList + "PrivacyButton");
  app.At(21, "tap " + kList + "FeedbackButton");
  app.RunUntil(22);
  aim(kFeedback + "userMessage", engine::Control::Field);
  aim(kFeedback + "SendButton");
  return at;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Line {
  std::string stamp, channel, text;
  bool operator==(const Line&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Line& l) { return out << l.stamp << " " << l.channel << " " << l.text; }

// The lines only a window prints: its size and renderer, its sound card,
// where it records.
bool WindowsOwn(const Line& l) {
  return l.text.starts_with("window: ") || l.text.starts_with("audio: ") ||
         l.text == "No sound card: the app runs silent" || l.text.starts_with("recording the session to ");
}

std::vector<Line> Lines(const std::string& text) {
  std::vector<Line> out;
  std::istringstream in(text);
  std::string row;
  while (std::getline(in, row)) {
    std::istringstream words(row);
    Line l;
    if (!(words >> l.stamp >> l.channel)) continue;
    std::getline(words >> std::ws, l.text);
    if (!WindowsOwn(l)) out.push_back(l);
  }
  return out;
}

// Runs a program to its end; its standard output.
std::string Output(const std::string& command, int* status = nullptr) {
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  std::string out;
  if (!pipe) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  const int rc = pclose(pipe);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

class RecordingWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (testing_support::FindOnPath("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed (tools/setup.sh)";
    if (!testing_support::Certificates().why_not.empty()) GTEST_SKIP() << testing_support::Certificates().why_not;
    x_ = std::make_unique<testing_support::XServer>(700, 1100);
    if (!x_->ok()) GTEST_SKIP() << x_->why_not();
    dir_ = fs::temp_directory_path() / ("ct-recording-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "maker");
    centres_ = ControlCentres();
  }
  void TearDown() override {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    std::error_code ec;
    if (HasFailure() && std::getenv("CT_KEEP_FAILED"))
      std::printf("kept %s\n", dir_.c_str());
    else
      fs::remove_all(dir_, ec);
  }

  // The app in its window, recording to rec.scn, its own lines in rec-files/window.log.
  void Launch(const std::vector<std::string>& sets) {
    std::vector<std::string> args = {CT_BINARY, "--record", (dir_ / "rec.scn").string(), "--data-dir",
                                     (dir_ / "data").string(), "--set", "log_file=" + (dir_ / "app.log").string()};
    for (const std::string& s : sets) args.insert(args.end(), {"--set", s});
    // The sandbox's folders, assets and closed default servers, as the
    // replay gets them.
    std::vector<std::string> env = testing_support::SandboxedEnvironment(
        {"DISPLAY=" + x_->display(), "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy", "CATTRANSLATOR_RENDERER=software",
         "CATTRANSLATOR_MAILFROMPASSWORD=" + testing_support::SmtpServerOptions{}.password});
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    ASSERT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
  }

  // Waits (a generous real-time deadline) for the session's own lines
  // (window.log beside the recording) to hold a
  // line containing text, after `after` such lines; its text.
  std::string WaitFor(const std::string& text, int after = 0, std::chrono::seconds deadline = 30s) {
    // After a first miss the session is off its path: the later waits
    // would each cost their whole deadline for nothing.
    if (HasFailure()) return {};
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < until) {
      int seen = 0;
      for (const Line& l : Lines(ReadAll(dir_ / "rec-files" / "window.log")))
        if (l.text.find(text) != std::string::npos && ++seen > after) return l.text;
      std::this_thread::sleep_for(20ms);  // polling a file another process writes
    }
    ADD_FAILURE() << "the window's log never said \"" << text << "\"";
    return {};
  }
  int Count(const std::string& text) {
    int n = 0;
    for (const Line& l : Lines(ReadAll(dir_ / "rec-files" / "window.log"))) n += l.text.find(text) != std::string::npos;
    return n;
  }

  void Xdo(const std::string& args) {
    int status = -1;
    Output("DISPLAY=" + x_->display() + " xdotool " + args, &status);
    ASSERT_EQ(status, 0) << "xdotool " << args;
  }
  void FindWindow() {
    const std::string id = Output("DISPLAY=" + x_->display() + " xdotool search --sync --onlyvisible --name 'Cat Translator'");
    window_ = id.substr(0, id.find('\n'));
    ASSERT_FALSE(window_.empty()) << "no window";
    const std::string geometry = Output("DISPLAY=" + x_->display() + " xdotool getwindowgeometry " + window_);
    const auto at = geometry.find("Geometry: ");
    ASSERT_NE(at, std::string::npos) << geometry;
    ASSERT_EQ(std::sscanf(geometry.c_str() + at, "Geometry: %dx%d", &width_, &height_), 2) << geometry;
  }
  // Moves the real pointer over a control (canvas centre) of the window.
  void MoveTo(const std::string& control) {
    ASSERT_TRUE(centres_.count(control)) << control;
    const engine::CanvasFit fit = engine::FitCanvas(width_, height_);
    const Vec2 p = engine::CanvasToScreen(fit, centres_[control]);
    Xdo("mousemove --window " + window_ + " " + std::to_string(std::lround(p.x)) + " " + std::to_string(std::lround(p.y)));
  }
  // A click on a control; returns when the window has passed it to the app.
  void Click(const std::string& control) {
    const int ups = Count("input pointer up");
    MoveTo(control);
    Xdo("click 1");
    WaitFor("input pointer up", ups);
  }
  // What a user's eye gives a screen that has just come up (its slide-in)
  // before reaching for it.
  static void Look() { std::this_thread::sleep_for(1s); }
  // The house interstitial, which comes up when an opportunity finds no
  // test ad ready, is put away.
  void CloseHouseAd() {
    const int hidden = Count("hide Crosspromotion.interstitial");
    if (Count("show Crosspromotion.interstitial") > hidden) {
      Click("Canvas/Crosspromotion/interstitial/CloseButton");
      WaitFor("hide Crosspromotion.interstitial", hidden);
    }
  }
  void AdMode(const char* mode) { std::ofstream(dir_ / "maker" / "ads_mode") << mode; }

  // The headless replay of the recording: its lines.
  std::vector<Line> Replay(int* status) {
    const testing_support::BinaryRun run =
        testing_support::RunBinary("--headless --script " + (dir_ / "rec.scn").string(), "", "2>/dev/null");
    *status = run.status;
    return Lines(run.out);
  }

  std::unique_ptr<testing_support::XServer> x_;
  fs::path dir_;
  std::map<std::string, Vec2> centres_;
  pid_t pid_ = -1;
  std::string window_;
  int width_ = 0, height_ = 0;
};

TEST_F(RecordingWindowTest, AWindowSessionReplaysHeadlessWithNoServerToTheSameLines) {
  int window_status = -1;
  {
    testing_support::MakerServerOptions o;
    o.state_dir = (dir_ / "maker").string();
    o.https = false;
    o.base_scheme = "http";
    testing_support::MakerServer maker(o);
    ASSERT_TRUE(maker.ok()) << maker.why_not();
    testing_support::SmtpTestServer smtp;
    ASSERT_TRUE(smtp.ok()) << smtp.why_not();
    // Only the rewarded ad fills: the others would cover the screen at
    // moments a real clock cannot name.
    AdMode("nofill");
    Launch({"ads_network=http", "ads_server=" + maker.http(), "crosspromo_server=" + maker.http(),
            "mailServer=localhost",
            "mail_port=" + std::to_string(smtp.port()), "ca_file=" + testing_support::Certificates().ca,
            "mailFrom=sender@bellwick.test", "mailTo=feedback@bellwick.test", "system_language=English",
            "language=English", "url_opener=" + (dir_ / "no-such-opener").string()});
    WaitFor("ads load failed app-open");
    AdMode("fill");
    WaitFor("ads loaded rewarded");
    AdMode("nofill");
    FindWindow();
    WaitFor("hide BellwickManager.LoadingCanvas");
    CloseHouseAd();

    // The translator: a two-second hold of the record button.
    MoveTo("@APPManager.recbutton");
    Xdo("mousedown 1");
    WaitFor("input pointer down");
    WaitFor("sound play", 0);
    const int plays = Count("sound play");
    std::this_thread::sleep_for(2s);  // the user's hold, in real time
    Xdo("mouseup 1");
    WaitFor("input pointer up");
    WaitFor("sound play", plays);
    CloseHouseAd();

    // The soundboard: a locked sound, the rewarded ad, its reward.
    Click("Canvas/MainScreen/Translator/TabBar/TabSoundboard");
    Look();
    Click(kPanel + "Buttons/Purr");
    WaitFor("ads opened rewarded");
    WaitFor("ads reward rewarded");
    Click("TestAd/Close");
    WaitFor("pref set Purr");
    CloseHouseAd();
    Click("Canvas/MainScreen/Translator/TabBar/TabTranslator");

    // The privacy link, whose opener cannot start: the error and the toast.
    Click("Canvas/MainScreen/SettingsButton");
    WaitFor("state SETTINGS");
    Look();
    Click(kList + "PrivacyButton");
    WaitFor("cannot open ");
    WaitFor("toast This link cannot be opened");

    // The more-apps panel; the keyboard's focus in it; then Back (which
    // closes the settings with it) and so ends the focus, with no key.
    const int ribbons = Count("tween backwards Canvas/CP_Ribbon");
    Click(kList + "MoreAppsButton");
    WaitFor("tween backwards Canvas/CP_Ribbon", ribbons);
    Look();
    Xdo("key Tab");
    WaitFor("input keyevent Tab up");
    ASSERT_NE(WaitFor("focus "), "focus none");
    Xdo("key Escape");
    WaitFor("state GAME");
    WaitFor("focus none");

    // A feedback mail, typed for real.
    Click("Canvas/MainScreen/SettingsButton");
    WaitFor("state SETTINGS", 1);
    Look();
    Click(kList + "FeedbackButton");
    WaitFor("state RATEUS");
    Look();
    Click(kFeedback + "userMessage");
    Xdo("type --delay 30 'More purring, please.'");
    WaitFor("input text \".\"");
    Click(kFeedback + "SendButton");
    WaitFor("mail sent");
    ASSERT_TRUE(smtp.NextMail());

    // SIGTERM: the window closes as if the user closed it.
    ::kill(pid_, SIGTERM);
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= until) {
        ADD_FAILURE() << "the window app did not end within 60 s of SIGTERM";
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(20ms);  // polling another process's exit
    }
    pid_ = -1;
    window_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  EXPECT_EQ(window_status, 0);

  const std::string recording = ReadAll(dir_ / "rec.scn");
  EXPECT_EQ(recording.find(testing_support::SmtpServerOptions{}.password), std::string::npos) << "the password is in it";
  std::string error, typed;
  const auto parsed = engine::ParseScenario(recording, "rec.scn", &error);
  ASSERT_TRUE(parsed) << error;
  // The store as SQLite's backup took it; the instance's own lock left out.
  std::vector<std::string> data;
  for (const auto& [path, from] : parsed->data_files) data.push_back(path);
  EXPECT_NE(std::find(data.begin(), data.end(), "prefs.sqlite"), data.end());
  for (const std::string& path : data) {
    EXPECT_NE(path, "instance.lock");
    EXPECT_FALSE(path.ends_with("-wal") || path.ends_with("-shm")) << path;
  }
  EXPECT_NE(recording.find(" opener start "), std::string::npos);
  ASSERT_FALSE(parsed->events.empty());
  EXPECT_EQ(parsed->events.back().kind, engine::ScenarioEvent::Kind::Quit);
  EXPECT_EQ(parsed->events.back().target, "terminated") << "SIGTERM ended it";
  for (const engine::ScenarioEvent& e : parsed->events)
    if (e.kind == engine::ScenarioEvent::Kind::Text) typed += e.target;
  EXPECT_EQ(typed, "More purring, please.") << "typed text is recorded as typed";
  // Another machine: the session's data folder is not there (the replay
  // makes one at its path for the run).
  fs::rename(dir_ / "data", dir_ / "data-of-the-session");

  int replay_status = -1;
  const std::vector<Line> replay = Replay(&replay_status);
  const std::vector<Line> window = Lines(ReadAll(dir_ / "rec-files" / "window.log"));
  EXPECT_EQ(replay_status, 0);
  ASSERT_FALSE(window.empty());
  for (std::size_t i = 0; i < std::max(window.size(), replay.size()); ++i) {
    ASSERT_LT(i, replay.size()) << "the replay stopped before " << window[i];
    ASSERT_LT(i, window.size()) << "the replay went on with " << replay[i];
    ASSERT_EQ(replay[i], window[i]) << "line " << i;
  }
}

// Killed mid-session, the recording holds every event up to the kill and
// replays to the last of them: the window's lines up to that frame.
TEST_F(RecordingWindowTest, ARecordingCutBySigkillReplaysToItsLastEvent) {
  Launch({"ads_network=http", "system_language=English", "language=English"});
  FindWindow();
  WaitFor("hide BellwickManager.LoadingCanvas");
  MoveTo("@APPManager.recbutton");
  Xdo("mousedown 1");
  WaitFor("input pointer down");
  std::this_thread::sleep_for(1500ms);  // the user's hold, in real time
  Xdo("mouseup 1");
  WaitFor("input pointer up");
  Xdo("mousedown 1");
  WaitFor("input pointer down", 1);
  ::kill(pid_, SIGKILL);  // mid-press, as a crash would end it
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;

  std::string error;
  const auto recording = engine::LoadScenario((dir_ / "rec.scn").string(), &error);
  ASSERT_TRUE(recording) << error;
  ASSERT_FALSE(recording->events.empty());
  // The last input is the second press (a mark of a second with nothing
  // to say may follow it).
  const auto input = std::find_if(recording->events.rbegin(), recording->events.rend(),
                                  [](const engine::ScenarioEvent& e) { return e.kind != engine::ScenarioEvent::Kind::Mark; });
  ASSERT_NE(input, recording->events.rend());
  EXPECT_EQ(input->kind, engine::ScenarioEvent::Kind::Pointer) << "the last event is the second press";
  EXPECT_EQ(input->target, "down");
  const std::string last = engine::FormatSeconds(recording->EndTime());
  fs::rename(dir_ / "data", dir_ / "data-of-the-session");

  int status = -1;
  const std::vector<Line> replay = Replay(&status);
  EXPECT_EQ(status, 0);
  // The window's lines up to the frame of the recording's last event.
  std::vector<Line> window;
  for (const Line& l : Lines(ReadAll(dir_ / "rec-files" / "window.log")))
    if (std::stod(l.stamp) <= std::stod(last)) window.push_back(l);
  ASSERT_FALSE(window.empty());
  ASSERT_EQ(replay.size(), window.size()) << "replay ends at " << (replay.empty() ? Line{} : replay.back());
  for (std::size_t i = 0; i < window.size(); ++i) ASSERT_EQ(replay[i], window[i]) << "line " << i;
}

// Killed a while after its last input, the recording holds every event up
// to the kill and marks of the time reached since: it replays to the last
// mark, the answer to the last press included, as the window's lines up to
// that frame.
TEST_F(RecordingWindowTest, ARecordingCutAfterItsLastInputReplaysToItsLastMark) {
  Launch({"ads_network=http", "system_language=English", "language=English"});
  FindWindow();
  WaitFor("hide BellwickManager.LoadingCanvas");
  MoveTo("@APPManager.recbutton");
  Xdo("mousedown 1");
  WaitFor("input pointer down");
  std::this_thread::sleep_for(2500ms);  // the user's hold, in real time
  const int plays = Count("sound play");
  Xdo("mouseup 1");
  WaitFor("input pointer up");
  // The answer comes after the last input: its sounds, one a second.
  WaitFor("sound play", plays + 1);
  // Then a mark well after the last input (the window writes one a second
  // of nothing else to say).
  std::int64_t last_input = -1, mark = -1;
  const auto until = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < until) {
    std::string error;
    if (const auto so_far = engine::LoadScenario((dir_ / "rec.scn").string(), &error)) {
      for (const engine::ScenarioEvent& e : so_far->events) {
        if (e.kind == engine::ScenarioEvent::Kind::Pointer) last_input = e.time_ns;
        if (e.kind == engine::ScenarioEvent::Kind::Mark) mark = e.time_ns;
      }
      if (mark > last_input + 2'000'000'000) break;
    }
    std::this_thread::sleep_for(20ms);  // polling a file another process writes
  }
  ASSERT_GT(mark, last_input + 2'000'000'000) << "no mark two seconds past the last input";
  ::kill(pid_, SIGKILL);  // as a crash would end it
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;

  std::string error;
  const auto recording = engine::LoadScenario((dir_ / "rec.scn").string(), &error);
  ASSERT_TRUE(recording) << error;
  ASSERT_FALSE(recording->events.empty());
  EXPECT_EQ(recording->events.back().kind, engine::ScenarioEvent::Kind::Mark) << "nothing but marks after the release";
  const std::string last = engine::FormatSeconds(recording->EndTime());
  fs::rename(dir_ / "data", dir_ / "data-of-the-session");

  int status = -1;
  const std::vector<Line> replay = Replay(&status);
  EXPECT_EQ(status, 0);
  // The window's lines up to the frame of the last mark.
  std::vector<Line> window;
  for (const Line& l : Lines(ReadAll(dir_ / "rec-files" / "window.log")))
    if (std::stod(l.stamp) <= std::stod(last)) window.push_back(l);
  ASSERT_FALSE(window.empty());
  int after_release = 0;
  for (const Line& l : replay)
    after_release += l.text.starts_with("sound play") && std::stod(l.stamp) * 1e9 > static_cast<double>(last_input);
  EXPECT_GT(after_release, 0) << "the answer after the last input is in the replay";
  ASSERT_EQ(replay.size(), window.size()) << "replay ends at " << (replay.empty() ? Line{} : replay.back());
  for (std::size_t i = 0; i < window.size(); ++i) ASSERT_EQ(replay[i], window[i]) << "line " << i;
}

// SIGTERM while requests are on their way to a server that never answers
// (the visit counter's, whose routine the scene's end stops, and the ad
// decisions, which the ads SDK's end drops): the window takes the app down
// as a headless run does, the requests are cancelled in both, and the
// replay ends with the window's last line.
TEST_F(RecordingWindowTest, ASessionEndedWithARequestOnItsWayReplaysToTheSameEnd) {
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  testing_support::HttpServer never;
  never.Get(".*", [&](const httplib::Request&, httplib::Response& res) {
    std::unique_lock lock(mutex);
    released.wait_for(lock, 60s, [&] { return release; });
    res.status = 503;
  });
  ASSERT_TRUE(never.Start()) << never.why_not();
  const std::string counter = never.Url("/widget/bellwick");
  const std::string decision = never.Url("/ads/decision?kind=app-open");
  Launch({"URL_COUNTER=" + counter, "ads_network=http", "ads_server=" + never.Url(""), "system_language=English",
          "language=English"});
  WaitFor("web GET " + counter);
  WaitFor("web GET " + decision);
  WaitFor("hide BellwickManager.LoadingCanvas");
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  released.notify_all();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Count("web cancelled " + counter), 1) << "the scene's end is in the window's lines";
  EXPECT_EQ(Count("web cancelled " + decision), 1) << "the SDKs' end is in the window's lines";
  fs::rename(dir_ / "data", dir_ / "data-of-the-session");

  int replay_status = -1;
  const std::vector<Line> replay = Replay(&replay_status);
  const std::vector<Line> window = Lines(ReadAll(dir_ / "rec-files" / "window.log"));
  EXPECT_EQ(replay_status, 0);
  ASSERT_FALSE(window.empty());
  for (std::size_t i = 0; i < std::max(window.size(), replay.size()); ++i) {
    ASSERT_LT(i, replay.size()) << "the replay stopped before " << window[i];
    ASSERT_LT(i, window.size()) << "the replay went on with " << replay[i];
    ASSERT_EQ(replay[i], window[i]) << "line " << i;
  }
}

}  // namespace
