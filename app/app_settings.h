#pragma once
// The settings the app knows: one typed group per subsystem, each of which
// declares and reads its own keys (see engine/platform/setting_group.h).
// They are declared in this order (--help lists them so) and read once, at
// start; each component is handed the values it uses.
#include "app/ads/ads_settings.h"
#include "app/counter/counter_settings.h"
#include "app/crosspromo/catalogue_settings.h"
#include "app/feedback/mail_settings.h"
#include "app/settings/device_settings.h"
#include "app/settings/net_settings.h"
#include "app/shell/link_settings.h"
#include "sdk/host/sdk_settings.h"

namespace engine {
class Settings;
}

namespace app {

struct AppSettings {
  DeviceSettings device;
  NetSettings net;
  CatalogueSettings catalogue;
  LinkSettings links;
  CounterSettings counter;
  MailSettings mail;
  AdsSettings ads;
  sdk::SdkSettings sdk;
};

void DeclareAppSettings(engine::Settings& settings);
// Every group's values; the caller has refused any value Problems() names.
AppSettings ReadAppSettings(const engine::Settings& settings);

}  // namespace app
