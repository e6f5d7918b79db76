#include "app/counter/track.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_harness.h"
#include "app/app_settings.h"
#include "app/shell/bellwick_config.h"
#include "engine/platform/settings.h"
#include "engine/platform/application.h"
#include "support/child_process.h"
#include "support/http_recorder.h"
#include "support/sandbox.h"

namespace {

using namespace std::chrono_literals;
using engine::Channel;
using testing_app::AppHarness;
using testing_app::HarnessOptions;
using testing_support::HttpRecorder;

constexpr const char* kWarning = "DON'T FORGET TO ADD STATCOUNTER!";

// The shipped configuration record with other counter addresses.
std::string ConfigWith(const testing_support::TempDir& dir, const std::string& android, const std::string& ios) {
  std::ifstream in(std::string(CT_SOURCE_ASSETS) + "/config/bellwick.json");
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::ordered_json config = nlohmann::ordered_json::parse(text.str());
  config["android_stat"] = android;
  config["ios_stat"] = ios;
  const std::string path = dir.path() + "/bellwick.json";
  std::ofstream(path) << config.dump(4);
  return path;
}

// Headers the app set, in order: all but the HTTP library's own.
std::vector<std::vector<std::string>> AppHeaders(const nlohmann::json& request) {
  static const std::set<std::string> kLibrary{"Host", "Accept", "Accept-Encoding", "Connection"};
  std::vector<std::vector<std::string>> out;
  for (const auto& h : request.at("headers"))
    if (!kLibrary.contains(h.at(0).get<std::string>())) out.push_back(h.get<std::vector<std::string>>());
  return out;
}

// The counters' requests: every web request sent but the cross-promotion
// catalogue's, which the app also asks for at start.
std::vector<std::string> CounterGets(AppHarness& app) {
  std::vector<std::string> out;
  for (const std::string& line : app.Traces("web GET "))
    if (line.find("/crosspromo/") == std::string::npos) out.push_back(line);
  return out;
}

// Each connection error the web layer reports is one log line of the app,
// an ordinary message with the request's error text.
void ExpectOneLinePerFailure(AppHarness& app, std::size_t failures) {
  std::multiset<std::string> errors;
  for (const std::string& line : app.Traces("web failed ")) {
    if (line.find("/crosspromo/") != std::string::npos) continue;  // the catalogue's own
    if (const auto at = line.find(": connection error: "); at != std::string::npos) errors.insert(line.substr(at + 20));
  }
  EXPECT_EQ(errors.size(), failures);
  std::multiset<std::string> logged;
  for (const auto& line : app.log().lines())
    if (line.channel != Channel::Trace && errors.contains(line.text)) {
      EXPECT_EQ(line.channel, Channel::Info) << line.text;
      logged.insert(line.text);
    }
  EXPECT_EQ(logged, errors);
}

TEST(TrackTest, CountersAreRequestedAtStartWithTheTwoHeadersInOrder) {
  HttpRecorder server;
  ASSERT_TRUE(server.ok()) << server.why_not();
  const testing_support::ReservedPort closed;
  ASSERT_TRUE(closed.ok());
  struct Case {
    const char* name;
    std::string android, ios, counter;
    std::set<std::string> requested;  // paths the server sees
    int warnings;
    std::size_t failures;  // connection errors, one log line each
  };
  const Case cases[] = {
      {"both addresses set", server.Url("/stat/cattranslator/android"), server.Url("/stat/cattranslator/ios"),
       server.Url("/widget/bellwick"), {"/stat/cattranslator/android", "/widget/bellwick"}, 0, 0},
      {"ios_stat empty", server.Url("/stat/cattranslator/android"), "", server.Url("/widget/bellwick"),
       {"/stat/cattranslator/android", "/widget/bellwick"}, 1, 0},
      {"android_stat empty", "", server.Url("/stat/cattranslator/ios"), server.Url("/widget/bellwick"),
       {"/widget/bellwick"}, 1, 1},
      // The address is used as configured: no query added, none dropped.
      {"an HTTP error status", server.Url("/stat/cattranslator/android?src=app"), "x", server.Url("/no/such/counter"),
       {"/stat/cattranslator/android?src=app", "/no/such/counter"}, 0, 0},
      {"no server to answer", closed.Url("/stat/a/android"), "x", closed.Url("/widget/bellwick"), {}, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    HarnessOptions options;
    options.fps = 60;
    options.config_file = ConfigWith(dir, c.android, c.ios);
    options.settings = {{"URL_COUNTER", c.counter}};
    AppHarness app(options);
    app.RunUntil(1);

    std::set<std::string> paths;
    for (std::size_t i = 0; i < c.requested.size(); ++i) {
      auto request = server.NextRequest();
      ASSERT_TRUE(request);
      EXPECT_EQ((*request)["method"], "GET");
      paths.insert((*request)["path"].get<std::string>());
      EXPECT_EQ(AppHeaders(*request), (std::vector<std::vector<std::string>>{
                                          {"referer", engine::Application::ProductName() + " Android"},
                                          {"User-Agent", app::Track::kUserAgent}}));
    }
    EXPECT_EQ(paths, c.requested);
    EXPECT_EQ(app.log().Count(Channel::Warning, kWarning), c.warnings);
    ExpectOneLinePerFailure(app, c.failures);
    EXPECT_EQ(CounterGets(app).size(), 2u) << "both requests go out, whatever their address";
    // Nothing more: no retry.
    app.RunUntil(5);
    EXPECT_EQ(CounterGets(app).size(), 2u);
    EXPECT_FALSE(server.NextRequest(100ms));
    EXPECT_TRUE(app.Traces("toast").empty());
  }
}

// An installed copy reaches nothing on the user's own machine: the
// counters are the maker's, over HTTPS (tools/run.sh points them at its
// local server). Read, not requested: no test reaches a shipped address.
TEST(TrackTest, TheShippedAddressesAreTheMakersSiteNotThisMachine) {
  std::string error;
  const auto config = app::LoadBellwickConfig(std::string(CT_SOURCE_ASSETS) + "/config/bellwick.json", CT_SOURCE_ASSETS,
                                              &error, app::ClipLoading::Later);
  ASSERT_TRUE(config) << error;
  engine::Settings settings;
  app::DeclareAppSettings(settings);
  EXPECT_EQ(config->android_stat, "https://bellwick.example/stat/cattranslator/android");
  EXPECT_EQ(config->ios_stat, "https://bellwick.example/stat/cattranslator/ios");
  EXPECT_EQ(settings.Get("URL_COUNTER"), "https://bellwick.example/widget/bellwick");
  // No default of any setting names this machine either.
  for (const auto& d : settings.Declared())
    for (const char* local : {"127.0.0.1", "localhost", "[::1]"})
      EXPECT_EQ(d.default_value.find(local), std::string::npos) << d.key << " = " << d.default_value;
}

TEST(TrackTest, TheShippedAddressesPointAtTheMakerServersCounters) {
  HarnessOptions options;
  options.shipped_addresses = true;  // the network is down: nothing is sent
  AppHarness app(options);
  app.RunUntil(0.5);
  const auto gets = CounterGets(app);
  ASSERT_EQ(gets.size(), 2u);
  EXPECT_TRUE(gets[0].starts_with("web GET https://bellwick.example/stat/cattranslator/android (referer: ")) << gets[0];
  EXPECT_TRUE(gets[1].starts_with("web GET https://bellwick.example/widget/bellwick (referer: ")) << gets[1];
  EXPECT_EQ(app.log().Count(Channel::Warning, kWarning), 0);
}

}  // namespace
