// A link the system's opener does not open: the user is told on screen,
// in their language, and the log says why; a link that opens shows nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>

#include "app/app_harness.h"
#include "app/shell/pop_message.h"
#include "engine/platform/application.h"
#include "engine/ui/widgets.h"
#include "support/child_process.h"

namespace {

using engine::Application;
using engine::Channel;
using testing_app::AppHarness;
using testing_app::HarnessOptions;

// The texts of the toasts on screen.
std::vector<std::string> Toasts() {
  std::vector<std::string> texts;
  engine::SceneObject& host = app::PopMessage::Instance->sceneObject();
  for (std::size_t i = 1; i < host.childCount(); ++i)
    if (engine::SceneObject* copy = host.GetChild(i); copy->activeInHierarchy())
      texts.push_back(copy->GetComponentInChildren<engine::Text>(true)->text());
  return texts;
}

// The privacy-policy row of the settings screen, as a user reaches it.
void OpenThePrivacyPage(AppHarness& app) {
  app.At(app.now(), "tap Canvas/MainScreen/SettingsButton");
  app.At(app.now() + 0.5, "tap Canvas/SettingsMenu/Panel/Scroll/Content/PrivacyButton");
}

TEST(LinkFailureTest, AnOpenerThatIsMissingOrFailsIsToldAsAToast) {
  // xdg-open's failures say what the machine lacks; another opener's are
  // only failures.
  struct Case {
    const char* name;
    const char* program;  // the opener's file name
    const char* opener;   // the script's body; nullptr: no such program
    const char* language;
    const char* toast;    // nullptr: none
    const char* reason;   // the error line's end
  } cases[] = {
      {"no xdg-open", "xdg-open", nullptr, "English", "Links need the xdg-utils package, which is not installed",
       "No such file or directory"},
      {"no xdg-open, in Spanish", "xdg-open", nullptr, "Spanish",
       "Los enlaces necesitan el paquete xdg-utils, que no está instalado", "No such file or directory"},
      {"no browser", "xdg-open", "exit 3", "English", "This link needs a web browser, and none is installed",
       "exited with status 3"},
      {"no browser, in Portuguese", "xdg-open", "exit 3", "Portuguese",
       "Este link precisa de um navegador, e nenhum está instalado", "exited with status 3"},
      {"xdg-open fails", "xdg-open", "exit 4", "Portuguese", "Não foi possível abrir este link", "exited with status 4"},
      {"another opener missing", "opener", nullptr, "English", "This link cannot be opened", "No such file or directory"},
      {"another opener's status 3", "opener", "exit 3", "English", "This link cannot be opened", "exited with status 3"},
      {"opens", "xdg-open", "exit 0", "English", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    const std::string opener = dir.path() + "/" + c.program;
    if (c.opener) {
      // It notes that it ran, so the test knows the address reached it.
      std::ofstream(opener) << "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.url\"\n" << c.opener << "\n";
      ::chmod(opener.c_str(), 0755);
    }
    HarnessOptions options = testing_app::AfterSplash();
    options.settings = {{"url_opener", opener}, {"language", c.language}};
    AppHarness app(options);
    ASSERT_TRUE(app.ok());
    Application::SetOpenUrlEnabled(true);  // as in the window
    OpenThePrivacyPage(app);
    const std::string url = "https://bellwick.example/site/privacy.html";
    ASSERT_EQ(app.Traces("open URL "), std::vector<std::string>{"open URL " + url});

    // The frames go on until the opener's outcome is in (a real process:
    // wall time, generously).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((Application::OpenerVerdictPending() || Application::ReapOpeners() > 0) &&
           std::chrono::steady_clock::now() < deadline)
      app.RunUntil(app.now() + 0.01);
    ASSERT_FALSE(Application::OpenerVerdictPending()) << "the opener did not end in time";
    const double ended = app.now();
    app.RunUntil(ended + 0.1);
    if (c.opener) {
      std::ifstream in(opener + ".url");
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), url);
    }

    if (c.toast) {
      EXPECT_EQ(Toasts(), std::vector<std::string>{c.toast});
      EXPECT_EQ(app.Traces("toast "), std::vector<std::string>{std::string("toast ") + c.toast});
      const auto errors = app.log().Find(Channel::Error);
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_TRUE(errors[0].text.starts_with("cannot open " + url + ": ")) << errors[0].text;
      EXPECT_TRUE(errors[0].text.ends_with(c.reason)) << errors[0].text;
      // A toast like any other: gone 2 seconds later.
      app.RunUntil(ended + 2.2);
      EXPECT_TRUE(Toasts().empty());
    } else {
      EXPECT_TRUE(app.Traces("toast ").empty());
      EXPECT_TRUE(Toasts().empty());
      EXPECT_EQ(app.log().Count(Channel::Error), 0);
    }
  }
}

}  // namespace
