/*
 * Checks the translator's record button over simulated time: a hold becomes a burst of cat sounds
 * or, in the other direction, one written message, and the button stays blocked until the answer
 * is over. A test schedules presses and releases, steps the harness to a chosen moment and
 * compares the times of log lines with times counted from the release. Several checks look one
 * frame before a moment and again at it, so they depend on the harness running at the frame length
 * kFrame. The rest covers the language of text and voice, the messages file and a second
 * controller in the same scene.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/shell/bellwick_manager.h"
#include "app/translator/app_manager.h"
#include "app/translator/audio_viz.h"
#include "engine/i18n/localization.h"
#include "engine/platform/application.h"
#include "engine/storage/files.h"
#include "app/translator/translator_support.h"
#include "support/child_process.h"

namespace {

using engine::Channel;
using ::testing::DoubleNear;
using ::testing::ElementsAre;
using testing_app::AppHarness;
using namespace translator_test;

double PitchOf(const std::string& trace) {
  // " pitch " is seven characters long, hence the offset of 7, and stod ignores whatever follows
  // the number. A trace without a pitch gives -1, which fails the lower bound of 0.9 instead of
  // passing unnoticed.
  const auto at = trace.find(" pitch ");
  return at == std::string::npos ? -1 : std::stod(trace.substr(at + 7));
}

// --- human to cat -----------------------------------------------------------

struct HoldCase {
  double hold;          // seconds the button is held
  int sounds;           // cat sounds of the answer
  double usable_after;  // seconds after the release when the button is usable
};

// GoogleTest finds this function through the type's namespace, so it has to stay beside HoldCase;
// without it a failing case would be printed as raw bytes.
void PrintTo(const HoldCase& c, std::ostream* os) { *os << c.hold << " s"; }

class HumanToCatHolds : public ::testing::TestWithParam<HoldCase> {};

TEST_P(HumanToCatHolds, EverySecondHeldGivesACatSoundHalfASecondApartThenTheButtonReturns) {
  const HoldCase c = GetParam();
  AppHarness app(Options());
  constexpr double press = 1.0;
  const double release = press + c.hold;
  app.At(press, "press @APPManager.recbutton");
  // The flag follows the hold and not the answer: it is on after the press and off right after the
  // release, while the sounds are still to come.
  EXPECT_TRUE(app.world().FindComponent("AudioViz") && Translator().sceneObject().GetComponent<app::AudioViz>()->rec);
  app.At(release, "release @APPManager.recbutton");
  EXPECT_FALSE(Translator().sceneObject().GetComponent<app::AudioViz>()->rec);
  EXPECT_EQ(TraceTimes(app, "sound play beep-up ").size(), 1u);

  if (c.sounds == 0) {
    EXPECT_TRUE(Usable());  // at once
  } else {
    EXPECT_TRUE(Blocked());
    // In these rows the block lasts 2 s plus half a second for each sound: one sound gives 2.5 s,
    // four give 4.0 s. Looking one frame earlier as well pins the return to a single frame.
    app.RunUntil(release + c.usable_after - kFrame);
    EXPECT_TRUE(Blocked());
    app.RunUntil(release + c.usable_after);
    EXPECT_TRUE(Usable());
  }
  // The longest burst plays its last sound about 2 s after the release, so by 6 s a surplus sound
  // would be in the log and spoil the count.
  app.RunUntil(release + 6);

  // Each sound starts one frame after its step (the audio manager plays on
  // the next frame), at a pitch drawn from 0.9 to 1.1.
  const auto cats = app.log().Find(Channel::Trace, "sound play dogcat ");
  // A hold of 1.2 s gives one sound, because its second second ends 0.8 s after the release and
  // the single sound is over at 0.5 s. After 1.8 s the second one ends at 0.2 s, in time for a
  // second sound. After 3.2 s the fourth ends at 0.8 s, while three sounds last until 1.5 s, so it
  // counts too.
  ASSERT_EQ(cats.size(), static_cast<std::size_t>(c.sounds));
  for (std::size_t k = 0; k < cats.size(); ++k) {
    // k starts at 0, so the second sound is due 0.5 * 2 s and one frame after the release, at
    // about 1.0033 s.
    EXPECT_NEAR(app.Seconds(cats[k]) - release, 0.5 * static_cast<double>(k + 1) + kFrame, 1e-6)
        << "sound " << k;
    EXPECT_GE(PitchOf(cats[k].text), 0.9);
    EXPECT_LE(PitchOf(cats[k].text), 1.1);
  }
  const bool too_short = c.sounds == 0;
  EXPECT_EQ(TraceTimes(app, "sound play beep-down ").size(), too_short ? 1u : 0u);
  EXPECT_EQ(app.Traces("toast Press and Hold to record!").size(), too_short ? 1u : 0u);
  // These lines belong to the written answers, so a count of zero shows that no message was
  // picked.
  EXPECT_EQ(app.log().Count(Channel::Info, "index: "), 0);
  EXPECT_FALSE(Translator().rotator->activeSelf());
}

// The counter's second under way at the release still ends and counts, as
// long as it ends before the burst runs out.
INSTANTIATE_TEST_SUITE_P(Holds, HumanToCatHolds,
                         ::testing::Values(HoldCase{0.7, 0, 0}, HoldCase{1.2, 1, 2.5}, HoldCase{1.8, 2, 3.0},
                                           HoldCase{3.2, 4, 4.0}));

TEST(TranslatorTest, AHoldOfExactlyOneSecondEndsBeforeItsSecondCounts) {
  AppHarness app(Options());
  Hold(app, 1.0, 1.0);  // the release comes in the input step, before the counter's step
  // With no whole second counted, the hold is treated as too short and gets the hint instead of a
  // sound.
  EXPECT_EQ(app.Traces("toast Press and Hold to record!").size(), 1u);
  EXPECT_TRUE(Usable());
}

TEST(TranslatorTest, ANewPressAfterATooShortHoldCountsOnlyItsOwnSeconds) {
  AppHarness app(Options());
  Hold(app, 1.0, 0.5);  // too short; its counter's second would end at 2.0
  ASSERT_TRUE(Usable());
  // If the first hold's counter were still running, its second would end at 2.0, inside this hold,
  // and add a second sound to the one earned at 2.7.
  Hold(app, 1.7, 1.2);  // held from 1.7 to 2.9: one whole second
  app.RunUntil(10);
  EXPECT_EQ(app.log().Count(Channel::Trace, "sound play dogcat "), 1);
}

// --- cat to human -----------------------------------------------------------

class CatToHumanHolds : public ::testing::TestWithParam<double> {};

TEST_P(CatToHumanHolds, TheMessageComesFivePointTwoSecondsAfterTheRelease) {
  const double hold = GetParam();
  AppHarness app(Options());
  app.At(0.5, "call APPManager.CatToHuman");
  constexpr double press = 6.0;  // after the splash has used its opportunity
  const double release = press + hold;
  Hold(app, press, hold);
  // ElementsAre with a single matcher also demands that the rotator was shown only once.
  EXPECT_THAT(TraceTimes(app, "show APPManager.rotator"), ElementsAre(DoubleNear(release, 1e-6)));
  EXPECT_TRUE(Blocked());

  // An open opportunity, whatever the pacing did meanwhile: the answer
  // uses it at 4 s.
  app.RunUntil(release + 3.9);
  // Hands the timer back as it is and opens the opportunity, just before the answer looks for it
  // at 4 s.
  app::BellwickManager::Instance->SetPacing(app::BellwickManager::Instance->timer(), true);
  app.RunUntil(release + 4);
  // The splash may have shown an interstitial before the release, so only later ones are compared.
  std::vector<double> shown;
  for (double t : app.InterstitialShows())
    if (t >= release) shown.push_back(t);
  EXPECT_THAT(shown, ElementsAre(DoubleNear(release + 4, 1e-6)));
  EXPECT_FALSE(app::BellwickManager::Instance->interOK());

  app.RunUntil(release + 5.2 - kFrame);
  EXPECT_TRUE(Translator().rotator->activeSelf());
  EXPECT_FALSE(Translator().popup_msg->activeSelf());
  EXPECT_TRUE(Blocked());
  app.RunUntil(release + 5.2);
  EXPECT_THAT(TraceTimes(app, "hide APPManager.rotator"), ElementsAre(DoubleNear(release + 5.2, 1e-6)));
  EXPECT_THAT(TraceTimes(app, "show APPManager.popup_msg"), ElementsAre(DoubleNear(release + 5.2, 1e-6)));
  EXPECT_THAT(Times(app, Channel::Info, "index: "), ElementsAre(DoubleNear(release + 5.2, 1e-6)));
  const int index = LastIndex(app);
  // These two checks must stop the test, since the index is used as a subscript below; LastIndex
  // gives -1 when nothing was logged.
  ASSERT_GE(index, 0);
  ASSERT_LT(index, static_cast<int>(Translator().msgs.size()));
  EXPECT_EQ(AnswerText(), Translator().msgs[static_cast<std::size_t>(index)]);  // English device
  EXPECT_TRUE(Usable());
  app.RunUntil(release + 6);
  EXPECT_TRUE(app.Traces("sound play dogcat").empty());
  EXPECT_TRUE(Translator().popup_msg->activeSelf());  // it stays until closed
}

INSTANTIATE_TEST_SUITE_P(Holds, CatToHumanHolds, ::testing::Values(1.1, 2.5, 4.3));

TEST(TranslatorTest, TheCloseButtonHidesTheMessagePopup) {
  AppHarness app(Options());
  app.At(0.5, "call APPManager.CatToHuman");
  Hold(app, 1, 1.2);
  // The release at 2.2 puts the message at 7.4, so it has only just appeared.
  app.RunUntil(7.5);
  ASSERT_TRUE(Translator().popup_msg->activeSelf());
  app.At(8, "tap Canvas/MainScreen/Translator/TranslatorPanel/popup_msg/CloseButton");
  EXPECT_FALSE(Translator().popup_msg->activeSelf());
}

// The two directions of a row are opposites, and first_is_message tells which kind of answer comes
// first; the expected values all follow from that flag.
struct SwitchCase {
  const char* start;     // direction of the first answer
  const char* switch_to; // chosen while it runs
  bool first_is_message;
};

class DirectionSwitch : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(DirectionSwitch, TheRunningAnswerKeepsItsDirectionAndTheNextHoldUsesTheNewOne) {
  const SwitchCase c = GetParam();
  AppHarness app(Options());
  app.At(0.5, std::string("call APPManager.") + c.start);
  Hold(app, 1, 2.2);  // released at 3.2
  // Either answer is still running at this moment: the cat sounds fall at about 3.7, 4.2 and 4.7,
  // and the message is due at 8.4.
  app.At(4.2, std::string("call APPManager.") + c.switch_to);
  // The chosen direction changes at once, even though the running answer does not: 0 stands for
  // human to cat and 1 for cat to human.
  EXPECT_EQ(Translator().translator, c.first_is_message ? 0 : 1);
  EXPECT_EQ(Translator().humantocat->activeSelf(), c.first_is_message);
  EXPECT_EQ(Translator().cattohuman->activeSelf(), !c.first_is_message);

  app.RunUntil(9);  // both kinds of answer are over
  ASSERT_TRUE(Usable());
  EXPECT_EQ(app.log().Count(Channel::Info, "index: "), c.first_is_message ? 1 : 0);
  // Three sounds come from a hold of 2.2 s, because the third second ends at 4.0, before the
  // second sound at 4.2.
  EXPECT_EQ(app.Traces("sound play dogcat").size(), c.first_is_message ? 0u : 3u);

  // The log keeps the first answer's lines, so the second answer is measured as the growth over
  // these counts.
  const auto cats_before = app.Traces("sound play dogcat").size();
  const int messages_before = app.log().Count(Channel::Info, "index: ");
  Hold(app, 10, 1.2);
  // The second release is at 11.2 and its message would come at 16.4, so either kind of answer is
  // complete by now.
  app.RunUntil(17);
  // The second hold answers in the new direction.
  EXPECT_EQ(app.log().Count(Channel::Info, "index: ") - messages_before, c.first_is_message ? 0 : 1);
  EXPECT_EQ(app.Traces("sound play dogcat").size() - cats_before, c.first_is_message ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Directions, DirectionSwitch,
                         ::testing::Values(SwitchCase{"HumanToCat", "CatToHuman", false},
                                           SwitchCase{"CatToHuman", "HumanToCat", true}));

struct BlockCase {
  const char* direction;
  double answer_seconds;  // from the release until the button is usable
};

class BlockedButton : public ::testing::TestWithParam<BlockCase> {};

TEST_P(BlockedButton, NeitherPressNorReleaseGetsThroughWhileAnAnswerRuns) {
  const BlockCase c = GetParam();
  AppHarness app(Options());
  app.At(0.5, std::string("call APPManager.") + c.direction);
  Hold(app, 1, 1.2);  // released at 2.2
  // This hold lies inside both answers, which end at 4.7 and 7.4. At 0.4 s it is also too short,
  // so it would raise the hint if it got through.
  Hold(app, 2.6, 0.4);
  const auto blocked = app.Traces("input press @APPManager.recbutton (blocked)");
  EXPECT_EQ(blocked.size(), 1u);
  EXPECT_EQ(app.Traces("input release @APPManager.recbutton (blocked)").size(), 1u);
  EXPECT_EQ(app.Traces("sound play beep-up").size(), 1u);  // only the first press
  EXPECT_FALSE(Translator().sceneObject().GetComponent<app::AudioViz>()->rec);
  app.RunUntil(2.2 + c.answer_seconds);
  EXPECT_TRUE(Usable());
  EXPECT_TRUE(app.Traces("toast").empty());  // the blocked release did not end a hold
}

INSTANTIATE_TEST_SUITE_P(Directions, BlockedButton,
                         ::testing::Values(BlockCase{"HumanToCat", 2.5}, BlockCase{"CatToHuman", 5.2}));

TEST(TranslatorTest, WithOneMessageEveryAnswerIsThatMessage) {
  AppHarness app(Options());
  // The controller has to be up before its message list can be replaced.
  app.RunUntil(0.1);
  Translator().msgs = {"I am not fat, I am fluffy."};
  Translator().CatToHuman();
  // A round is over 6.5 s after its press, at 7.5 and 14.5 for the first two, which leaves the
  // button free for the next press.
  for (double press : {1.0, 8.0, 15.0}) {
    Hold(app, press, 1.3);
    app.RunUntil(press + 1.3 + 5.2);
    EXPECT_EQ(LastIndex(app), 0);
    EXPECT_EQ(AnswerText(), "I am not fat, I am fluffy.");
  }
  EXPECT_EQ(app.log().Count(Channel::Info, "index: 0"), 3);
  // The same total with and without the 0 shows that no other index was drawn.
  EXPECT_EQ(app.log().Count(Channel::Info, "index: "), 3);
}

TEST(TranslatorTest, AnEmptyMessageListGivesNoAnswerButFreesTheButton) {
  AppHarness app(Options());
  app.RunUntil(0.1);
  Translator().msgs.clear();
  Translator().CatToHuman();
  Hold(app, 1, 1.2);
  // The answer takes its usual 5.2 s even with nothing to say, and the button has to come back at
  // the end of it.
  app.RunUntil(2.2 + 5.2);
  EXPECT_TRUE(Usable());
  EXPECT_EQ(app.log().Count(Channel::Error, "APPManager: no messages to answer with"), 1);
  EXPECT_FALSE(Translator().popup_msg->activeSelf());
}

// --- languages --------------------------------------------------------------

struct LanguageCase {
  const char* device;    // the system language the engine reports
  const char* display;   // the "language" setting ("": the device's)
  const char* shown_in;  // the display language that results
  bool voice;            // the voice line plays
};

void PrintTo(const LanguageCase& c, std::ostream* os) { *os << c.device << "/" << c.display; }

class AnswerLanguage : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(AnswerLanguage, TheTextFollowsTheDisplayLanguageAndTheVoiceTheDevice) {
  const LanguageCase c = GetParam();
  // Options adds an English device only if none is given, so this entry settles the device
  // language.
  std::vector<std::pair<std::string, std::string>> settings{{"system_language", c.device}};
  if (*c.display) settings.emplace_back("language", c.display);
  AppHarness app(Options(settings));
  ASSERT_EQ(engine::Application::SystemLanguage(), c.device);
  ASSERT_EQ(engine::Localization::Current().Language(), c.shown_in);
  const auto& l10n = engine::Localization::Current();

  Hold(app, 0.5, 0.4);  // too short: the localized hint
  EXPECT_EQ(app.Traces("toast "), std::vector<std::string>{"toast " + l10n.Lookup("Press and Hold to record!")});

  Translator().CatToHuman();
  Hold(app, 2, 1.2);
  // The extra 0.1 s is for the voice line, which starts one frame after the text appears.
  app.RunUntil(3.2 + 5.2 + 0.1);
  const int index = LastIndex(app);
  ASSERT_GE(index, 0);
  const std::string& source = Translator().msgs[static_cast<std::size_t>(index)];
  EXPECT_EQ(AnswerText(), l10n.Lookup(source));
  // The comparison above would also hold if the lookup merely returned the source text, so a
  // translated display must differ from it.
  if (std::string(c.shown_in) != "English") {
    EXPECT_NE(AnswerText(), source);
  }

  // Indexes count from 0 and voice names from 1, so index 0 plays "1". The trailing space keeps
  // "1" from matching "10", "11" and "12".
  const std::string voice = "sound play " + std::to_string(index + 1) + " ";
  const auto voices = TraceTimes(app, voice);
  if (c.voice) {
    ASSERT_EQ(voices.size(), 1u) << voice;
    EXPECT_NEAR(voices[0], 3.2 + 5.2 + kFrame, 1e-6);
  } else {
    EXPECT_TRUE(voices.empty()) << voice;
  }
  EXPECT_EQ(app.log().Count(Channel::Error, "Sound name"), 0);
}

// The second and third rows set device and display apart: an English device with Portuguese text
// stays silent, while a Portuguese device with English text speaks.
INSTANTIATE_TEST_SUITE_P(Languages, AnswerLanguage,
                         ::testing::Values(LanguageCase{"Portuguese", "", "Portuguese", true},
                                           LanguageCase{"English", "Portuguese", "Portuguese", false},
                                           LanguageCase{"Portuguese", "English", "English", true},
                                           LanguageCase{"Spanish", "", "Spanish", false},
                                           LanguageCase{"English", "", "English", false}));

TEST(TranslatorTest, EveryShippedMessageHasTranslationsAndAVoiceLine) {
  std::string error;
  const auto msgs =
      app::LoadTranslatorMessages(engine::Application::AssetsDir() + "/translator/messages.json", &error);
  // A changed number of messages has to be entered here and in the soundboard's structure test,
  // which expects 12 as well.
  ASSERT_EQ(msgs.size(), 12u) << error;
  engine::Localization table;
  ASSERT_TRUE(table.LoadFile(engine::Application::AssetsDir() + "/i18n/strings.json", &error)) << error;
  for (std::size_t i = 0; i < msgs.size(); ++i) {
    for (const char* language : {"Portuguese", "Spanish"}) {
      table.SetLanguage(language);
      // A translation identical to the source fails too, as it can't be told from a missing one.
      EXPECT_NE(table.Lookup(msgs[i]), msgs[i]) << language << ": " << msgs[i];
    }
    // Voice files are numbered by position from 1, so moving a message in the list also means
    // renaming its recording.
    EXPECT_TRUE(engine::FileExists(engine::Application::AssetsDir() + "/sounds/" + std::to_string(i + 1) + ".ogg"));
  }
}

// --- the messages file ------------------------------------------------------

struct FileCase {
  const char* content;  // nullptr: no file
  const char* error;    // a part of the message after the path
};

class MessagesFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(MessagesFile, ABadFileIsAnErrorNamingIt) {
  const FileCase c = GetParam();
  // A folder of its own: ctest runs the cases at once, as other test runs
  // on the machine may.
  const testing_support::TempDir dir;
  const std::string path = dir.path() + "/messages.json";
  // The temporary stream closes at the end of this statement, so the content is on disk before the
  // load. With nullptr nothing is written and the path does not exist.
  if (c.content) std::ofstream(path) << c.content;
  std::string error;
  // One bad entry rejects the whole list: for ["a", 3] the valid "a" is not returned either.
  EXPECT_TRUE(app::LoadTranslatorMessages(path, &error).empty());
  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_NE(error.find(c.error), std::string::npos) << error;
}

// The entry number in the last message counts from 1, so the 3 at index 1 is reported as entry 2.
INSTANTIATE_TEST_SUITE_P(Files, MessagesFile,
                         ::testing::Values(FileCase{nullptr, ""}, FileCase{"[\"a\",", "malformed JSON"},
                                           FileCase{"{\"a\": 1}", "JSON array"}, FileCase{"[]", "no message"},
                                           FileCase{"[\"a\", 3]", "entry 2 is not a string"}));

TEST(TranslatorTest, ASecondControllerDestroysItsOwnObject) {
  AppHarness app(Options());
  app.RunUntil(0.1);
  engine::SceneObject* twin = app.world().CreateObject("Twin");
  twin->AddComponent<app::APPManager>();
  // Gives the world some frames in which to remove the twin before it is looked up.
  app.RunUntil(0.2);
  EXPECT_EQ(app.world().FindPath("Twin"), nullptr);
  // The shared instance must still be the scene's own controller and not the one added later.
  EXPECT_EQ(Translator().sceneObject().name(), "Translator");
  // Each start writes this key once, so a single write belongs to the first controller.
  EXPECT_EQ(app.Traces("pref set Happy").size(), 1u);  // the twin did not start
}

}  // namespace
