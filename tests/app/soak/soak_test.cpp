// Random but valid use of every screen on the virtual clock: presses and
// holds of the record button, taps on whatever control is showing, Back,
// typing, network changes, pause and resume, with a real mail server for
// the feedback mails that is down for the third quarter, and the maker's
// server for the catalogue and the ads (the HTTP ad network), which is down
// for the middle third and, while up, changes its ad answers now and then
// (fills, no fill, garbage, errors, answers cut short). Nothing may log an error
// other than an ad's failure to load or to show (the lines AdFailure lists),
// and at the end the preference store holds exactly what the run's
// committed writes said and the cache document reads back whole. Resident memory is sampled as the virtual hours pass.
//
// The test run does a short soak; CT_SOAK_HOURS=24 (tools/soak.sh, under
// the sanitizers) does the long one. CT_SOAK_SEED picks the input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/app_harness.h"
#include "app/app_runtime.h"
#include "engine/base/log.h"
#include "engine/core/world.h"
#include "engine/host/clock.h"
#include "engine/host/headless_host.h"
#include "engine/host/scenario.h"
#include "engine/platform/application.h"
#include "engine/storage/preference_store.h"
#include "engine/ui/widgets.h"
#include "app/crosspromo/json_helper.h"
#include "app/crosspromo/media_cache.h"
#include "support/maker_server.h"
#include "support/smtp_test_server.h"

namespace {

namespace fs = std::filesystem;

double EnvNumber(const char* name, double fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atof(v) : fallback;
}

long ResidentKiB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Keeps what the soak checks, not every line (a day of lines would be the
// largest thing in memory).
class SoakSink final : public engine::LogSink {
public:
  void Write(std::int64_t time_ns, engine::Channel channel, std::string_view text) override {
    using engine::Channel;
    if (channel == Channel::Error && AdFailure(text)) ad_failures.insert(std::string(text.substr(0, 100)));
    if (channel == Channel::Error && !AdFailure(text) && errors.size() < 20)
      errors.push_back(engine::FormatLine(time_ns, channel, text));
    if (channel == Channel::Warning) warnings.insert(std::string(text.substr(0, 80)));
    if (channel != Channel::Trace) return;
    ++traces;
    if (text.starts_with("mail sent ")) ++mails_sent;
    if (text.starts_with("web ") && text.find("/ads/") != std::string_view::npos) ++ad_requests;
    if (text.starts_with("mail failed ")) {
      ++mails_failed;
      // mail failed "TOKEN": REASON
      const std::size_t colon = text.find("\": ");
      const std::string reason(colon == std::string_view::npos ? text : text.substr(colon + 3));
      mail_failures.emplace(reason, static_cast<double>(time_ns) / 3600e9);
    }
    // pref set KEY VALUE / pref delete KEY / pref delete all
    if (text.starts_with("pref set ")) {
      const std::string_view rest = text.substr(9);
      const std::size_t space = rest.find(' ');
      written[std::string(rest.substr(0, space))] = std::string(rest.substr(space + 1));
    } else if (text == "pref delete all") {
      written.clear();
    } else if (text.starts_with("pref delete ")) {
      written.erase(std::string(text.substr(12)));
    }
  }
  // The only error lines a soak may log: an ad that fails to load or to
  // show, with a fixed prefix and the SDK's text (random taps do ask for an
  // ad while another is on screen).
  static bool AdFailure(std::string_view text) {
    for (const char* prefix :
         {"App open ad failed to open full screen content with error : ", "App open error : ",
          "Banner view failed to load an ad with error : ", "Interstitial ad failed to open full screen content with error : ",
          "Rewarded ad failed to load an ad with error: ", "Rewarded ad failed to open full screen content with error : ",
          "interstitial ad failed to load an ad with error: "})
      if (text.starts_with(prefix)) return true;
    return false;
  }
  std::vector<std::string> errors;
  std::set<std::string> ad_failures;
  std::set<std::string> warnings;
  std::map<std::string, std::string> written;  // key -> display form, as Dump shows it
  long traces = 0;
  long mails_sent = 0;
  long mails_failed = 0;
  long ad_requests = 0;  // web lines of the ad server's decisions and creatives
  std::map<std::string, double> mail_failures;  // each reason, with the hour it first came
};

// Objects in the scene (destroyed ones are gone at the end of their frame).
long ObjectCount(engine::SceneObject& root) {
  long n = 1;
  for (std::size_t i = 0; i < root.childCount(); ++i) n += ObjectCount(*root.GetChild(i));
  return n;
}
long ComponentCount(engine::SceneObject& root) {
  long n = static_cast<long>(root.components().size());
  for (std::size_t i = 0; i < root.childCount(); ++i) n += ComponentCount(*root.GetChild(i));
  return n;
}

std::string PathOf(const engine::SceneObject& object) {
  std::string path = object.name();
  for (const engine::SceneObject* p = object.parent(); p && p->parent(); p = p->parent()) path = p->name() + "/" + path;
  return path;
}

// Every control a hand could reach now: active buttons and input fields,
// less the one that ends the app.
std::vector<std::string> Reachable(engine::World& world) {
  std::vector<std::string> out;
  std::vector<engine::SceneObject*> stack{&world.root()};
  while (!stack.empty()) {
    engine::SceneObject* o = stack.back();
    stack.pop_back();
    if (!o->activeInHierarchy()) continue;
    if (o->name() != "ExitButton" && o->GetComponent<engine::Button>()) out.push_back("tap " + PathOf(*o));
    if (o->GetComponent<engine::InputField>()) out.push_back("type \"" + PathOf(*o) + "\" \"meow meow\"");
    for (std::size_t i = 0; i < o->childCount(); ++i) stack.push_back(o->GetChild(i));
  }
  return out;
}

TEST(SoakTest, RandomUseOfEveryScreenLogsNoErrorAndKeepsEveryCommittedWrite) {
  const double hours = EnvNumber("CT_SOAK_HOURS", 1);
  const auto seed = static_cast<std::uint64_t>(EnvNumber("CT_SOAK_SEED", 12));
  const std::int64_t end_ns = static_cast<std::int64_t>(hours * 3600e9);
  const std::int64_t sample_every_ns = hours >= 2 ? 3'600'000'000'000 : end_ns / 4;

  const fs::path data = fs::temp_directory_path() / ("ct-soak-" + std::to_string(::getpid()));
  fs::create_directories(data);
  SoakSink sink;
  engine::Log::AddSink(&sink);
  struct Sample {
    double hour;
    long kib;
    long objects;
    long components;
  };
  std::vector<Sample> memory;
  long actions = 0;
  // The mail server: up for the first half of the run, gone for the third
  // quarter, then back on the same port.
  const auto& certificates = testing_support::Certificates();
  std::optional<testing_support::SmtpTestServer> mail;
  if (certificates.why_not.empty()) mail.emplace();
  const bool with_mail = mail && mail->ok();
  const int mail_port = with_mail ? mail->port() : 0;
  int mail_phase = 0;
  long mails_sent_before_back = 0;
  if (!with_mail) std::printf("soak: no mail server (%s)\n", mail ? mail->why_not().c_str() : certificates.why_not.c_str());
  ::setenv("CATTRANSLATOR_MAILFROMPASSWORD", testing_support::SmtpServerOptions{}.password.c_str(), 1);
  // The maker's server: up, down for the middle third, up again on the same
  // port.
  const auto start_maker = [&data](const char* name, const std::string& port) {
    testing_support::MakerServerOptions o;
    o.state_dir = (data.parent_path() / (data.filename().string() + "-" + name)).string();
    fs::create_directories(o.state_dir);
    o.https = false;
    o.base_scheme = "http";
    if (!port.empty()) o.extra = {"--http-port", port};
    return std::make_unique<testing_support::MakerServer>(o);
  };
  std::unique_ptr<testing_support::MakerServer> maker = start_maker("maker1", "");
  ASSERT_TRUE(maker->ok()) << maker->why_not();
  const std::string maker_url = maker->http();
  const std::string maker_port = maker_url.substr(maker_url.rfind(':') + 1);
  int maker_phase = 0;
  // What the ad routes answer, changed now and then (not "trickle": its
  // real seconds would dominate the soak).
  const char* ad_modes[] = {"fill", "fill", "fill", "nofill", "garbage", "error", "cut", "cutcreative", "forged", "badcreative"};
  const auto set_ad_mode = [&](const std::string& mode) {
    for (const char* name : {"maker1", "maker2"}) {
      const fs::path state = data.parent_path() / (data.filename().string() + "-" + name);
      if (fs::is_directory(state)) std::ofstream(state / "ads_mode") << mode << "\n";
    }
  };
  {
    app::AppRuntime runtime;
    app::AppOptions options;
    options.headless = true;
    options.data_dir = data.string();
    options.load_user_settings = false;
    options.seed = seed;
    options.scenario_settings = {{"crosspromo_server", maker_url}, {"ads_network", "http"}, {"ads_server", maker_url}};
    if (with_mail)
      options.scenario_settings = {{"crosspromo_server", maker_url},
                                   {"ads_network", "http"},
                                   {"ads_server", maker_url},
                                   {"mailServer", "localhost"},
                                   {"mail_port", std::to_string(mail->port())},
                                   {"ca_file", certificates.ca},
                                   {"mailFrom", testing_support::SmtpServerOptions{}.user},
                                   {"mailTo", "feedback@bellwick.test"}};
    testing_app::KeepToTheTest(options);
    std::string error;
    ASSERT_TRUE(runtime.Init(options, &error)) << error;
    // 30 frames a second: coarse enough for a day, fine enough for every wait.
    engine::HeadlessHost host(runtime.world(), engine::FrameStep{1, 30}, runtime.mixer());
    runtime.BuildScene();
    // The one control that ends the app is out of reach: a tap routed to it
    // (a scrolled list can bring it under another target's centre) is
    // blocked.
    std::vector<engine::SceneObject*> stack{&runtime.world().root()};
    while (!stack.empty()) {
      engine::SceneObject* o = stack.back();
      stack.pop_back();
      if (o->name() == "ExitButton")
        if (auto* b = o->GetComponent<engine::Button>()) b->SetInteractable(false);
      for (std::size_t i = 0; i < o->childCount(); ++i) stack.push_back(o->GetChild(i));
    }

    std::mt19937_64 random(seed);
    const auto pick = [&random](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    const auto deliver = [&](double at, const std::string& action) {
      std::string parse_error;
      auto scenario = engine::ParseScenario("at " + std::to_string(at) + " " + action, "soak", &parse_error);
      ASSERT_TRUE(scenario) << parse_error;
      host.Run(*scenario);
      ++actions;
    };
    double t = 1;
    std::int64_t next_sample = sample_every_ns;
    bool paused = false;
    // Scenario times stop at a day; each step goes at most 10 s further.
    while (static_cast<std::int64_t>((t + 10.5) * 1e9) < end_ns && !engine::Application::QuitRequested()) {
      t += pick(0.2, 3.0);
      const double roll = pick(0, 1);
      if (paused) {
        deliver(t, "resume");
        paused = false;
      } else if (roll < 0.15) {
        deliver(t, "press @APPManager.recbutton");
        t += pick(0.05, 7.0);
        deliver(t, "release @APPManager.recbutton");
      } else if (roll < 0.75) {
        const auto controls = Reachable(runtime.world());
        if (!controls.empty()) deliver(t, controls[static_cast<std::size_t>(pick(0, 1) * static_cast<double>(controls.size())) % controls.size()]);
      } else if (roll < 0.87) {
        deliver(t, "back");
      } else if (roll < 0.95) {
        const char* networks[] = {"none", "lan", "carrier"};
        deliver(t, std::string("network ") + networks[static_cast<int>(pick(0, 3)) % 3]);
      } else {
        deliver(t, "pause");
        paused = true;
      }
      if (pick(0, 1) < 0.01) set_ad_mode(ad_modes[static_cast<int>(pick(0, 10)) % 10]);
      if (HasFatalFailure()) return;
      if (maker_phase == 0 && host.now_ns() >= end_ns / 3) {
        maker.reset();
        maker_phase = 1;
        std::printf("soak: the maker server goes down at hour %.2f\n", static_cast<double>(host.now_ns()) / 3600e9);
      } else if (maker_phase == 1 && host.now_ns() >= 2 * end_ns / 3) {
        maker = start_maker("maker2", maker_port);
        ASSERT_TRUE(maker->ok()) << maker->why_not();
        maker_phase = 2;
        std::printf("soak: the maker server is back at hour %.2f\n", static_cast<double>(host.now_ns()) / 3600e9);
      }
      if (mail_phase == 0 && mail && host.now_ns() >= end_ns / 2) {
        mail.reset();
        mail_phase = 1;
        std::printf("soak: the mail server goes down at hour %.2f\n", static_cast<double>(host.now_ns()) / 3600e9);
      } else if (mail_phase == 1 && host.now_ns() >= 3 * end_ns / 4) {
        testing_support::SmtpServerOptions back;
        back.port = mail_port;
        mail.emplace(back);
        ASSERT_TRUE(mail->ok()) << "the mail server did not come back on port " << mail_port << ": " << mail->why_not();
        mail_phase = 2;
        mails_sent_before_back = sink.mails_sent;
        std::printf("soak: the mail server is back at hour %.2f\n", static_cast<double>(host.now_ns()) / 3600e9);
      }
      if (host.now_ns() >= next_sample) {
        memory.push_back({static_cast<double>(host.now_ns()) / 3600e9, ResidentKiB(), ObjectCount(runtime.world().root()),
                          ComponentCount(runtime.world().root())});
        next_sample += sample_every_ns;
      }
    }
    runtime.world().Clear();
  }
  engine::Log::RemoveSink(&sink);
  ::unsetenv("CATTRANSLATOR_MAILFROMPASSWORD");

  std::printf("soak: %.2f virtual hours, seed %llu, %ld actions, %ld trace lines, %ld mails sent, %ld failed\n",
              hours, static_cast<unsigned long long>(seed), actions, sink.traces, sink.mails_sent, sink.mails_failed);
  for (const Sample& m : memory)
    std::printf("soak: hour %6.2f resident %ld KiB, %ld objects, %ld components\n", m.hour, m.kib, m.objects,
                m.components);
  for (const std::string& w : sink.warnings) std::printf("soak: warning seen: %s\n", w.c_str());
  for (const std::string& e : sink.ad_failures) std::printf("soak: ad failure seen: %s\n", e.c_str());
  for (const auto& [reason, hour] : sink.mail_failures)
    std::printf("soak: mail failed, first at hour %.2f: %s\n", hour, reason.c_str());
  std::printf("soak: %ld web lines for the ad server\n", sink.ad_requests);
  if (mail_phase == 2)
    std::printf("soak: %ld mails sent after the mail server came back\n", sink.mails_sent - mails_sent_before_back);

  EXPECT_FALSE(engine::Application::QuitRequested()) << "the soak ended the app";
  EXPECT_TRUE(sink.errors.empty()) << sink.errors.front();
  EXPECT_GT(actions, static_cast<long>(hours * 3600 / 4)) << "the soak did little";

  // What the store holds is exactly what the committed writes said.
  {
    engine::PreferenceStore store((data / "prefs.sqlite").string());
    std::map<std::string, std::string> stored;
    for (auto& [key, value] : store.Dump()) stored[engine::EscapePrefKey(key)] = value;
    EXPECT_EQ(stored, sink.written);
  }
  // The cache document, when there is one, is whole.
  if (fs::exists(app::CacheDocumentPath(data.string()))) {
    std::ifstream in(app::CacheDocumentPath(data.string()));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NO_THROW(app::JsonHelper::FromJson<app::AppData>(text)) << text.substr(0, 200);
  } else {
    ADD_FAILURE() << "the catalogue was never cached";
  }
  engine::Application::Reset();
  fs::remove_all(data);
  for (const char* name : {"-maker1", "-maker2"}) fs::remove_all(data.string() + name);
}

}  // namespace
