// The app against the HTTP test ad network: the ad endpoints of the maker
// server's routes_ads.py on a loopback port of their own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ads_support.h"
#include "engine/storage/files.h"
#include "engine/storage/preference_store.h"
#include "engine/ui/widgets.h"
#include "engine/storage/test_files.h"
#include "support/http_server.h"

extern char** environ;

namespace {

using ads_test::Ads;
using ads_test::Manager;
using ads_test::Options;
using engine::Channel;
using testing_app::AppHarness;

// /usr/bin/python3 ads_test_server.py routes_ads.py STATE_DIR: prints its
// port, serves until its standard input closes.
class AdServer {
public:
  explicit AdServer(const std::string& state_dir) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string script = std::string(CT_TEST_DIR) + "/app/ads/ads_test_server.py";
    const std::string routes = std::string(CT_TEST_DIR) + "/../tools/maker-server/routes_ads.py";
    std::vector<std::string> words{"/usr/bin/python3", script, routes, state_dir};
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    if (rc != 0) {
      pid_ = -1;
      close(out[0]);
      return;
    }
    FILE* from = fdopen(out[0], "r");
    if (from && std::fscanf(from, "%d", &port_) != 1) port_ = -1;
    if (from) std::fclose(from);
  }
  ~AdServer() {
    if (stdin_ >= 0) close(stdin_);  // the server's cue to stop
    if (pid_ > 0) {
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int port_ = -1;
};

// The maker server itself (tools/maker-server/maker_server.py, HTTP only),
// which imports routes_ads.py beside it; stopped with SIGTERM.
class MakerServer {
public:
  explicit MakerServer(const std::string& state_dir) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> words{"/usr/bin/python3", std::string(CT_TEST_DIR) + "/../tools/maker-server/maker_server.py",
                                   "--state-dir", state_dir, "--no-https"};
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) {
      pid_ = -1;
      close(out[0]);
      return;
    }
    // "maker-server ready http=URL https=- ca=- root=DIR"
    FILE* from = fdopen(out[0], "r");
    char line[4096];
    while (from && std::fgets(line, sizeof line, from)) {
      const std::string text(line);
      if (!text.starts_with("maker-server ready ")) continue;
      const auto at = text.find("http=");
      url_ = text.substr(at + 5, text.find(' ', at) - at - 5);
      break;
    }
    if (from) std::fclose(from);
  }
  ~MakerServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
  }
  const std::string& url() const { return url_; }

private:
  pid_t pid_ = -1;
  std::string url_;
};

struct ServerCase {
  const char* name;
  const char* mode;  // the ads_mode file; "down": no server listens
  std::vector<std::string> errors;  // the app's error lines by 4 s, in order
};

class HttpAdServer : public ::testing::TestWithParam<ServerCase> {};

TEST_P(HttpAdServer, EachAnswerGivesItsLogLinesAndTheAppRunsOn) {
  const ServerCase& c = GetParam();
  ct_test::ScratchDir state;
  std::string server_url;
  std::unique_ptr<AdServer> server;
  if (std::string(c.mode) == "down") {
    // A port that was free a moment ago: nothing listens there now.
    testing_support::HttpServer gone;
    ASSERT_TRUE(gone.Start()) << gone.why_not();
    server_url = gone.Url("");
    gone.Stop();
  } else {
    ASSERT_TRUE(engine::WriteFileAtomic(state.path() + "/ads_mode", std::string(c.mode) + "\n"));
    server = std::make_unique<AdServer>(state.path());
    ASSERT_GT(server->port(), 0) << "the ad server did not start";
    server_url = server->url();
  }
  AppHarness app(Options({{"ads_network", "http"}, {"ads_server", server_url}}));
  app.RunUntil(4);
  std::vector<std::string> errors;
  for (const auto& line : app.log().Find(Channel::Error)) errors.push_back(line.text);
  std::vector<std::string> expected;
  const std::string port = server_url.substr(server_url.rfind(':') + 1);
  for (std::string text : c.errors) {
    if (const auto at = text.find("PORT"); at != std::string::npos) text.replace(at, 4, port);
    expected.push_back(text);
  }
  EXPECT_EQ(errors, expected);
  // Whatever the server did, the launch and the menu come, and the overlay
  // goes.
  app.RunUntil(10.5);
  EXPECT_EQ(Manager().State, "MENU");
  EXPECT_FALSE(Manager().LoadingCanvas->activeSelf());
  // A fill shows the launch app-open ad; anything else falls back to the
  // house interstitial.
  const bool fill = c.errors.empty();
  EXPECT_EQ(app.Traces("ads show app-open").size(), fill ? 1u : 0u);
  EXPECT_EQ(app.log().Count(Channel::Info, "Interstitial is not ready yet"), fill ? 0 : 1);
}

// The four loads' error lines, in the order they fail, with the text of each.
std::vector<std::string> Failures(const std::string& interstitial, const std::string& app_open,
                                  const std::string& rewarded, const std::string& banner) {
  return {"interstitial ad failed to load an ad with error: " + interstitial, "App open error : " + app_open,
          "Rewarded ad failed to load an ad with error: " + rewarded,
          "Banner view failed to load an ad with error : " + banner};
}
std::vector<std::string> Failures(const std::string& text) { return Failures(text, text, text, text); }

// A connection closed early, with this many bytes of each answer unread
// (the decisions and creatives differ in length from kind to kind).
std::vector<std::string> Cut(int interstitial, int app_open, int rewarded, int banner) {
  auto text = [](int left) {
    return "Network error: transfer closed with " + std::to_string(left) + " bytes remaining to read";
  };
  return Failures(text(interstitial), text(app_open), text(rewarded), text(banner));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, HttpAdServer,
    ::testing::Values(ServerCase{"Fill", "fill", {}}, ServerCase{"NoFill", "nofill", Failures("No fill.")},
                      ServerCase{"ServerDown", "down", Failures("Network error: Failed to connect to 127.0.0.1 port PORT: Couldn't connect to server")},
                      ServerCase{"ServerError", "error",
                                 Failures("Internal error: the ad server's decision failed: HTTP/1.0 500 Internal Server Error")},
                      ServerCase{"GarbageDecision", "garbage",
                                 Failures("Internal error: the ad server's decision is not JSON")},
                      ServerCase{"UndecodableCreative", "badcreative",
                                 Failures("Internal error: the creative could not be decoded: not a PNG or JPEG picture")},
                      // The reason is logged as the server gave it, its
                      // newline escaped: one line, nothing forged.
                      ServerCase{"NoFillReasonWithANewline", "forged",
                                 Failures("No fill.\\x0a0.0000 error forged by the ad server")},
                      ServerCase{"DecisionCutMidBody", "cut", Cut(81, 75, 104, 72)},
                      ServerCase{"CreativeCutMidBody", "cutcreative", Cut(2028, 2244, 1902, 569)},
                      // Two bytes a second apart, then the server closes: the
                      // virtual clock stands still while the frame waits, so
                      // the lines are those of any cut answer.
                      ServerCase{"DecisionTrickledThenCut", "trickle", Cut(159, 147, 205, 141)},
                      // Bytes without end: stopped at the decision's and the
                      // creative's size limits, never all taken in.
                      ServerCase{"DecisionWithoutEnd", "endless",
                                 Failures("Internal error: the ad server's decision failed: the answer is larger than "
                                          "65536 bytes")},
                      ServerCase{"CreativeWithoutEnd", "endlesscreative",
                                 Failures("Internal error: the ad server's creative failed: the answer is larger than "
                                          "8388608 bytes")}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(HttpAdsTest, AFilledRewardedAdShowsTheServersCreativeAndPaysItsReward) {
  ct_test::ScratchDir state;
  AdServer server(state.path());
  ASSERT_GT(server.port(), 0);
  AppHarness app(Options({{"ads_network", "http"}, {"ads_server", server.url()}}));
  app.RunUntil(4);
  ASSERT_TRUE(Ads().HasVideo());
  app.At(10.9, "tap TestAd/Close");  // the launch's app-open ad
  app.At(11, "call BellwickManager.ShowRewardVideo Hungry");
  engine::GameObject* creative = app.world().FindPath("TestAd/Creative");
  ASSERT_NE(creative, nullptr);
  const engine::Sprite& sprite = creative->GetComponent<engine::Image>()->sprite;
  ASSERT_TRUE(sprite && sprite->pixels);
  EXPECT_EQ(sprite->pixels->width, 300);
  EXPECT_EQ(sprite->pixels->height, 400);
  app.RunUntil(16.5);  // the server's five-second countdown
  EXPECT_EQ(app.Traces("ads reward rewarded test-rewarded-android unlock 1").size(), 1u);
  EXPECT_TRUE(engine::PlayerPrefs::HasKey("Hungry"));
  // A click opens the server's click-through address.
  app.At(17, "tap TestAd/Creative");
  EXPECT_EQ(app.Traces("open URL https://bellwick.example/ads/click?kind=rewarded").size(), 1u);
}

TEST(HttpAdsTest, TheMakerServerServesTheAdsOfEveryKind) {
  ct_test::ScratchDir state;
  MakerServer server(state.path());
  ASSERT_FALSE(server.url().empty()) << "the maker server did not start";
  AppHarness app(Options({{"ads_network", "http"}, {"ads_server", server.url()}}));
  app.RunUntil(5);
  for (const char* kind : {"interstitial", "app-open", "rewarded", "banner"})
    EXPECT_EQ(app.Traces(std::string("ads loaded ") + kind + " ").size(), 1u) << kind;
  EXPECT_EQ(app.Traces("ads show app-open").size(), 1u);
  EXPECT_TRUE(app.log().Find(Channel::Error).empty());
}

TEST(HttpAdsTest, OfflineEveryLoadFailsWithANetworkErrorWithoutAsking) {
  AppHarness app(Options({{"ads_network", "http"}, {"network", "none"}}));
  app.RunUntil(4);
  EXPECT_TRUE(app.log().Contains(Channel::Error, "App open error : Network error: the device is offline."));
  for (const std::string& line : app.Traces("web ")) EXPECT_EQ(line.find("/ads/"), std::string::npos) << line;
}

}  // namespace
