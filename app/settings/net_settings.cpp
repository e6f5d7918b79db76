/*
 * Registers the network settings, giving each field its name, default, help text and, for most, a
 * limit on what it accepts. Numbers carry a lowest and a highest value, in seconds.
 */
#include "app/settings/net_settings.h"

#include <string_view>

#include "engine/platform/application.h"

namespace app {

void NetSettings::Fields(engine::SettingGroup<NetSettings>& f) {
  using S = NetSettings;
  // ReachabilityName must yield words from this list, or a recorded value would fail the check
  // when read back.
  f.Text(&S::network, "network", "auto",
         "network reachability: auto (the machine's interfaces; lan when headless), none, lan or carrier")
      .OneOf({"auto", "none", "lan", "carrier"})
      // A recording replays the network the session had.
      .RecordedAs([] { return std::string(engine::ReachabilityName(engine::Application::InternetReachability())); });
  f.Text(&S::ca_file, "ca_file", "",
         "PEM file of the CAs that HTTPS and mail servers are verified against; empty: the system's store");
  // Zero is allowed here, unlike in the timeouts below.
  f.Number(&S::latency, "net_latency", 0.05, 0, 86400,
           "headless: seconds of virtual time each web request takes (the real time is not counted)");
  f.Number(&S::connect_timeout, "net_connect_timeout", 15, 0.001, 86400, "seconds a web request may take to connect");
  f.Integer(&S::idle_timeout, "net_idle_timeout", 30, 1, 86400, "whole seconds a web request may go without a byte");
  // Bounds what the idle limit can't: with the defaults, an answer sending one byte every 20
  // seconds never idles for 30, yet runs out of time at 300.
  f.Number(&S::total_timeout, "net_total_timeout", 300, 0.001, 86400, "seconds a web request's whole answer may take");
  f.Text(&S::url_opener, "url_opener", "xdg-open",
         "the program that opens store and web links in the window (looked up on PATH; the address is its one "
         "argument)")
      .Form("a program's name or path", [](std::string_view text) { return !text.empty(); });
  // The id goes at the very end, so a replacement must also stop where the id belongs, as "?id="
  // does.
  f.Text(&S::store_web_url, "store_web_url", "https://play.google.com/store/apps/details?id=",
         "the store's web page of an app, its id appended: opened for a market: link when nothing on the system "
         "opens those");
}

}  // namespace app
