#pragma once
// The device as the app sees it: its languages, its clock, the log file.
#include <string>

#include "engine/platform/setting_group.h"

namespace app {

struct DeviceSettings {
  std::string language;         // English, Portuguese, Spanish; empty: the device's
  std::string system_language;  // empty: from the locale
  std::string device_time;      // YYYY-MM-DD HH:MM:SS; empty: the system's
  std::string log_file;         // empty: cattranslator.log under the XDG state directory

  static void Fields(engine::SettingGroup<DeviceSettings>& f);
};

}  // namespace app
