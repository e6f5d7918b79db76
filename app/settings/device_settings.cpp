/*
 * Registers the device's languages, clock and log file as text settings that all default to empty,
 * the value that leaves the choice to the system. Language and time are checked for form, and two
 * settings give a recording the value in effect instead of the configured text.
 */
#include "app/settings/device_settings.h"

#include <string_view>

#include "engine/core/local_clock.h"
#include "engine/platform/application.h"

namespace app {

void DeviceSettings::Fields(engine::SettingGroup<DeviceSettings>& f) {
  using S = DeviceSettings;
  f.Text(&S::language, "language", "", "display language (English, Portuguese, Spanish); empty: the device's")
      .Form("English, Portuguese, Spanish or empty (the device's)", [](std::string_view text) {
        // Matching is exact, so "english" fails. Empty has to pass because it is the default.
        return text.empty() || text == "English" || text == "Portuguese" || text == "Spanish";
      });
  f.Text(&S::system_language, "system_language", "", "the device's language as the app sees it; empty: from the locale")
      .RecordedAs([] { return engine::Application::SystemLanguage(); });
  // The empty test comes first, so the default passes without being parsed as a date.
  f.Text(&S::device_time, "device_time", "",
         "the device's local date and time at start, YYYY-MM-DD HH:MM:SS, advancing with the app's clock; "
         "empty: the system's (headless runs: 2026-01-01 12:00:00, so runs are alike)")
      .Form("YYYY-MM-DD HH:MM:SS",
            [](std::string_view text) { return text.empty() || engine::LocalClock::ParseIso(text); })
      // A recording replays the clock from the second it started.
      .RecordedAs([] { return engine::LocalClock::FormatIso(engine::LocalClock::Now()); });
  f.Text(&S::log_file, "log_file", "", "log file; empty: cattranslator.log under the XDG state directory");
}

}  // namespace app
