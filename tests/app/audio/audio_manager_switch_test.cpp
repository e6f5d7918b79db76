/*
 * Drives the sound and vibration switches of AudioManager inside a running app harness and checks
 * what each press leaves behind: icon sprite, listener volume, vibrate flag and trace lines. One
 * table of cases runs the buttons by tap in two languages; another calls the manager's operations
 * by name in different orders and compares the final volume and icon. Every test builds its
 * AppHarness first, because Manager() dereferences the global instance. Times given to the harness
 * rise through a test, and the expectations after a step read the state that step left.
 */
#include <gtest/gtest.h>

#include "app/audio/audio_test_kit.h"
#include "engine/i18n/localization.h"
#include "engine/ui/widgets.h"

namespace {

using namespace audio_test;
using engine::AudioSource;
using testing_app::AppHarness;
using testing_app::HarnessOptions;

std::string IconOf(const engine::Ref<engine::SceneObject>& icon) {
  // The object must carry an Image, since the component is dereferenced without a check.
  return engine::SpriteName(icon->GetComponent<engine::Image>()->sprite());
}

HarnessOptions InLanguage(const char* language) {
  HarnessOptions options;
  options.settings = {{"language", language}};
  options.after_splash = true;
  return options;
}

// Opens the settings list, where the two switches sit.
void OpenSettings(AppHarness& app) { app.At(0.5, "tap Canvas/MainScreen/SettingsButton"); }

// ---- the buttons, in the current language ----

struct LanguageCase {
  const char* language;
  const char* sound_off;
  const char* sound_on;
  const char* vibration_off;
  const char* vibration_on;
};

class SwitchButtons : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(SwitchButtons, TwoPressesOfEachButtonComeBackToTheStartWithLocalizedToasts) {
  const LanguageCase& c = GetParam();
  AppHarness app(InLanguage(c.language));
  app.RunUntil(0.1);
  EXPECT_EQ(IconOf(Manager().SoundIcon), "icon_sound_on");
  EXPECT_EQ(IconOf(Manager().VibrationButton), "icon_vibration_on");
  EXPECT_TRUE(Manager().vibrate);
  OpenSettings(app);

  app.At(1, "tap @AudioManager.SoundIcon");
  EXPECT_EQ(IconOf(Manager().SoundIcon), "icon_sound_off");
  EXPECT_FLOAT_EQ(AudioSource::ListenerVolume(), 0);
  app.At(2, "tap @AudioManager.SoundIcon");
  EXPECT_EQ(IconOf(Manager().SoundIcon), "icon_sound_on");
  EXPECT_FLOAT_EQ(AudioSource::ListenerVolume(), 1);
  // The list is compared whole, so it also proves that start-up and opening the settings trace no
  // volume line of their own.
  EXPECT_EQ(app.Traces("master volume"), (std::vector<std::string>{"master volume 0.000", "master volume 1.000"}));

  app.At(3, "tap @AudioManager.VibrationButton");
  EXPECT_FALSE(Manager().vibrate);
  EXPECT_EQ(IconOf(Manager().VibrationButton), "icon_vibration_off");
  app.At(4, "tap @AudioManager.VibrationButton");
  EXPECT_TRUE(Manager().vibrate);
  EXPECT_EQ(IconOf(Manager().VibrationButton), "icon_vibration_on");

  // Toasts are expected in press order, one for each tap at 1, 2, 3 and 4 seconds.
  EXPECT_EQ(app.Traces("toast "), (std::vector<std::string>{std::string("toast ") + c.sound_off,
                                                           std::string("toast ") + c.sound_on,
                                                           std::string("toast ") + c.vibration_off,
                                                           std::string("toast ") + c.vibration_on}));
  // The vibration switch touches neither the sound nor its icon.
  EXPECT_EQ(app.Traces("master volume").size(), 2u);
  EXPECT_EQ(IconOf(Manager().SoundIcon), "icon_sound_on");
  EXPECT_TRUE(app.Traces("sound ").empty());
}

// The language doubles as the test name, so it must be unique and hold only characters gtest
// accepts there.
INSTANTIATE_TEST_SUITE_P(
    Languages, SwitchButtons,
    ::testing::Values(LanguageCase{"English", "Sound OFF", "Sound ON", "Vibration OFF", "Vibration ON"},
                      LanguageCase{"Portuguese", "Som DESLIGADO", "Som LIGADO", "Vibração DESLIGADA",
                                   "Vibração LIGADA"}),
    [](const auto& p) { return std::string(p.param.language); });

// Mute is called directly, once on each side of the change, so a text kept from the first call
// would show up as an English second toast.
TEST(AudioManagerSwitchTest, TheNextToastFollowsALanguageChange) {
  AppHarness app(InLanguage("English"));
  app.RunUntil(1);
  Manager().Mute();
  engine::Localization::Current().SetLanguage("Portuguese");
  Manager().Mute();
  EXPECT_EQ(app.Traces("toast "), (std::vector<std::string>{"toast Sound OFF", "toast Som LIGADO"}));
}

// ---- silencing around the user's switch ----

struct MuteCase {
  const char* what;
  // Each entry is appended to "call AudioManager.", so it must match an operation the script
  // knows.
  std::vector<const char*> calls;  // operations of AudioManager, in order
  float listener;                  // the listener volume afterwards
  const char* icon;
};

class MuteSequence : public ::testing::TestWithParam<MuteCase> {};

TEST_P(MuteSequence, TheListenerVolumeFollowsTheSwitchAndTheSilencing) {
  const MuteCase& c = GetParam();
  AppHarness app;
  // The music starts before the first call at 1 second, which gives the checks at the end a
  // playing source to look at.
  app.At(0.5, "call AudioManager.PlayMusic music0");
  double t = 1;
  for (const char* call : c.calls) {
    app.At(t, std::string("call AudioManager.") + call);
    t += 0.5;
  }
  EXPECT_FLOAT_EQ(AudioSource::ListenerVolume(), c.listener);
  EXPECT_EQ(IconOf(Manager().SoundIcon), c.icon);
  // Silencing never touches the entries' own sources.
  EXPECT_TRUE(Music("music0").IsPlaying());
  EXPECT_FLOAT_EQ(Music("music0").volume(), 1);
}

// MuteON drops the listener to 0 but leaves the icon, and MuteOFF brings back what the switch
// says: 1 when on, 0 when off. Mute flips the switch and sets the listener itself, so MuteON,
// Mute, Mute ends at 1 with no MuteOFF.
INSTANTIATE_TEST_SUITE_P(
    Calls, MuteSequence,
    ::testing::Values(MuteCase{"OnThenOffWithSoundOn", {"MuteON", "MuteOFF"}, 1, "icon_sound_on"},
                      MuteCase{"OnThenOffWithSoundOff", {"Mute", "MuteON", "MuteOFF"}, 0, "icon_sound_off"},
                      MuteCase{"OnThenSwitchOff", {"MuteON", "Mute"}, 0, "icon_sound_off"},
                      MuteCase{"OnThenSwitchOffAndOn", {"MuteON", "Mute", "Mute"}, 1, "icon_sound_on"},
                      MuteCase{"OnAlone", {"MuteON"}, 0, "icon_sound_on"},
                      MuteCase{"OffAloneWithSoundOff", {"Mute", "MuteOFF"}, 0, "icon_sound_off"}),
    [](const auto& p) { return std::string(p.param.what); });

}  // namespace
