#pragma once
// The ads coordinator's settings.
#include <string>

#include "engine/platform/setting_group.h"

namespace app {

struct AdsSettings {
  std::string keywords;        // the one keyword of every ad request
  std::string test_device_id;  // the consent SDK's debug settings name it

  static void Fields(engine::SettingGroup<AdsSettings>& f);
};

}  // namespace app
