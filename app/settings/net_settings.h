#pragma once
// The network's settings: reachability, the CAs, the web requests' limits
// in time, and how links are opened.
#include <string>

#include "engine/platform/setting_group.h"

namespace app {

struct NetSettings {
  std::string network;  // auto, none, lan or carrier
  std::string ca_file;  // empty: the system's store
  double latency = 0;   // headless: virtual seconds of each request
  double connect_timeout = 0;
  int idle_timeout = 0;  // whole seconds
  double total_timeout = 0;
  std::string url_opener;
  std::string store_web_url;  // the store's web page of an app, its id appended

  static void Fields(engine::SettingGroup<NetSettings>& f);
};

}  // namespace app
