#pragma once
// The addresses the app opens: the privacy page and the store links of the
// maker's apps (kMakerApps).
#include <string>
#include <vector>

#include "engine/platform/setting_group.h"

namespace app {

struct LinkSettings {
  std::string privacy_url;
  std::vector<std::string> maker_links;  // maker_links[i]: kMakerApps[i]'s store link

  static void Fields(engine::SettingGroup<LinkSettings>& f);
};

}  // namespace app
