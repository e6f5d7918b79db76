// Which test ad network the SDK stand-ins start on: the HTTP network only
// when an ad server is named (or asked for by name), else the built-in one
// that fills every request, so a window with no server still gets its ads.
#include <gtest/gtest.h>

#include <string>

#include "engine/platform/setting_group.h"
#include "engine/platform/settings.h"
#include "sdk/ads/http_network.h"
#include "sdk/ads/mobile_ads.h"
#include "sdk/ads/scripted_network.h"
#include "sdk/host/sdk_host.h"
#include "sdk/sdk_fixture.h"

namespace {

class AdNetworkChoiceTest : public sdk_test::SdkWorld {};

TEST_F(AdNetworkChoiceTest, TheHttpNetworkOnlyWithAnAdServer) {
  struct Case {
    const char* name;
    bool headless;
    const char* network;  // ads_network
    const char* server;   // ads_server
    const char* chosen;   // "http", "scripted" or an error's start
  } cases[] = {
      {"window, shipped settings", false, "auto", "", "scripted"},
      {"window with a server", false, "auto", "http://127.0.0.1:9", "http"},
      {"headless with a server", true, "auto", "http://127.0.0.1:9", "scripted"},
      {"scripted by name", false, "scripted", "http://127.0.0.1:9", "scripted"},
      {"http by name", true, "http", "http://127.0.0.1:9", "http"},
      {"http by name, no server", false, "http", "", "setting ads_server: expected an http:// or https:// address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Settings::Reset();
    engine::Settings& s = engine::Settings::Current();
    engine::SettingGroup<sdk::SdkSettings>::Declare(s);
    ASSERT_TRUE(s.SetFromArgument(std::string("ads_network=") + c.network));
    ASSERT_TRUE(s.SetFromArgument(std::string("ads_server=") + c.server));
    sdk::SdkHostOptions options;
    options.headless = c.headless;
    options.settings = engine::SettingGroup<sdk::SdkSettings>::Read(s);
    std::string error;
    const bool started = sdk::StartSdks(world_, options, &error);
    const std::string chosen = !started ? error
                               : dynamic_cast<sdk::ads::HttpAdNetwork*>(sdk::ads::MobileAds::network()) ? "http"
                               : dynamic_cast<sdk::ads::ScriptedNetwork*>(sdk::ads::MobileAds::network()) ? "scripted"
                                                                                                           : "none";
    EXPECT_TRUE(chosen.starts_with(c.chosen)) << chosen;
    sdk::StopSdks();
  }
  engine::Settings::Reset();
}

}  // namespace
