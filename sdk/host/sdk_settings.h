#pragma once
// The SDK stand-ins' settings: the test ad network and the consent SDK's
// behaviour. Declared and read by this one file's Fields.
#include <cstdint>
#include <string>

#include "engine/platform/setting_group.h"

namespace sdk {

struct SdkSettings {
  std::string ads_network;  // auto, scripted or http
  std::string ads_server;   // the http network's address; empty: none
  std::int64_t ads_decision_max_bytes = 0;
  std::int64_t ads_creative_max_bytes = 0;
  double ads_latency = 0;
  bool ads_fill = false;
  std::string ads_no_fill_error;
  double ads_reward_seconds = 0;
  bool consent_required = false;
  double consent_latency = 0;
  std::string consent_error;
  std::string consent_form_error;

  // Whether the http network answers: named, or auto in a window with a
  // server named (without one the window still gets its test ads, and so
  // its unlocks, from the built-in network).
  bool UsesHttp(bool headless) const {
    return ads_network == "http" || (ads_network == "auto" && !headless && !ads_server.empty());
  }

  static void Fields(engine::SettingGroup<SdkSettings>& f);
};

// What ads_server must be when the http network uses it.
inline constexpr const char* kAdServerForm = "an http:// or https:// address";

}  // namespace sdk
