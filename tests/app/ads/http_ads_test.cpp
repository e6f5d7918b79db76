// The app against the HTTP test ad network: the ad endpoints of the maker
// server's routes_ads.py on a loopback port of their own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "ads_support.h"
#include "engine/storage/files.h"
#include "engine/storage/preferences.h"
#include "engine/ui/widgets.h"
#include "engine/storage/test_files.h"
#include "support/child_process.h"
#include "support/maker_server.h"
#include "support/sandbox.h"

namespace {

using ads_test::Ads;
using ads_test::Manager;
using ads_test::Options;
using engine::Channel;
using testing_app::AppHarness;
using namespace std::chrono_literals;

// /usr/bin/python3 ads_test_server.py routes_ads.py STATE_DIR: prints its
// port, serves until its standard input closes (bounded: see ChildProcess).
class AdServer {
public:
  explicit AdServer(const std::string& state_dir)
      : process_({"/usr/bin/python3", std::string(CT_TEST_DIR) + "/app/ads/ads_test_server.py",
                  std::string(CT_TEST_DIR) + "/../tools/maker-server/routes_ads.py", state_dir}) {
    if (!process_.ok()) return;
    if (const auto line = process_.ReadLine(20s)) port_ = std::atoi(line->c_str());
  }
  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
  testing_support::ChildProcess process_;
  int port_ = -1;
};

// Where an answer is cut short.
enum class CutAt {
  kNowhere,
  kHalfTheDecision,      // "cut": half the decision's body, then the server hangs up
  kHalfTheCreative,      // "cutcreative": half the creative's
  kTwoBytesOfDecision,   // "trickle": a byte, a second later another, then it hangs up
};

// The ad kinds in the order their loads fail at start, with the app's line
// for each.
struct KindLine {
  const char* kind;
  const char* line;
};
constexpr KindLine kKinds[] = {{"interstitial", "interstitial ad failed to load an ad with error: "},
                               {"app-open", "App open error : "},
                               {"rewarded", "Rewarded ad failed to load an ad with error: "},
                               {"banner", "Banner view failed to load an ad with error : "}};

struct ServerCase {
  const char* name;
  const char* mode;  // the ads_mode file; "down": no server listens
  std::vector<std::string> errors;  // the app's error lines by 4 s, in order
  CutAt cut = CutAt::kNowhere;      // or these lines, from the answers' lengths
};

// The length of what the server answers when it fills (the cut modes cut
// these very answers), read from the server itself.
std::size_t ServedLength(const std::string& server_url, const std::string& path) {
  httplib::Client client(server_url);
  client.set_connection_timeout(20);
  client.set_read_timeout(20);
  const auto answer = client.Get(path);
  EXPECT_TRUE(answer && answer->status == 200) << path;
  return answer ? answer->body.size() : 0;
}

// The four loads' error lines when every answer is cut: "transfer closed
// with N bytes remaining to read", N from the lengths the server serves.
std::vector<std::string> CutLines(CutAt cut, const std::string& server_url, const std::string& state_dir,
                                  const char* mode) {
  EXPECT_TRUE(engine::WriteFileAtomic(state_dir + "/ads_mode", "fill\n"));
  std::vector<std::string> out;
  for (const KindLine& k : kKinds) {
    const std::string path = cut == CutAt::kHalfTheCreative
                                 ? "/ads/creative/" + std::string(k.kind) + ".png"
                                 : "/ads/decision?kind=" + std::string(k.kind) + "&unit=length";
    const std::size_t length = ServedLength(server_url, path);
    const std::size_t sent = cut == CutAt::kTwoBytesOfDecision ? 2 : length / 2;
    out.push_back(std::string(k.line) + "Network error: transfer closed with " + std::to_string(length - sent) +
                  " bytes remaining to read");
  }
  EXPECT_TRUE(engine::WriteFileAtomic(state_dir + "/ads_mode", std::string(mode) + "\n"));
  return out;
}

class HttpAdServer : public ::testing::TestWithParam<ServerCase> {};

TEST_P(HttpAdServer, EachAnswerGivesItsLogLinesAndTheAppRunsOn) {
  const ServerCase& c = GetParam();
  ct_test::ScratchDir state;
  std::string server_url;
  std::optional<AdServer> server;
  const testing_support::ReservedPort down;  // bound, never listening
  std::vector<std::string> expected = c.errors;
  if (std::string(c.mode) == "down") {
    ASSERT_TRUE(down.ok());
    server_url = down.Url();
  } else {
    ASSERT_TRUE(engine::WriteFileAtomic(state.path() + "/ads_mode", std::string(c.mode) + "\n"));
    server.emplace(state.path());
    ASSERT_GT(server->port(), 0) << "the ad server did not start";
    server_url = server->url();
    if (c.cut != CutAt::kNowhere) expected = CutLines(c.cut, server_url, state.path(), c.mode);
  }
  AppHarness app(Options({{"ads_network", "http"}, {"ads_server", server_url}}));
  app.RunUntil(4);
  std::vector<std::string> errors;
  for (const auto& line : app.log().Find(Channel::Error)) errors.push_back(line.text);
  const std::string port = server_url.substr(server_url.rfind(':') + 1);
  for (std::string& text : expected)
    if (const auto at = text.find("PORT"); at != std::string::npos) text.replace(at, 4, port);
  EXPECT_EQ(errors, expected);
  // Whatever the server did, the launch and the menu come, and the overlay
  // goes.
  app.RunUntil(10.5);
  EXPECT_EQ(Manager().State, app::AppState::Menu);
  EXPECT_FALSE(Manager().LoadingCanvas->activeSelf());
  // A fill shows the launch app-open ad; anything else falls back to the
  // house interstitial.
  const bool fill = expected.empty();
  EXPECT_EQ(app.Traces("ads show app-open").size(), fill ? 1u : 0u);
  EXPECT_EQ(app.log().Count(Channel::Info, "Interstitial is not ready yet"), fill ? 0 : 1);
}

// The four loads' error lines, each with this text.
std::vector<std::string> Failures(const std::string& text) {
  std::vector<std::string> out;
  for (const KindLine& k : kKinds) out.push_back(k.line + text);
  return out;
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
                      ServerCase{"DecisionCutMidBody", "cut", {}, CutAt::kHalfTheDecision},
                      ServerCase{"CreativeCutMidBody", "cutcreative", {}, CutAt::kHalfTheCreative},
                      // Two bytes a second apart, then the server closes: the
                      // virtual clock stands still while the frame waits, so
                      // the lines are those of any cut answer.
                      ServerCase{"DecisionTrickledThenCut", "trickle", {}, CutAt::kTwoBytesOfDecision},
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
  engine::SceneObject* creative = app.world().FindPath("TestAd/Creative");
  ASSERT_NE(creative, nullptr);
  const engine::Sprite& sprite = creative->GetComponent<engine::Image>()->sprite();
  ASSERT_TRUE(sprite && sprite->pixels);
  EXPECT_EQ(sprite->pixels->width, 300);
  EXPECT_EQ(sprite->pixels->height, 400);
  app.RunUntil(16.5);  // the server's five-second countdown
  EXPECT_EQ(app.Traces("ads reward rewarded test-rewarded-linux unlock 1").size(), 1u);
  EXPECT_TRUE(engine::Preferences::HasKey("Hungry"));
  // A click opens the server's click-through address.
  app.At(17, "tap TestAd/Creative");
  EXPECT_EQ(app.Traces("open URL https://bellwick.example/ads/click?kind=rewarded").size(), 1u);
}

// Right after a rewarded ad closed, while the next one still loads over
// HTTP, Watch ends as the state of the ads says: the opportunity is open
// again, so the overlay, the interstitial and the sound; a locked track
// tapped then, with the opportunity used, is the soundboard's dead end
// (nothing at all); once the reload is in, Watch shows the rewarded ad.
TEST(HttpAdsTest, WatchRightAfterARewardedAdClosedEndsAsTheAdsStateSays) {
  ct_test::ScratchDir state;
  AdServer server(state.path());
  ASSERT_GT(server.port(), 0);
  AppHarness app(Options({{"ads_network", "http"}, {"ads_server", server.url()}}));
  ads_test::NoSplash();
  const std::string opener = "tap Canvas/MainScreen/Translator/TranslatorPanel/RewardOfferButton";
  const std::string watch = "tap Canvas/RewardPanel/Panel/continueBT";
  app.RunUntil(1.9);
  ASSERT_TRUE(Ads().HasVideo());
  ASSERT_TRUE(Ads().InterstitialIsLoaded());
  app.At(2, opener);
  app.At(2.5, watch);  // the pacing restarts: the next opportunity opens at 8 s
  app.RunUntil(7.65);  // the server's five-second countdown, then the reward
  ASSERT_TRUE(engine::Preferences::HasKey("Hungry"));
  // The next rewarded ad takes 3 s to come.
  app.At(7.65, "latency " + server.url() + "/ads/decision?kind=rewarded 3");
  app.At(7.7, "tap TestAd/Close");
  app.At(8.1, opener);
  app.At(8.2, watch);
  EXPECT_FALSE(Ads().HasVideo());
  EXPECT_EQ(app.InterstitialShows(), (std::vector<double>{8.2}));
  EXPECT_TRUE(engine::Preferences::HasKey("Purr"));
  app.At(9.5, "tap TestAd/Close");  // the interstitial
  EXPECT_EQ(app.Traces("sound play Purr ").size(), 1u);
  const auto lines = app.log().lines().size();
  app.At(9.8, "call APPManager.PlayMusic 1");
  EXPECT_EQ(app.log().lines().size(), lines + 1);  // only the call's own trace
  EXPECT_FALSE(engine::Preferences::HasKey("music1"));
  app.RunUntil(11);
  ASSERT_TRUE(Ads().HasVideo());
  app.At(11, opener);
  app.At(11.5, watch);
  EXPECT_EQ(app.Traces("ads show rewarded").size(), 2u);
  EXPECT_EQ(Ads().item, "Angry");
}

TEST(HttpAdsTest, TheMakerServerServesTheAdsOfEveryKind) {
  ct_test::ScratchDir state;
  testing_support::MakerServerOptions options;
  options.state_dir = state.path();
  options.https = false;
  testing_support::MakerServer server(options);
  ASSERT_TRUE(server.ok()) << server.why_not();
  AppHarness app(Options({{"ads_network", "http"}, {"ads_server", server.http()}}));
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
