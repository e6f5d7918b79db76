/*
 * Starts a run of the SDKs by clearing the previous one, turning the settings into ad and consent
 * configurations, choosing the ad network and connecting the dispatcher and the pause events to
 * the world. The scenario commands are registered last, once nothing can fail any more. Each
 * command has a check that judges its words and a deliver that acts on the SDKs and relies on that
 * check having passed.
 */
#include "sdk/host/sdk_host.h"

#include <memory>

#include "engine/core/world.h"
#include "engine/host/scenario.h"
#include "engine/base/log.h"
#include "sdk/ads/app_state_notifier.h"
#include "sdk/ads/full_screen_ad.h"
#include "sdk/ads/http_network.h"
#include "sdk/ads/mobile_ads.h"
#include "sdk/ads/scripted_network.h"
#include "sdk/common/dispatcher.h"
#include "sdk/common/overlay_kit.h"
#include "sdk/consent/consent_form.h"
#include "sdk/consent/consent_information.h"

namespace sdk {

bool StartSdks(engine::World& world, const SdkHostOptions& options, std::string* error) {
  // Has to come before the Configure calls, since the consent reset also wipes the configuration.
  // A start refused below has therefore already ended the previous run.
  StopSdks();
  const SdkSettings& s = options.settings;
  ads::ScriptedNetworkConfig scripted;
  ads::AdsConfig ads_config;
  consent::ConsentConfig consent_config;
  scripted.latency_seconds = s.ads_latency;
  scripted.fill = s.ads_fill;
  // The fraction is cut off: 7.9 seconds become 7.
  ads_config.reward_seconds = static_cast<int>(s.ads_reward_seconds);
  consent_config.required = s.consent_required;
  consent_config.latency_seconds = s.consent_latency;
  scripted.no_fill_error = s.ads_no_fill_error;
  consent_config.update_error = s.consent_error;
  consent_config.form_error = s.consent_form_error;
  // With no data directory the path stays empty and the answer lasts only for this run. A
  // directory "run" gives "run/consent.json".
  if (!options.data_dir.empty()) consent_config.store_path = options.data_dir + "/consent.json";

  const bool http = s.UsesHttp(options.headless);
  // The server's address matters only to the network that uses it.
  if (http && s.ads_server.empty()) {
    // Reached only when ads_network is "http" by name, because auto without a server picks the
    // scripted network. Here error may be null.
    if (error) *error = std::string("setting ads_server: expected ") + kAdServerForm + " for the http network, not \"\"";
    return false;
  }
  ads::MobileAds::Configure(ads_config);
  if (http) {
    ads::HttpAdNetwork::Limits limits;
    limits.decision_bytes = static_cast<std::size_t>(s.ads_decision_max_bytes);
    limits.creative_bytes = static_cast<std::size_t>(s.ads_creative_max_bytes);
    ads::MobileAds::UseNetwork(std::make_unique<ads::HttpAdNetwork>(s.ads_server, limits));
  } else {
    ads::MobileAds::UseNetwork(std::make_unique<ads::ScriptedNetwork>(scripted));
  }
  // Also reads the stored answer, so an acceptance from an earlier run counts before the first
  // update.
  consent::ConsentInformation::Configure(consent_config);

  Dispatcher::Install(world);
  world.AddPauseListener([](bool paused) {
    ads::AppStateEventNotifier::Notify(paused ? ads::AppState::Background : ads::AppState::Foreground);
  });
  RegisterSdkScenarioCommands();
  return true;
}

// Also runs at the top of StartSdks, so it has to work when nothing has been started.
void StopSdks() {
  Dispatcher::Reset();
  ads::MobileAds::Reset();
  ads::AppStateEventNotifier::Reset();
  consent::ConsentInformation::Reset();
}

void RegisterSdkScenarioCommands() {
  using Words = std::vector<std::string>;
  engine::ScenarioCommand ad;
  ad.verb = "ad";
  // The verb is not counted: next, KIND and the outcome make three words, the optional text a
  // fourth.
  ad.min_args = 3;
  ad.max_args = 4;
  ad.usage = "ad next KIND fill|nofill|fail-open [TEXT]";
  ad.check = [](const Words& w, std::string* error) {
    ads::AdKind kind;
    // The comma expression stores the message and yields false. The pointer is not tested here, so
    // the checks and delivers need a real string.
    if (w[0] != "next") return (*error = "unknown ad command \"" + w[0] + "\"", false);
    if (!ads::ParseKind(w[1], &kind))
      return (*error = "KIND is banner, interstitial, rewarded or app-open, not \"" + w[1] + "\"", false);
    if (w[2] != "fill" && w[2] != "nofill" && w[2] != "fail-open")
      return (*error = "the outcome is fill, nofill or fail-open, not \"" + w[2] + "\"", false);
    if (w[2] == "fill" && w.size() > 3) return (*error = "a fill takes no text", false);
    return true;
  };
  ad.deliver = [](const Words& w, std::string* error) {
    // The cast gives null for the http network and also when no network is set, so a command that
    // passed its check can still be refused here.
    auto* network = dynamic_cast<ads::ScriptedNetwork*>(ads::MobileAds::network());
    if (!network) return (*error = "ad outcomes are scripted only on the scripted network", false);
    // The result of ParseKind is not looked at, because check has already accepted the same word.
    ads::AdKind kind = ads::AdKind::Banner;
    ads::ParseKind(w[1], &kind);
    if (w[2] == "fill") {
      network->ScriptLoad(kind, std::nullopt);
    } else if (w[2] == "nofill") {
      network->ScriptLoad(kind, ads::AdError{ads::kErrorNoFill, w.size() > 3 ? w[3] : std::string("No fill.")});
    } else {
      network->ScriptOpenFailure(kind, ads::AdError{0, w.size() > 3 ? w[3] : std::string("The ad failed to show.")});
    }
    engine::Log::Trace("script ad next " + w[1] + " " + w[2] + (w.size() > 3 ? " " + w[3] : ""));
    return true;
  };
  engine::RegisterScenarioCommand(std::move(ad));

  engine::ScenarioCommand consent;
  consent.verb = "consent";
  consent.min_args = 1;
  consent.max_args = 3;
  consent.usage = "consent accept|decline, or consent fail update|load|show TEXT";
  consent.check = [](const Words& w, std::string* error) {
    if (w[0] == "accept" || w[0] == "decline") {
      if (w.size() != 1) return (*error = "accept and decline take nothing more", false);
      return true;
    }
    if (w[0] == "fail") {
      if (w.size() != 3) return (*error = "consent fail takes a step and a text", false);
      if (w[1] != "update" && w[1] != "load" && w[1] != "show")
        return (*error = "the step is update, load or show, not \"" + w[1] + "\"", false);
      return true;
    }
    return (*error = "unknown consent command \"" + w[0] + "\"", false);
  };
  consent.deliver = [](const Words& w, std::string* error) {
    if (w[0] == "fail") {
      // Every word other than update and load becomes Show; check is what keeps unknown steps out.
      const consent::Step step =
          w[1] == "update" ? consent::Step::Update : w[1] == "load" ? consent::Step::Load : consent::Step::Show;
      consent::ConsentInformation::ScriptError(step, w[2]);
      engine::Log::Trace("script consent fail " + w[1] + " " + w[2]);
      return true;
    }
    // Whether a form is up is known only at the moment of delivery, so this refusal cannot be made
    // in check.
    if (!consent::ConsentForm::AnswerOnScreen(w[0] == "accept" ? consent::Answer::Accepted : consent::Answer::Declined))
      return (*error = "no consent form is on screen", false);
    return true;
  };
  engine::RegisterScenarioCommand(std::move(consent));
}

}  // namespace sdk
