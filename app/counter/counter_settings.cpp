/*
 * Binds the url member to its URL_COUNTER key, with a default address and a help text.
 */
#include "app/counter/counter_settings.h"

namespace app {

void CounterSettings::Fields(engine::SettingGroup<CounterSettings>& f) {
  f.Text(&CounterSettings::url, "URL_COUNTER", "https://bellwick.example/widget/bellwick",
         "the maker's visitor-counter widget, requested once at every start");
}

}  // namespace app
