#include "app/app_settings.h"

#include <string_view>

#include "engine/core/local_clock.h"
#include "engine/platform/settings.h"
#include "sdk/host/sdk_host.h"

namespace app {

void DeclareAppSettings(engine::Settings& s) {
  s.Declare("privacy_url", "https://bellwick.example/site/privacy.html", "the privacy-policy page");
  s.Declare("network", "auto",
            "network reachability: auto (the machine's interfaces; lan when headless), none, lan or carrier")
      .OneOf({"auto", "none", "lan", "carrier"});
  s.Declare("language", "", "display language (English, Portuguese, Spanish); empty: the device's")
      .Form("English, Portuguese, Spanish or empty (the device's)", [](std::string_view text) {
        return text.empty() || text == "English" || text == "Portuguese" || text == "Spanish";
      });
  s.Declare("system_language", "", "the device's language as the app sees it; empty: from the locale");
  s.Declare("ca_file", "",
            "PEM file of the CAs that HTTPS and mail servers are verified against; empty: the system's store");
  s.Declare("net_latency", "0.05",
            "headless: seconds of virtual time each web request takes (the real time is not counted)")
      .Number(0, 86400);
  s.Declare("device_time", "",
            "the device's local date and time at start, YYYY-MM-DD HH:MM:SS, advancing with the app's clock; "
            "empty: the system's (headless runs: 2026-01-01 12:00:00, so runs are alike)")
      .Form("YYYY-MM-DD HH:MM:SS",
            [](std::string_view text) { return text.empty() || engine::LocalClock::ParseIso(text); });
  s.Declare("crosspromo_server", "https://bellwick.example",
            "the maker's web server of the cross-promotion catalogue (scheme, host and port)");
  s.Declare("catalogue_max_bytes", "1048576", "most bytes of the catalogue document a download takes")
      .Integer(1, 1e12);
  s.Declare("icon_max_bytes", "8388608", "most bytes of a catalogue icon a download takes").Integer(1, 1e12);
  s.Declare("video_max_bytes", "67108864", "most bytes of a catalogue video a download takes").Integer(1, 1e12);
  s.Declare("net_connect_timeout", "15", "seconds a web request may take to connect").Number(0.001, 86400);
  s.Declare("net_idle_timeout", "30", "whole seconds a web request may go without a byte").Integer(1, 86400);
  s.Declare("net_total_timeout", "300", "seconds a web request's whole answer may take").Number(0.001, 86400);
  s.Declare("media_cache_max_files", "500", "most icons and videos the cross-promotion media cache keeps")
      .Integer(0, 1e9);
  s.Declare("media_cache_max_bytes", "67108864", "most bytes the cross-promotion media cache keeps").Integer(0, 1e18);
  s.Declare("disk_reserve_bytes", "16777216",
            "free disk space that cached media never take, kept for the preferences (the user's progress)")
      .Integer(0, 1e18);
  s.Declare("log_file", "", "log file; empty: cattranslator.log under the XDG state directory");
  s.Declare("link_tamsel", "https://bellwick.example/go/tamsel", "store link of the maker's app Tamsel");
  s.Declare("link_orvin", "https://bellwick.example/go/orvin", "store link of the maker's app Orvin");
  s.Declare("link_pellam", "https://bellwick.example/go/pellam", "store link of the maker's app Pellam");
  s.Declare("link_drossy", "https://bellwick.example/go/drossy", "store link of the maker's app Drossy");
  s.Declare("url_opener", "xdg-open",
            "the program that opens store and web links in the window (looked up on PATH; the address is its one "
            "argument)")
      .Form("a program's name or path", [](std::string_view text) { return !text.empty(); });
  s.Declare("store_web_url", "https://play.google.com/store/apps/details?id=",
            "the store's web page of an app, its id appended: opened for a market: link when nothing on the system "
            "opens those");
  s.Declare("URL_COUNTER", "https://bellwick.example/widget/bellwick",
            "the maker's visitor-counter widget, requested once at every start");
  s.Declare("mailServer", "", "host name of the outgoing mail server for feedback mails (SMTP with STARTTLS)");
  s.Declare("mail_port", "587", "port of the outgoing mail server").Integer(1, 65535);
  s.Declare("mail_quit_wait", "10", "seconds a feedback mail still being sent may hold up quitting").Number(0, 600);
  s.Declare("mailFrom", "[Your mail from which messages will be sent]",
            "sender address of feedback mails and user name at the mail server");
  s.Declare("mailFromPassword", "[Password to mailFrom]", "password of mailFrom at the mail server", true);
  s.Declare("mailTo", "[Your feedback mail]", "the address that receives feedback mails");
  s.Declare("ads_keywords", "cats", "the one keyword of every ad request");
  s.Declare("test_device_id", "5D3A9C17E2B84F60A1C7D9E03B6F2A48...",
            "the hashed id of the test device the consent SDK's debug settings name");
  sdk::DeclareSdkSettings(s);
}

}  // namespace app
