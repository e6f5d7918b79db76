/*
 * Drives the app through its rating and feedback panels with scripted input and checks the result
 * in the screen objects, in the app's trace and in the mail a local SMTP server receives. Each
 * test makes the server first, because Start needs its port, then works through the fixture's
 * helpers, which move the app's own clock on in small steps. Mail leaves that clock: Send waits
 * for the mail client and then runs more frames, so that the outcome is in the trace when the
 * checks read it.
 */
#include "app/feedback/rate_us.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/app_harness.h"
#include "app/shell/bellwick_manager.h"
#include "engine/base/log.h"
#include "engine/mail/mail_client.h"
#include "engine/platform/application.h"
#include "engine/storage/preferences.h"
#include "engine/ui/widgets.h"
#include "support/child_process.h"
#include "support/smtp_test_server.h"

namespace {

using namespace std::chrono_literals;
using engine::Channel;
using testing_app::AppHarness;
using testing_app::HarnessOptions;
using testing_support::Certificates;
using testing_support::SmtpTestServer;

constexpr const char* kPassword = "s3cret-Pa55";
// These prefixes end in a slash so that a child's name can be appended directly; kRate and
// kFeedback are also looked up as they stand, slash included.
const std::string kList = "Canvas/SettingsMenu/Panel/Scroll/Content/";
const std::string kRate = "Canvas/RateUsPanel/PanelRate/";
const std::string kFeedback = "Canvas/RateUsPanel/PanelFeedback/";
// The parentheses matter: they ask for 58 copies of the dash, while braces would build a
// two-character string from the same arguments.
const std::string kRule(58, '-');

// A last piece without a newline gets a mark, so a comparison also catches a text that stops
// short: "a\n\nb" gives "a", "" and "b (no line end)", while "a\n" gives just "a".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', start)) {
    lines.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start) + " (no line end)");
  return lines;
}

// The mail password reaches the app the way a user gives it: from the
// environment.
class PasswordInEnvironment {
public:
  // The 1 makes setenv replace a value the test process may have inherited. The destructor removes
  // the variable and does not put an earlier value back.
  explicit PasswordInEnvironment(const char* password) { ::setenv(kVariable, password, 1); }
  ~PasswordInEnvironment() { ::unsetenv(kVariable); }

private:
  static constexpr const char* kVariable = "CATTRANSLATOR_MAILFROMPASSWORD";
};

class RateUsTest : public testing::Test {
protected:
  // A skip raised here also keeps the test body from running, so a machine without usable
  // certificates reports the reason instead of a row of failures.
  void SetUp() override {
    if (!Certificates().why_not.empty()) GTEST_SKIP() << Certificates().why_not;
  }

  // The app with its mail account pointed at `server`, run past the
  // splash to the settings screen.
  std::unique_ptr<AppHarness> Start(const SmtpTestServer& server, std::string data_dir = {},
                                    std::vector<std::pair<std::string, std::string>> more_settings = {}) {
    HarnessOptions options;
    options.fps = 60;
    options.data_dir = std::move(data_dir);
    options.settings = {{"mailServer", "localhost"},
                        {"mail_port", std::to_string(server.port())},
                        {"ca_file", Certificates().ca},
                        {"mailFrom", "sender@bellwick.test"},
                        {"mailTo", "feedback@bellwick.test"},
                        {"system_language", "Portuguese"}};
    // The list was taken by value, so moving its entries out leaves the caller's table of cases
    // intact. The extra settings follow the common ones.
    for (auto& setting : more_settings) options.settings.push_back(std::move(setting));
    auto app = std::make_unique<AppHarness>(options);
    // This is an absolute time on the app's clock, unlike the later steps, which count from now().
    // The app therefore stands on the settings screen when Start returns.
    app->At(11, "tap Canvas/MainScreen/SettingsButton");
    return app;
  }

  // At 60 frames a second the 0.1 s step leaves about six frames between taps for the app to react
  // in.
  static void Tap(AppHarness& app, const std::string& target) { app.At(app.now() + 0.1, "tap " + target); }

  // Starts from the settings list, so it needs that screen in front. The confirmation decides
  // where the app goes: below three stars to the feedback panel, from three up to the store page.
  static void Rate(AppHarness& app, int stars) {
    Tap(app, kList + "RateButton");
    Tap(app, kRate + "Stars/starButton" + std::to_string(stars));
    Tap(app, kRate + "acceptButton");
  }

  // Puts the text straight into the input field's component, with no tap on the field first; the
  // feedback panel has to exist at this path.
  static void Type(AppHarness& app, const std::string& text) {
    app.Find(kFeedback + "userMessage")->GetComponent<engine::InputField>()->Type(text);
  }

  // Sends and waits for the mail client; the outcome lands in a frame.
  static void Send(AppHarness& app) {
    // The order matters: the tap starts the send, the wait lets the mail client finish its
    // exchange with the server, and the last 0.1 s of app time covers the 0.05 s after which the
    // outcome is logged. Without those frames the trace checks would come too early.
    Tap(app, kFeedback + "SendButton");
    EXPECT_TRUE(engine::MailClient::Installed()->WaitIdle(30s));
    app.RunUntil(app.now() + 0.1);
  }

  static bool Shown(AppHarness& app, const std::string& path) { return app.Find(path)->activeInHierarchy(); }

  // As a member of the fixture it sets the variable before SetUp and the test body run, hence
  // before Start creates the app, and clears it when the test is over.
  PasswordInEnvironment password_{kPassword};
};

TEST_F(RateUsTest, TwoStarsLeadToTheFeedbackPanelAndItsMailArrivesLineByLine) {
  SmtpTestServer server;
  ASSERT_TRUE(server.ok()) << server.why_not();
  auto app = Start(server);
  Rate(*app, 2);
  EXPECT_FALSE(Shown(*app, kRate));
  EXPECT_TRUE(Shown(*app, kFeedback));
  EXPECT_TRUE(Shown(*app, "Canvas/RateUsPanel/DarkBG"));
  // Stored at the confirmation, whether or not a message follows.
  EXPECT_TRUE(engine::Preferences::HasKey("UserRated"));
  EXPECT_EQ(engine::Preferences::GetInt("UserRated"), 1);

  Type(*app, "abc");
  Send(*app);
  EXPECT_FALSE(Shown(*app, kFeedback));
  EXPECT_FALSE(Shown(*app, "Canvas/RateUsPanel/DarkBG"));

  auto mail = server.NextMail();
  // Has to be fatal, because the lines below dereference the result.
  ASSERT_TRUE(mail);
  EXPECT_EQ((*mail)["mail_from"], "sender@bellwick.test");
  // Comparing the whole array also proves that there is one recipient and no copy to anyone else.
  EXPECT_EQ((*mail)["rcpt_tos"], nlohmann::json::array({"feedback@bellwick.test"}));
  EXPECT_EQ(testing_support::Header(*mail, "Subject"), engine::Application::ProductName() + " user feedback");
  const std::string text = (*mail)["text"];
  EXPECT_TRUE(text.ends_with(kRule + "\n"));
  // Comparing the full list catches an added, lost or moved line. Other tests rely on the
  // positions fixed here: index 9 holds the star count and index 14 is the first line of the
  // message. The language comes from the system_language setting in Start.
  EXPECT_EQ(Lines(text), (std::vector<std::string>{
                             "Hi",
                             "This is a feedback message sent from your application.",
                             "",
                             "Feedback Data:",
                             kRule,
                             "Application: " + engine::Application::ProductName(),
                             "Build Version: " + engine::Application::Version(),
                             "Device Language: Portuguese",
                             "Platform: LinuxPlayer",
                             "Stars: 2",
                             kRule,
                             "",
                             "Feedback Message:",
                             kRule,
                             "abc",
                             kRule,
                         }));

  // Handed to the mail client and sent, as the trace shows; nothing
  // reaches the user.
  EXPECT_EQ(app->Traces("mail send \"Request Email\" to \"feedback@bellwick.test\" subject \"" +
                        engine::Application::ProductName() + " user feedback\" body \"Hi\\n")
                .size(),
            1u);
  EXPECT_EQ(app->Traces("mail sent \"Request Email\"").size(), 1u);
  EXPECT_TRUE(app->Traces("toast").empty());
  // Headless, the outcome comes a fixed virtual time after the send.
  std::int64_t sent_at = -1, outcome_at = -1;
  // If neither line is found, both times stay at -1 and their difference of 0 fails the check
  // below.
  for (const auto& line : app->log().lines()) {
    if (line.text.starts_with("mail send ")) sent_at = line.time_ns;
    if (line.text.starts_with("mail sent ")) outcome_at = line.time_ns;
  }
  // The times are whole nanoseconds, so 50,000,000 of them divided by 1e9 give 0.05 s; the
  // tolerance is one microsecond.
  EXPECT_NEAR((outcome_at - sent_at) / 1e9, 0.05, 1e-6);
}

TEST_F(RateUsTest, MessagesArriveAsTypedWhateverTheyHold) {
  SmtpTestServer server;
  ASSERT_TRUE(server.ok()) << server.why_not();
  // The lone dot is the delicate case, since SMTP ends a message with such a line and a client
  // must escape it on the way out. None of the typed texts ends in a newline, so the mail has to
  // supply the line end before the closing rule; an empty message still takes up one empty line.
  struct Case {
    const char* name;
    std::string typed;
    std::vector<std::string> lines;  // from line 15 to the end
  };
  const Case cases[] = {
      {"several lines", "first\nsecond\n\nfourth", {"first", "second", "", "fourth", kRule}},
      {"a line holding a single dot", "before\n.\nafter", {"before", ".", "after", kRule}},
      {"Portuguese with accents", "Olá! Não entendi o miado do João, mas é ótimo.",
       {"Olá! Não entendi o miado do João, mas é ótimo.", kRule}},
      {"nothing at all", "", {"", kRule}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh app but shares the server. Every pass takes its own mail off the
    // server before the next one starts, so the mails cannot be mixed up.
    auto app = Start(server);
    Tap(*app, kList + "FeedbackButton");
    Type(*app, c.typed);
    Send(*app);
    auto mail = server.NextMail();
    ASSERT_TRUE(mail);
    const std::vector<std::string> lines = Lines((*mail)["text"]);
    // Keeps begin() + 14 inside the vector. For "first\nsecond\n\nfourth" there are 19 lines in
    // all, of which the last five are compared.
    ASSERT_GE(lines.size(), 15u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 14, lines.end()), c.lines);
  }
}

TEST_F(RateUsTest, ThreeStarsOrMoreOpenTheStorePageInstead) {
  SmtpTestServer server;
  ASSERT_TRUE(server.ok()) << server.why_not();
  auto app = Start(server);
  // Three is the lowest rating that goes to the store; the first test covers two, the highest that
  // leads to feedback.
  Rate(*app, 3);
  EXPECT_FALSE(Shown(*app, kRate));
  EXPECT_FALSE(Shown(*app, kFeedback));
  EXPECT_FALSE(Shown(*app, "Canvas/RateUsPanel/DarkBG"));
  // The last opened address is compared in full, package id included.
  EXPECT_EQ(app->Traces("open URL ").back(), "open URL market://details?id=" + engine::Application::PackageId());
  EXPECT_EQ(engine::Preferences::GetInt("UserRated"), 1);
  EXPECT_TRUE(app->Traces("mail").empty());
}

TEST_F(RateUsTest, StarsShowTheChoiceAndTheConfirmButtonWakesUp) {
  SmtpTestServer server;
  ASSERT_TRUE(server.ok()) << server.why_not();
  auto app = Start(server);
  Tap(*app, kList + "RateButton");
  auto* accept = app->Find(kRate + "acceptButton")->GetComponent<engine::Button>();
  EXPECT_FALSE(accept->interactable());
  Tap(*app, kRate + "Stars/starButton4");
  // Tapping a lower star after a higher one must empty stars 3 and 4 again, so that just 1 and 2
  // are full.
  Tap(*app, kRate + "Stars/starButton2");
  for (int star = 1; star <= 5; ++star)
    EXPECT_EQ(Shown(*app, kRate + "Stars/starButton" + std::to_string(star) + "/Full"), star <= 2) << star;
  EXPECT_TRUE(accept->interactable());
  const engine::Color label = app->Find(kRate + "acceptButton/Label")->GetComponent<engine::Text>()->color();
  EXPECT_EQ(label, (engine::Color{0, 210.0f / 255.0f, 1, 1}));
  // The confirmation has to use the latest choice: the earlier four stars would have opened the
  // store instead of the feedback panel.
  Tap(*app, kRate + "acceptButton");
  EXPECT_TRUE(Shown(*app, kFeedback));
}

TEST_F(RateUsTest, ZeroStarsAfterARealChoiceStillConfirmsAndTheMailSaysZero) {
  SmtpTestServer server;
  ASSERT_TRUE(server.ok()) << server.why_not();
  auto app = Start(server);
  Tap(*app, kList + "RateButton");
  // A real choice comes first because it wakes the confirm button, which starts out disabled; the
  // later 0 must clear the stars without disabling the button again.
  Tap(*app, kRate + "Stars/starButton3");
  // No star passes 0: only a call reaches it.
  app->At(app->now() + 0.1, "call RateUs.StarsButton 0");
  for (int star = 1; star <= 5; ++star)
    EXPECT_FALSE(Shown(*app, kRate + "Stars/starButton" + std::to_string(star) + "/Full")) << star;
  EXPECT_TRUE(app->Find(kRate + "acceptButton")->GetComponent<engine::Button>()->interactable());
  Tap(*app, kRate + "acceptButton");
  EXPECT_TRUE(Shown(*app, kFeedback));
  Send(*app);
  auto mail = server.NextMail();
  ASSERT_TRUE(mail);
  const std::vector<std::string> lines = Lines((*mail)["text"]);
  // Index 9 is the star line of the mail, so at least ten lines are needed before it is read.
  ASSERT_GE(lines.size(), 10u);
  EXPECT_EQ(lines[9], "Stars: 0");
}

TEST_F(RateUsTest, AfterAConfirmedRatingTheRateButtonIsHiddenFromTheNextStartOn) {
  SmtpTestServer server;
  ASSERT_TRUE(server.ok()) << server.why_not();
  // Declared outside the block so that the folder outlives the first app and hands its stored
  // rating to the second.
  testing_support::TempDir data;
  {
    auto app = Start(server, data.path());
    EXPECT_TRUE(Shown(*app, kList + "RateButton"));
    Rate(*app, 1);
    // Hidden from the next start on, not now.
    EXPECT_TRUE(app->Find(kList + "RateButton")->activeSelf());
  }
  auto app = Start(server, data.path());
  // Reads the button's own flag, so that the check is about the button and not about whether the
  // list around it is on screen.
  EXPECT_FALSE(app->Find(kList + "RateButton")->activeSelf());
  // The panel still opens when something asks for it.
  app->At(app->now() + 0.1, "call RateUs.RatePopup");
  EXPECT_TRUE(Shown(*app, kRate));
}

// Either operation puts the rating panel on screen, over whatever the
// container showed or hid before, so that its stars take taps.
TEST_F(RateUsTest, RatePopupAndRateButtonPutTheRatingPanelOnScreenWhateverOpenedItBefore) {
  SmtpTestServer server;
  ASSERT_TRUE(server.ok()) << server.why_not();
  struct Case {
    const char* name;
    std::vector<std::string> before;  // taps and backs, 0.1 s apart
  };
  const Case cases[] = {
      {"nothing opened it yet", {}},
      {"the settings row, then Back", {"tap " + kList + "RateButton", "back"}},
      {"the settings row, then its close button", {"tap " + kList + "RateButton", "tap " + kRate + "CloseButton"}},
      {"the feedback row", {"tap " + kList + "FeedbackButton"}},
  };
  // Two operations times four histories make eight runs, each in a new app, so no panel state
  // carries over from one to the next.
  for (const char* operation : {"RatePopup", "RateButton"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(operation) + " after " + c.name);
      auto app = Start(server);
      for (const std::string& line : c.before) app->At(app->now() + 0.1, line);
      app->At(app->now() + 0.1, std::string("call RateUs.") + operation);
      EXPECT_TRUE(Shown(*app, kRate));
      EXPECT_TRUE(Shown(*app, "Canvas/RateUsPanel/DarkBG"));
      EXPECT_FALSE(Shown(*app, kFeedback));
      Tap(*app, kRate + "Stars/starButton2");
      // An opening bracket after the path marks a tap that did not reach its target. The filled
      // star checked next proves the same from the other side.
      EXPECT_EQ(app->Traces("input tap " + kRate + "Stars/starButton2 (").size(), 0u) << "the tap missed";
      EXPECT_TRUE(Shown(*app, kRate + "Stars/starButton2/Full"));
      EXPECT_EQ(app->log().Count(Channel::Error), 0);
    }
  }
}

// The mail follows the app's network like web requests: with the network
// off (the setting, or a scenario's event) nothing connects and the send
// fails quietly at its usual time; once the network is back a mail arrives.
TEST_F(RateUsTest, WithTheNetworkOffTheFeedbackMailConnectsToNothingAndFailsQuietly) {
  SmtpTestServer server;
  ASSERT_TRUE(server.ok()) << server.why_not();
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> settings;
    bool event;
  };
  const Case cases[] = {
      {"the network setting", {{"network", "none"}}, false},
      {"a scenario's network event", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The empty data folder argument is there to reach the settings that follow it.
    auto app = Start(server, {}, c.settings);
    if (c.event) app->At(app->now() + 0.1, "network none");
    Tap(*app, kList + "FeedbackButton");
    Type(*app, "Is the network there?");
    Send(*app);
    // The wait is kept short because no mail is expected; the failure trace checked next shows
    // that the send was attempted.
    EXPECT_FALSE(server.NextMail(500ms)) << "the mail went out";
    EXPECT_EQ(app->Traces("mail failed \"Request Email\": Network is unreachable").size(), 1u);
    EXPECT_TRUE(app->Traces("toast").empty());
    // Only the trace speaks of the mail (the ads fail their own way offline).
    for (const auto& line : app->log().lines()) {
      if (line.channel != Channel::Trace) {
        EXPECT_EQ(line.text.find("Request Email"), std::string::npos) << line.text;
      }
    }
    std::int64_t sent_at = -1, outcome_at = -1;
    for (const auto& line : app->log().lines()) {
      if (line.text.starts_with("mail send ")) sent_at = line.time_ns;
      if (line.text.starts_with("mail failed ")) outcome_at = line.time_ns;
    }
    EXPECT_NEAR((outcome_at - sent_at) / 1e9, 0.05, 1e-6);

    app->At(app->now() + 0.1, "network lan");
    Tap(*app, kList + "FeedbackButton");
    // Nothing is typed this time, as it matters only that a mail gets through. The first send
    // failed, so the one "mail sent" trace must belong to this one.
    Send(*app);
    EXPECT_TRUE(server.NextMail());
    EXPECT_EQ(app->Traces("mail sent \"Request Email\"").size(), 1u);
  }
}

// The log file keeps the app's own lines, never the trace: no feedback text
// and no mail outcome lands on disk, while the trace still shows the send.
TEST_F(RateUsTest, TheLogFileKeepsNoFeedbackTextAndNoMailOutcome) {
  SmtpTestServer server;
  ASSERT_TRUE(server.ok()) << server.why_not();
  testing_support::TempDir dir;
  const std::string path = dir.path() + "/cattranslator.log";
  // The number at the end is a marker that no ordinary log line is expected to hold; the file is
  // searched for it below.
  const std::string typed = "my cat hides in the oven 4711";
  {
    // The file and its sink come before the app so that they catch its lines from the start.
    // Leaving the block destroys them in reverse order, app first, before the file is read.
    engine::FileSink file(path);
    ASSERT_TRUE(file.IsOpen());
    engine::ScopedSink file_sink(file);
    auto app = Start(server);
    Rate(*app, 1);
    Type(*app, typed);
    Send(*app);
    ASSERT_TRUE(server.NextMail());
    app->At(app->now() + 0.1, "back");  // a warning line, which the file keeps
    EXPECT_EQ(app->Traces("mail send \"Request Email\"").size(), 1u);
    EXPECT_NE(app->Traces("mail send ").at(0).find(typed), std::string::npos);
  }
  std::ifstream in(path);
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    ++lines;
    EXPECT_EQ(line.find("4711"), std::string::npos) << line;
    EXPECT_EQ(line.find(" trace "), std::string::npos) << line;  // no mail send, sent or failed line either
  }
  // Without this an empty file would pass the loop above unexamined.
  EXPECT_GT(lines, 0);
  std::ifstream again(path);
  const std::string text((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find(" warning CURRENT STATE: RATEUS\n"), std::string::npos) << text;
}

TEST_F(RateUsTest, AFailedSendEndsSilentlyAndThePasswordIsNowhere) {
  // The server expects a different password from the one the fixture puts in the environment, so
  // the login is refused.
  SmtpTestServer server({.tls = true, .cert = {}, .key = {}, .user = "sender@bellwick.test", .password = "other"});
  ASSERT_TRUE(server.ok()) << server.why_not();
  auto app = Start(server);
  Tap(*app, kList + "FeedbackButton");
  Type(*app, "Is anyone there?");
  Send(*app);
  EXPECT_FALSE(server.NextMail(200ms));
  EXPECT_EQ(app->Traces("mail failed \"Request Email\": Login denied").size(), 1u);
  EXPECT_TRUE(app->Traces("toast").empty());
  for (const auto& line : app->log().lines()) {
    // Looks through every logged line, whatever its channel, for the password itself.
    EXPECT_EQ(line.text.find(kPassword), std::string::npos) << line.text;
    EXPECT_NE(line.channel, Channel::Error) << line.text;
  }
  // The app carries on.
  app->At(app->now() + 0.5, "back");
  // Going back to the settings shows that the failed send left the app's state usable.
  EXPECT_EQ(std::string(engine::NameOf(app::BellwickManager::Instance->State)), "SETTINGS");
}

}  // namespace
