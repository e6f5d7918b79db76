/*
 * Loads configuration records, both the shipped one and small ones written to a temporary
 * directory, and checks the entries, the choice of ad units and the error messages.
 * LoadBellwickConfig returns a record that tests false on failure and puts the reason in the error
 * string. The last test runs the whole app instead and compares the settings header with the
 * record the coordinator holds.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/shell/bellwick_config.h"
#include "app/shell/bellwick_manager.h"
#include "app/shell/panel_settings.h"
#include "app/app_harness.h"
#include "engine/platform/application.h"
#include "engine/ui/widgets.h"

namespace {

namespace fs = std::filesystem;

class ConfigFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side out of each other's directory.
    dir_ = fs::temp_directory_path() / ("ct-config-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Each call overwrites the same file, so load one record before writing the next. The temporary
  // stream closes at the end of its statement, which puts the text on disk before the path is
  // returned.
  std::string Write(const std::string& text) {
    const std::string path = (dir_ / "bellwick.json").string();
    std::ofstream(path) << text;
    return path;
  }
  fs::path dir_;
};

TEST_F(ConfigFileTest, TheShippedRecordListsEverySoundAndTrack) {
  std::string error;
  const std::string assets = engine::Application::AssetsDir();
  auto config = app::LoadBellwickConfig(assets + "/config/bellwick.json", assets, &error);
  ASSERT_TRUE(config) << error;
  EXPECT_EQ(config->musicFiles.size(), 4u);
  for (const auto& entry : config->audioFiles) {
    ASSERT_TRUE(entry->audioClip) << entry->audioName;
    // Keeps music tracks out of the list of sounds.
    EXPECT_EQ(entry->audioClip->Name().find("music"), std::string::npos);
  }
  for (const auto& entry : config->musicFiles) EXPECT_TRUE(entry->isLooping);
}

// A desktop asks for the desktop's units: the shipped test units say so,
// and a record that leaves a desktop unit out uses the Android one.
TEST_F(ConfigFileTest, TheAdUnitsAreThoseOfThePlatformTheAppRunsOn) {
  // The expected units below are the Linux ones, so on another platform the test stops here.
  ASSERT_EQ(engine::Application::PlatformName(), "LinuxPlayer");
  std::string error;
  const std::string assets = engine::Application::AssetsDir();
  auto shipped = app::LoadBellwickConfig(assets + "/config/bellwick.json", assets, &error);
  ASSERT_TRUE(shipped) << error;
  const app::AdUnits units = app::PlatformAdUnits(*shipped);
  for (const std::string* unit : {&units.banner, &units.interstitial, &units.rewarded, &units.app_open})
    EXPECT_TRUE(unit->ends_with("-linux")) << *unit;

  // The interstitial has both units and takes the Linux one, l-inter. The app-open unit has only
  // an Android value and falls back to a-open. The rewarded unit has neither, which is no error.
  auto partial = app::LoadBellwickConfig(
      Write(R"({"android_BANNER": "a-banner", "linux_BANNER": "", "android_INTER": "a-inter",
                "linux_INTER": "l-inter", "android_OPEN": "a-open"})"),
      assets, &error);
  ASSERT_TRUE(partial) << error;
  const app::AdUnits picked = app::PlatformAdUnits(*partial);
  EXPECT_EQ(picked.banner, "a-banner");
  EXPECT_EQ(picked.interstitial, "l-inter");
  EXPECT_EQ(picked.app_open, "a-open");
  EXPECT_EQ(picked.rewarded, "");
}

TEST_F(ConfigFileTest, MalformedRecordsAreClearErrorsNamingTheFileAndField) {
  // The text is a whole record, and mentions is a part its error must contain. Entries of a list
  // are named by index, as in audioFiles[0].volume; a 1 does not pass for a boolean; and 1e999 is
  // beyond the range of a double.
  struct Case {
    const char* text;
    const char* mentions;
  } cases[] = {
      {"{", "bellwick.json"},
      {"[]", "JSON object"},
      {R"({"android_BANNER": 3})", "android_BANNER"},
      {R"({"audioFiles": {}})", "audioFiles"},
      {R"({"audioFiles": [{"volume": "loud"}]})", "audioFiles[0].volume"},
      {R"({"musicFiles": [{"isLooping": 1}]})", "musicFiles[0].isLooping"},
      {R"({"colour": "red"})", "unknown field \"colour\""},
      {"{\"ios_stat\": 1e999}", "bellwick.json"},
  };
  for (const Case& c : cases) {
    // Fresh for each case, so a message left by the previous one cannot satisfy the check.
    std::string error;
    EXPECT_FALSE(app::LoadBellwickConfig(Write(c.text), dir_.string(), &error)) << c.text;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << c.text << " -> " << error;
  }
}

TEST_F(ConfigFileTest, AMissingClipIsLoggedAndLeavesTheEntryWithoutAClip) {
  // Has to exist before the load, which is when the missing clip is logged.
  engine::LogCapture log;
  std::string error;
  auto config = app::LoadBellwickConfig(
      Write(R"({"audioFiles": [{"audioName": "x", "audioClip": "sounds/none.ogg", "volume": 1}]})"), dir_.string(),
      &error);
  // A missing file does not fail the load as a malformed field does: the entry stays in the list,
  // its clip tests false, and one error is logged.
  ASSERT_TRUE(config) << error;
  ASSERT_EQ(config->audioFiles.size(), 1u);
  EXPECT_FALSE(config->audioFiles[0]->audioClip);
  EXPECT_EQ(log.Count(engine::Channel::Error), 1);
}

TEST(PanelSettingsTest, TheHeaderShowsTheBuildsProductNameAndTheRecordsIcon) {
  testing_app::AppHarness app(testing_app::AfterSplash());
  app.At(0.1, "tap Canvas/MainScreen/SettingsButton");  // the header starts when first shown
  app.RunUntil(0.2);
  auto* header = app.world().FindObjectOfType<app::PanelSettings>();
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->title->GetComponent<engine::Text>()->text(), CT_PRODUCT_NAME);
  // Compared with the running coordinator's own record, so the check holds whichever icon that
  // record names.
  EXPECT_EQ(header->icon->GetComponent<engine::Image>()->sprite(),
            app::BellwickManager::Instance->bellwickConfig->app_icon);
}

}  // namespace
