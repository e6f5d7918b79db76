#pragma once
// The visitor counter's settings.
#include <string>

#include "engine/platform/setting_group.h"

namespace app {

struct CounterSettings {
  std::string url;  // the maker's widget, requested once at every start

  static void Fields(engine::SettingGroup<CounterSettings>& f);
};

}  // namespace app
