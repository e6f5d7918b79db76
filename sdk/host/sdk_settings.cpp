/*
 * Declares the name, default, limits and help text of each SDK setting and binds it to the
 * SdkSettings field that receives it. StartSdks turns the filled fields into the configurations of
 * the ad network and the consent SDK. Rules that join two settings are not checked here but there.
 */
#include "sdk/host/sdk_settings.h"

#include <string_view>

namespace sdk {

void SdkSettings::Fields(engine::SettingGroup<SdkSettings>& f) {
  using S = SdkSettings;
  f.Text(&S::ads_network, "ads_network", "auto",
         "the test ad network: auto (http in a window when ads_server is set, else scripted), scripted or http")
      .OneOf({"auto", "scripted", "http"})
      // A recording replays the network the window chose.
      .RecordedAs([] {
        // Asks as a window would: auto gives "http" with a server and "scripted" without. The
        // resolved name is recorded because auto in a headless run would pick scripted even with a
        // server.
        return engine::SettingGroup<SdkSettings>::Read(engine::Settings::Current()).UsesHttp(false) ? "http"
                                                                                                    : "scripted";
      });
  f.Text(&S::ads_server, "ads_server", "",
         "the test ad server's address (the http network); empty: the built-in scripted network fills every request")
      .Form(std::string(kAdServerForm) + " or empty", [](std::string_view text) {
        // Looks only at how the text begins. Empty passes because the need for a server depends on
        // ads_network.
        return text.empty() || text.starts_with("http://") || text.starts_with("https://");
      });
  // The lower limit of 1 keeps the later cast to an unsigned size from wrapping a negative number.
  f.Integer(&S::ads_decision_max_bytes, "ads_decision_max_bytes", std::int64_t{65536}, std::int64_t{1},
            std::int64_t{1'000'000'000'000}, "the http network: most bytes of an ad decision");
  f.Integer(&S::ads_creative_max_bytes, "ads_creative_max_bytes", std::int64_t{8388608}, std::int64_t{1},
            std::int64_t{1'000'000'000'000}, "the http network: most bytes of an ad's picture");
  f.Number(&S::ads_latency, "ads_latency", 0.5, 0, 3600, "scripted network: seconds before a request is answered");
  f.Flag(&S::ads_fill, "ads_fill", true, "scripted network: requests fill (true) or fail with ads_no_fill_error (false)");
  f.Text(&S::ads_no_fill_error, "ads_no_fill_error", "No fill.",
         "scripted network: the load error text of an unfilled request");
  // Fractions are accepted here, but StartSdks cuts them to whole seconds.
  f.Number(&S::ads_reward_seconds, "ads_reward_seconds", 5, 0, 600,
           "a rewarded test ad's countdown before it grants its reward");
  f.Flag(&S::consent_required, "consent_required", false, "the consent SDK: this user must be asked for consent");
  f.Number(&S::consent_latency, "consent_latency", 0.1, 0, 3600, "the consent SDK: seconds before each of its answers");
  // An error scripted for a single update takes precedence over this text.
  f.Text(&S::consent_error, "consent_error", "",
         "the consent SDK: the error of every consent-information update (empty: none)");
  f.Text(&S::consent_form_error, "consent_form_error", "", "the consent SDK: the error of every form load (empty: none)");
}

}  // namespace sdk
