// The cross-promotion subsystem against the real maker server on
// 127.0.0.1, over HTTP and HTTPS, on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "app/crosspromo/crosspromo_support.h"
#include "app/crosspromo/json_helper.h"
#include "engine/core/local_clock.h"
#include "engine/platform/application.h"
#include "engine/storage/preferences.h"
#include "engine/storage/test_files.h"
#include "support/maker_server.h"

namespace {

namespace fs = std::filesystem;
using crosspromo_test::ButtonNames;
using crosspromo_test::CountInfo;
using crosspromo_test::Promo;
using crosspromo_test::Slurp;
using crosspromo_test::Spit;
using engine::Channel;
using testing_app::AppHarness;
using testing_app::HarnessOptions;

const std::string kCataloguePath = "/crosspromo/" + engine::Application::PackageId() + ".json";
constexpr const char* kStart = "2026-01-01 12:00:00";

struct Site {
  explicit Site(bool https, std::string root = {}) {
    fs::create_directories(dir / "state");
    testing_support::MakerServerOptions o;
    o.state_dir = dir / "state";
    o.root = std::move(root);
    o.https = https;
    o.icon_size = 64;
    server = std::make_unique<testing_support::MakerServer>(o);
  }
  // The settings that point the app at the server.
  std::vector<std::pair<std::string, std::string>> Settings(bool https, const std::string& time = kStart) const {
    std::vector<std::pair<std::string, std::string>> s = {{"device_time", time}};
    s.emplace_back("crosspromo_server", https ? server->https() : server->http());
    if (https) s.emplace_back("ca_file", server->ca_file());
    return s;
  }
  std::unique_ptr<AppHarness> Start(bool https, const std::string& time = kStart) const {
    HarnessOptions options;
    options.settings = Settings(https, time);
    options.data_dir = data;
    return std::make_unique<AppHarness>(options);
  }
  nlohmann::json Catalogue() const { return nlohmann::json::parse(Slurp(server->root() + kCataloguePath)); }

  ct_test::ScratchDir scratch;
  fs::path dir = scratch.path();
  std::string data = (dir / "home" / "data").string();
  std::unique_ptr<testing_support::MakerServer> server;
};

int CatalogueRequests(const AppHarness& app) {
  int n = 0;
  for (const std::string& line : app.Traces("web GET "))
    if (line.find(kCataloguePath) != std::string::npos) ++n;
  return n;
}

class CrossPromoOnline : public ::testing::TestWithParam<bool> {};

TEST_P(CrossPromoOnline, FirstStartDownloadsCachesAndBuildsThePanelOnce) {
  const bool https = GetParam();
  Site site(https);
  ASSERT_TRUE(site.server->ok()) << site.server->why_not();
  auto app = site.Start(https);
  app->RunUntil(4);

  EXPECT_EQ(CatalogueRequests(*app), 1);
  const nlohmann::json served = site.Catalogue()["Items"];
  ASSERT_GE(served.size(), 8u);
  // Icons and the one video, saved byte for byte under the entries' names.
  for (const auto& entry : served) {
    const std::string name = entry["name"];
    const std::string icon_file = site.server->root() + std::string(entry["icon"]).substr(std::string(entry["icon"]).find("/crosspromo/"));
    EXPECT_EQ(Slurp(site.data + "/images/" + name + ".png"), Slurp(icon_file)) << name;
    const std::string video = entry["video"];
    EXPECT_EQ(fs::exists(site.data + "/videos/" + name + ".mp4"), !video.empty()) << name;
    if (!video.empty()) {
      EXPECT_EQ(Slurp(site.data + "/videos/" + name + ".mp4"),
                Slurp(site.server->root() + video.substr(video.find("/crosspromo/"))));
    }
  }
  // The cache document: all six members in field order, indented, with the local paths.
  const std::string cache = Slurp(site.data + "/crosspromo.json");
  const auto doc = nlohmann::ordered_json::parse(cache);
  ASSERT_EQ(doc["Items"].size(), served.size());
  std::vector<std::string> keys;
  for (const auto& [k, v] : doc["Items"][0].items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"icon", "iconLocal", "video", "videoLocal", "link", "name"}));
  EXPECT_EQ(doc["Items"][0]["iconLocal"], site.data + "/images/" + std::string(served[0]["name"]) + ".png");
  EXPECT_NE(cache.find("\n            \"icon\": "), std::string::npos) << "pretty-printed";
  EXPECT_EQ(cache, Promo().data.empty() ? "" : app::JsonHelper::ToJson(Promo().data, true));
  // "crossdate": the local time of the load, read back to the second.
  const std::string crossdate = engine::Preferences::GetString("crossdate");
  EXPECT_EQ(crossdate, engine::LocalClock::Format(*engine::LocalClock::ParseIso(kStart)));
  EXPECT_EQ(engine::Preferences::GetString("version"), engine::Application::Version());

  // The panel: built once, both lists in one shuffled order of every app.
  EXPECT_EQ(CountInfo(*app, Channel::Info, "CrossPromo Complete"), 1);
  EXPECT_EQ(CountInfo(*app, Channel::Warning, "RETRY CROSSPROMO"), 0);
  const auto grid = ButtonNames(crosspromo_test::Builder().panelCrossPromo.Get());
  const auto row = ButtonNames(crosspromo_test::Builder().panelCrossButton.Get());
  EXPECT_EQ(grid, row);
  std::vector<std::string> names;
  std::map<std::string, std::string> link_of;
  for (const auto& entry : served) {
    names.push_back(entry["name"]);
    link_of[entry["name"]] = entry["link"];
  }
  EXPECT_TRUE(std::is_permutation(grid.begin(), grid.end(), names.begin(), names.end()));
  EXPECT_NE(grid, names) << "shuffled (seed 1)";
  // Every button opens the link of the app whose name it shows.
  crosspromo_test::ShowWithAncestors(crosspromo_test::Builder().panelCrossPromo.Get());
  for (engine::SceneObject* list : {crosspromo_test::Builder().panelCrossPromo.Get(), crosspromo_test::Builder().panelCrossButton.Get()}) {
    for (const auto& child : list->children()) {
      const std::string name = crosspromo_test::FirstLabel(*child)->text();
      const auto before = app->Traces("open URL ").size();
      ASSERT_TRUE(child->GetComponent<engine::Button>()->Click());
      const auto opened = app->Traces("open URL ");
      ASSERT_EQ(opened.size(), before + 1);
      EXPECT_EQ(opened.back(), "open URL " + link_of[name]);
    }
  }
  // Every request and every cache file is traced.
  const std::string base = https ? site.server->https() : site.server->http();
  EXPECT_EQ(app->Traces("web GET " + base).size(), served.size() + 2);  // the catalogue, the icons, the video
  EXPECT_EQ(app->Traces("web done " + base).size(), served.size() + 2);
  EXPECT_EQ(app->Traces("cache write ").size(), served.size() + 2);  // icons, the video, the document
}

INSTANTIATE_TEST_SUITE_P(Schemes, CrossPromoOnline, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Https" : "Http"; });

// The second start: which stored stamp and version make it read the cache.
TEST(CrossPromoFreshness, SecondStartReadsTheCacheWhileItIsRecent) {
  struct Case {
    const char* what;
    const char* second_start;
    const char* crossdate;  // overrides the stored stamp; nullptr keeps it
    const char* version;    // overrides the stored version; nullptr keeps it
    bool recent;
  };
  const Case cases[] = {
      {"three days exactly", "2026-01-04 12:00:00", nullptr, nullptr, true},
      {"three days and a second", "2026-01-04 12:00:01", nullptr, nullptr, false},
      {"an hour later", "2026-01-01 13:00:00", nullptr, nullptr, true},
      {"clock set back", "2025-12-01 09:00:00", nullptr, nullptr, true},
      {"a new build", "2026-01-01 13:00:00", nullptr, "0.9.0", false},
      {"unreadable stamp", "2026-01-01 13:00:00", "31.12.2025 11:00", nullptr, false},
      {"no stamp", "2026-01-01 13:00:00", "", nullptr, false},
  };
  Site site(false);
  ASSERT_TRUE(site.server->ok()) << site.server->why_not();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(site.data);
    {
      auto first = site.Start(false);
      first->RunUntil(4);
      ASSERT_EQ(CountInfo(*first, Channel::Info, "CrossPromo Complete"), 1);
    }
    auto second = site.Start(false, c.second_start);
    if (c.crossdate && *c.crossdate) engine::Preferences::SetString("crossdate", c.crossdate);
    if (c.crossdate && !*c.crossdate) engine::Preferences::DeleteKey("crossdate");
    if (c.version) engine::Preferences::SetString("version", c.version);
    second->RunUntil(4);
    EXPECT_EQ(CountInfo(*second, Channel::Info, "Crosspromo data is recent"), c.recent ? 1 : 0);
    EXPECT_EQ(CatalogueRequests(*second), c.recent ? 0 : 1);
    // Either way one load, the document rewritten and the stamp renewed; no
    // icon fetched again (they are all cached).
    EXPECT_EQ(CountInfo(*second, Channel::Info, "CrossPromo Complete"), 1);
    EXPECT_EQ(second->Traces("web GET " + site.server->http()).size(), c.recent ? 0u : 1u);
    EXPECT_EQ(second->Traces("cache write " + site.data + "/crosspromo.json").size(), 1u);
    EXPECT_EQ(engine::Preferences::GetString("crossdate"),
              engine::LocalClock::Format(*engine::LocalClock::ParseIso(c.second_start)));
    EXPECT_EQ(engine::Preferences::GetString("version"), engine::Application::Version());
  }
}

TEST(CrossPromoOffline, RetriesEveryTenSecondsAndLoadsOnceTheServerAnswers) {
  Site site(false);
  ASSERT_TRUE(site.server->ok()) << site.server->why_not();
  Spit(site.server->root() + "/faults.json", R"({"offline": true})");
  auto app = site.Start(false);
  app->At(2, "call Crosspromotion.ShowBanner");
  app->RunUntil(25);
  const auto retries = app->TimesOf(Channel::Warning, "JSON DOWNLOAD ERROR, TRYING AGAIN in 10s...");
  ASSERT_EQ(retries.size(), 3u);
  EXPECT_NEAR(retries[1] - retries[0], 10.05, 0.01);  // the wait plus the request's charged latency
  EXPECT_NEAR(retries[2] - retries[1], 10.05, 0.01);
  // Each warning follows the request's own error text as an info line.
  EXPECT_EQ(app->TimesOf(Channel::Info, "Empty reply from server").size(), 3u);
  EXPECT_EQ(app->TimesOf(Channel::Warning, "NO IMAGE FOR BANNER").front(), 2.0);
  EXPECT_FALSE(fs::exists(site.data + "/crosspromo.json"));
  EXPECT_FALSE(engine::Preferences::HasKey("crossdate"));

  fs::remove(site.server->root() + "/faults.json");  // the network is back
  app->RunUntil(60);
  EXPECT_EQ(app->TimesOf(Channel::Warning, "JSON DOWNLOAD ERROR, TRYING AGAIN in 10s...").size(), 3u);
  EXPECT_EQ(CatalogueRequests(*app), 4);
  EXPECT_EQ(CountInfo(*app, Channel::Info, "CrossPromo Complete"), 1);
  EXPECT_EQ(app->Traces("cache write " + site.data + "/crosspromo.json").size(), 1u);
}

// The same with the device's network down rather than the server's.
TEST(CrossPromoOffline, ANetworkThatComesBackLoadsOnce) {
  Site site(false);
  ASSERT_TRUE(site.server->ok()) << site.server->why_not();
  auto app = site.Start(false);
  app->At(0, "network none");
  app->At(15, "network lan");
  app->RunUntil(40);
  EXPECT_EQ(app->TimesOf(Channel::Warning, "JSON DOWNLOAD ERROR, TRYING AGAIN in 10s...").size(), 2u);
  EXPECT_EQ(CatalogueRequests(*app), 3);
  EXPECT_EQ(CountInfo(*app, Channel::Info, "CrossPromo Complete"), 1);
}

// The same start with the server's certificate from a CA the client does
// not know: refused like no answer at all, and retried.
TEST(CrossPromoOffline, ACertificateNoTrustedCaSignedIsRefused) {
  Site site(true);
  ASSERT_TRUE(site.server->ok()) << site.server->why_not();
  HarnessOptions options;
  options.settings = {{"device_time", kStart}, {"crosspromo_server", site.server->https()}};  // no ca_file
  options.data_dir = site.data;
  AppHarness app(options);
  app.RunUntil(12);
  EXPECT_EQ(app.TimesOf(Channel::Warning, "JSON DOWNLOAD ERROR, TRYING AGAIN in 10s...").size(), 2u);
  bool told = false;
  for (const auto& line : app.log().Find(Channel::Info))
    if (line.text.find("SSL certificate problem") != std::string::npos) told = true;
  EXPECT_TRUE(told);
  EXPECT_FALSE(fs::exists(site.data + "/crosspromo.json"));
  EXPECT_FALSE(fs::exists(site.data + "/images"));
}

}  // namespace
