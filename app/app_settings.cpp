/*
 * Declares and reads the app's settings by running one list of groups with two different actions,
 * so a group added to that list is both declared and read.
 */
#include "app/app_settings.h"

#include "engine/platform/setting_group.h"
#include "engine/platform/settings.h"

namespace app {

namespace {

// Declares (settings non-const) or reads (into values) every group, in one order.
template <class Each>
void ForEachGroup(AppSettings& values, Each each) {
  each(values.device);
  each(values.net);
  each(values.catalogue);
  each(values.links);
  each(values.counter);
  each(values.mail);
  each(values.ads);
  each(values.sdk);
}

}  // namespace

void DeclareAppSettings(engine::Settings& settings) {
  AppSettings unused;
  // Only the type of each member matters here; the values in unused are never looked at.
  ForEachGroup(unused, [&settings]<class Group>(Group&) { engine::SettingGroup<Group>::Declare(settings); });
}

AppSettings ReadAppSettings(const engine::Settings& settings) {
  AppSettings values;
  ForEachGroup(values, [&settings]<class Group>(Group& group) { group = engine::SettingGroup<Group>::Read(settings); });
  return values;
}

}  // namespace app
