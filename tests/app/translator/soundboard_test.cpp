/*
 * Drives the translator scene's soundboard through the app harness and judges the result by the
 * trace, the stored preferences and the scene tree. A test steps time until the controller is up,
 * acts on it by a direct call or a scripted tap, then steps a little further before counting
 * sounds, because a sound is traced a frame after it is asked for. Traces pile up over a harness's
 * life, so a count is a total unless an earlier one is subtracted. Unlocks are kept as preferences
 * and shown as lock markers, and the tests check that the two agree.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/translator/app_manager.h"
#include "engine/core/reflect.h"
#include "engine/storage/preferences.h"
#include "engine/tween/tween.h"
#include "app/translator/translator_support.h"

namespace {

using engine::Channel;
using testing_app::AppHarness;

// Preference writes of the soundboard's own keys (the cross-promotion
// controller stamps "version" and "crossdate" beside them).
std::vector<std::string> SoundPrefWrites(const AppHarness& app) {
  std::vector<std::string> out;
  // The space after each key limits the filter to exactly that key; a longer key that merely
  // starts with "version" would still be listed.
  for (const std::string& line : app.Traces("pref set "))
    if (!line.starts_with("pref set version ") && !line.starts_with("pref set crossdate ")) out.push_back(line);
  return out;
}
using namespace translator_test;

// The order is that of the children of Buttons. Each name serves at once as object name, PlaySound
// argument, sound name and preference key.
const std::vector<std::string> kSounds{"Happy", "Hungry", "Purr", "Angry", "Kitten", "Sleepy", "Curious", "Hunter", "Lonely"};
constexpr const char* kPanel = "Canvas/MainScreen/Translator/SoundboardPanel/";

engine::SceneObject* SoundLock(const std::string& name) { return Translator().Buttons->Find(name)->GetChild(1); }
// A track entry has its lock at child 2, a sound button at child 1. Music holds the entries that
// are tapped, while Vinyl looks in the separate object music for the records that turn.
engine::SceneObject* TrackLock(int i) { return Translator().Music->GetChild(static_cast<std::size_t>(i))->GetChild(2); }
engine::Tween* Vinyl(int i) {
  return Translator().music->GetChild(static_cast<std::size_t>(i))->GetComponentInChildren<engine::Tween>(true);
}

class TempDir {
public:
  TempDir() {
    // mkdtemp overwrites the X's in place, so it needs a writable buffer, and the same string then
    // holds the real folder name. It returns null on failure, which leaves path_ empty for the
    // test to check.
    std::string pattern = (std::filesystem::temp_directory_path() / "translator-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempDir() {
    std::error_code ec;
    // This overload reports a failed removal through ec instead of throwing, which a destructor
    // must not do.
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

private:
  std::string path_;
};

TEST(SoundboardTest, TheSceneGivesEveryOperationTheStructureItReliesOn) {
  AppHarness app(Options());
  app.RunUntil(0);
  app::APPManager& t = Translator();
  // Named objects, so scenarios and the trace can reach them.
  const std::pair<const char*, engine::SceneObject*> fields[] = {
      {"humantocat", t.humantocat.Get()}, {"cattohuman", t.cattohuman.Get()}, {"answer", t.answer.Get()},
      {"popup_msg", t.popup_msg.Get()},   {"rotator", t.rotator.Get()},       {"recbutton", t.recbutton.Get()},
      {"Buttons", t.Buttons.Get()},       {"Music", t.Music.Get()},           {"music", t.music.Get()}};
  for (const auto& [name, object] : fields) {
    // Ends the test on a null field, since the next check dereferences it.
    ASSERT_NE(object, nullptr) << name;
    EXPECT_EQ(object->name(), name);
    std::string error;
    // The lookup by name must reach the same object as the C++ field, because scenarios address it
    // that way, as in @APPManager.recbutton.
    EXPECT_EQ(engine::FieldObject(t, name, &error), object) << error;
  }
  // The names differ only in case and both objects have four children, so a mix-up would pass the
  // child counts further down.
  EXPECT_NE(t.Music.Get(), t.music.Get());
  EXPECT_TRUE(t.humantocat->activeSelf());
  EXPECT_FALSE(t.cattohuman->activeSelf());
  EXPECT_FALSE(t.rotator->activeSelf());
  EXPECT_FALSE(t.popup_msg->activeSelf());
  EXPECT_EQ(t.msgs.size(), 12u);

  ASSERT_EQ(t.Buttons->childCount(), kSounds.size());
  for (std::size_t i = 0; i < kSounds.size(); ++i) {
    engine::SceneObject* b = t.Buttons->GetChild(i);
    EXPECT_EQ(b->name(), kSounds[i]);
    EXPECT_EQ(b->name().find("music"), std::string::npos);  // a reward would unlock a track instead
    ASSERT_EQ(b->childCount(), 3u);
    EXPECT_EQ(b->GetChild(1)->name(), "Lock");
    const auto& calls = b->GetComponent<engine::Button>()->onClick.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].operation, "PlaySound");
    // The argument has to equal the tile's own name, or a tap would play another tile's sound.
    EXPECT_EQ(calls[0].args, std::vector<std::string>{kSounds[i]});
  }
  ASSERT_EQ(t.Music->childCount(), 4u);
  ASSERT_EQ(t.music->childCount(), 4u);
  for (int i = 0; i < 4; ++i) {
    engine::SceneObject* entry = t.Music->GetChild(static_cast<std::size_t>(i));
    // "music" plus the index is also the track's preference key and sound name, so entry 2 is
    // unlocked by the key music2.
    EXPECT_EQ(entry->name(), "music" + std::to_string(i));
    EXPECT_EQ(TrackLock(i)->name(), "Lock");
    EXPECT_EQ(entry->GetComponent<engine::Button>()->onClick.calls().at(0).args,
              std::vector<std::string>{std::to_string(i)});
    ASSERT_NE(Vinyl(i), nullptr);
    EXPECT_EQ(Vinyl(i)->loops, -1);
    EXPECT_FALSE(Vinyl(i)->IsPlaying());
  }

  std::vector<std::string> ops;
  for (const auto& op : engine::ListOperations(t)) ops.push_back(op.name + "(" + op.params + ")");
  // Order and parameter names are compared too, so adding, renaming or moving an operation means
  // updating this list.
  EXPECT_EQ(ops, (std::vector<std::string>{"onPress()", "onRelease()", "HumanToCat()", "CatToHuman()",
                                           "PlaySound(name)", "UnlockSound(id)", "UpdateButtons()", "PlayMusic(i)",
                                           "UnlockMusic(name)", "UpdateMusic()", "StopCDS()", "SelectSound()", "UnlockNextSound()",
                                           "LinktoTamsel()", "LinktoOrvin()", "LinktoPellam()", "LinktoDrossy()"}));
}

TEST(SoundboardTest, OnAFirstRunOnlyHappyPlaysAndEveryOtherSoundAsksForAnAd) {
  AppHarness app(Options());
  app.RunUntil(0);
  EXPECT_EQ(SoundPrefWrites(app), std::vector<std::string>{"pref set Happy 1"});
  EXPECT_EQ(engine::Preferences::GetInt("Happy"), 1);
  for (const std::string& name : kSounds) EXPECT_EQ(SoundLock(name)->activeSelf(), name != "Happy") << name;
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(TrackLock(i)->activeSelf());

  // Through the scene: the soundboard tab, then each tile. No advertisement
  // can be ready yet, so every locked sound ends in the toast.
  app.At(0.2, "tap Canvas/MainScreen/Translator/TabBar/TabSoundboard");
  double at = 0.5;
  for (const std::string& name : kSounds) {
    // Counted before the tap, because earlier tiles have left toasts behind: the tap on Hungry
    // takes the total from 0 to 1, the one on Purr from 1 to 2.
    const auto toasts = app.Traces("toast Connection error, try again").size();
    app.At(at, std::string("tap ") + kPanel + "Buttons/" + name);
    app.RunUntil(at + 0.1);
    const bool free = name == "Happy";
    EXPECT_EQ(app.Traces("sound play " + name + " ").size(), free ? 1u : 0u) << name;
    EXPECT_EQ(app.Traces("toast Connection error, try again").size() - toasts, free ? 0u : 1u) << name;
    // A refused tap must leave no key behind at all. Happy is exempt, as the start writes its key.
    EXPECT_FALSE(engine::Preferences::HasKey(name) && !free) << name;
    at += 0.5;
  }
}

TEST(SoundboardTest, TheConnectionToastIsLocalized) {
  // Options still adds an English device, so the Spanish text comes from the display language
  // setting alone.
  AppHarness app(Options({{"language", "Spanish"}}));
  app.RunUntil(0.1);
  Translator().PlaySound("Purr");
  Translator().PlayMusic(1);
  // One toast comes from the sound path and one from the track path, so both are seen to be
  // translated.
  EXPECT_EQ(app.Traces("toast Error de conexión, inténtalo de nuevo").size(), 2u);
}

TEST(SoundboardTest, AnUnlockHidesTheMarkerPlaysTheItemAndSurvivesARestart) {
  // Declared before the harnesses, so the folder is removed only after both of them are gone.
  TempDir data;
  ASSERT_FALSE(data.path().empty());
  testing_app::HarnessOptions options = Options();
  options.data_dir = data.path();
  {
    AppHarness app(options);
    app.RunUntil(0.1);
    Translator().UnlockSound("Hungry");  // as a rewarded ad's reward does
    EXPECT_FALSE(SoundLock("Hungry")->activeSelf());
    EXPECT_TRUE(SoundLock("Purr")->activeSelf());
    // An unlock stores the text "1", while the start stores Happy as the integer 1; the quotes in
    // the trace lines below show the difference.
    EXPECT_EQ(engine::Preferences::GetString("Hungry"), "1");

    Translator().PlayMusic(2);  // locked: remembered as the pending track
    EXPECT_EQ(Translator().pending_track(), 2);
    Translator().UnlockMusic("music2");
    EXPECT_FALSE(TrackLock(2)->activeSelf());
    EXPECT_TRUE(TrackLock(1)->activeSelf());
    EXPECT_TRUE(Translator().IsMusicPlaying());
    app.RunUntil(0.2);
    EXPECT_EQ(SoundPrefWrites(app), (std::vector<std::string>{"pref set Happy 1", "pref set Hungry \"1\"",
                                                                  "pref set music2 \"1\""}));
    // Nothing in this block calls PlaySound, so this one play comes from the unlock itself.
    EXPECT_EQ(app.Traces("sound play Hungry ").size(), 1u);
    EXPECT_EQ(app.Traces("sound play music2 ").size(), 1u);
  }
  {
    AppHarness app(options);
    app.RunUntil(0);
    // Only this run's writes are traced, so the open locks of Hungry and music2 come from the data
    // folder and not from a second write.
    EXPECT_EQ(SoundPrefWrites(app), std::vector<std::string>{"pref set Happy 1"});  // at every start
    EXPECT_FALSE(SoundLock("Happy")->activeSelf());
    EXPECT_FALSE(SoundLock("Hungry")->activeSelf());
    EXPECT_TRUE(SoundLock("Purr")->activeSelf());
    EXPECT_FALSE(TrackLock(2)->activeSelf());
    EXPECT_TRUE(TrackLock(0)->activeSelf());
    Translator().PlaySound("Hungry");
    app.RunUntil(0.1);
    EXPECT_EQ(app.Traces("sound play Hungry ").size(), 1u);
    EXPECT_TRUE(app.Traces("toast").empty());
  }
}

TEST(SoundboardTest, AnUnlockedMusicRewardAlwaysStartsThePendingTrack) {
  AppHarness app(Options());
  app.RunUntil(0.1);
  Translator().PlayMusic(3);
  Translator().PlayMusic(1);  // the latest locked track asked for
  // This opens the track it names but then starts the pending one. Track 3 and then track 1 were
  // asked for, so music3 opens while track 1 is tried and refused.
  Translator().UnlockMusic("music3");
  app.RunUntil(0.2);
  // music1 is still locked: only the toast again, music3 stays silent.
  EXPECT_TRUE(app.Traces("sound play music").empty());
  EXPECT_FALSE(TrackLock(3)->activeSelf());
  // Two toasts come from the PlayMusic calls and the third from the refused start after the
  // unlock.
  EXPECT_EQ(app.Traces("toast Connection error, try again").size(), 3u);
  EXPECT_FALSE(Translator().IsMusicPlaying());
}

// --- music tracks -----------------------------------------------------------

class MusicTest : public ::testing::Test {
protected:
  void SetUp() override {
    app_.RunUntil(0.1);
    // These keys are written after the start has set the markers, so UpdateMusic has to follow to
    // bring them in line. The fixture's tests then begin with tracks 0 and 2 unlocked and 1 and 3
    // locked.
    for (const char* key : {"music0", "music2"}) engine::Preferences::SetString(key, "1");
    Translator().UpdateMusic();
  }
  AppHarness app_{Options()};
};

TEST_F(MusicTest, AnUnlockedTrackPlaysWithItsRecordTurning) {
  Translator().PlayMusic(2);
  EXPECT_TRUE(Translator().IsMusicPlaying());
  EXPECT_TRUE(Vinyl(2)->IsPlaying());
  EXPECT_FALSE(Vinyl(0)->IsPlaying());
  app_.RunUntil(0.2);
  // Without an index the prefix matches every track, so this and the next line together show that
  // music2 alone played.
  EXPECT_EQ(app_.Traces("sound play music").size(), 1u);
  EXPECT_EQ(app_.Traces("sound play music2 ").size(), 1u);
  EXPECT_FALSE(TrackLock(2)->activeSelf());
  EXPECT_TRUE(TrackLock(1)->activeSelf());
}

TEST_F(MusicTest, WhileATrackPlaysAnyTrackButtonStopsAllMusicAndASecondTapStartsIt) {
  Translator().PlayMusic(2);
  app_.RunUntil(0.2);
  app_.At(0.3, "tap Canvas/MainScreen/Translator/TabBar/TabSoundboard");
  // Track 0 is unlocked and could play; its silence shows that the tap was spent on stopping track
  // 2.
  app_.At(0.5, std::string("tap ") + kPanel + "Music/music0");
  EXPECT_FALSE(Translator().IsMusicPlaying());
  EXPECT_EQ(app_.Traces("sound stop music2").size(), 1u);
  EXPECT_EQ(app_.Traces("tween pause").size(), 4u);  // every record
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(Vinyl(i)->IsPlaying());
  app_.RunUntil(0.6);
  EXPECT_TRUE(app_.Traces("sound play music0").empty());

  app_.At(1, std::string("tap ") + kPanel + "Music/music0");
  app_.RunUntil(1.1);
  EXPECT_TRUE(Translator().IsMusicPlaying());
  EXPECT_TRUE(Vinyl(0)->IsPlaying());
  EXPECT_EQ(app_.Traces("sound play music0 ").size(), 1u);
}

TEST_F(MusicTest, ALockedTrackTappedWhileAnotherPlaysOnlyStopsTheMusic) {
  Translator().PlayMusic(0);
  app_.RunUntil(0.2);
  Translator().PlayMusic(3);
  EXPECT_FALSE(Translator().IsMusicPlaying());
  // Stopping comes before the lock is considered, so the tap on track 3 neither makes it pending
  // nor raises a toast.
  EXPECT_EQ(Translator().pending_track(), 0);  // untouched
  EXPECT_TRUE(app_.Traces("toast").empty());
  EXPECT_EQ(app_.Traces("sound stop music0").size(), 1u);
  Translator().PlayMusic(3);  // now stopped: the locked path
  EXPECT_EQ(Translator().pending_track(), 3);
  EXPECT_EQ(app_.Traces("toast Connection error, try again").size(), 1u);
}

TEST_F(MusicTest, StopCdsWithNothingPlayingStillPausesEveryRecord) {
  Translator().StopCDS();
  EXPECT_FALSE(Translator().IsMusicPlaying());
  EXPECT_EQ(app_.Traces("tween pause").size(), 4u);
  // StopCDS has to leave the state at not playing, otherwise this call would be taken as a stop.
  Translator().PlayMusic(0);  // starts, not stops
  EXPECT_TRUE(Translator().IsMusicPlaying());
}

// --- clicks and links -------------------------------------------------------

TEST(SoundboardTest, SelectSoundPlaysTheClick) {
  AppHarness app(Options());
  app.At(0.1, "call APPManager.SelectSound");
  app.RunUntil(0.2);
  EXPECT_EQ(app.Traces("sound play select ").size(), 1u);
  app.At(0.3, "tap Canvas/MainScreen/Translator/TabBar/TabSoundboard");  // tabs click too
  app.RunUntil(0.4);
  EXPECT_EQ(app.Traces("sound play select ").size(), 2u);
  EXPECT_TRUE(app.Find("Canvas/MainScreen/Translator/SoundboardPanel")->activeSelf());
  EXPECT_FALSE(app.Find("Canvas/MainScreen/Translator/TranslatorPanel")->activeSelf());
}

// The button's name is also the ending of its operation, as in LinktoTamsel. The setting is the
// key after "link_" and the last part of the default address.
struct LinkCase {
  const char* button;
  const char* setting;
};

class LinkButtons : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkButtons, EachOpensItsSettingsAddress) {
  const LinkCase c = GetParam();
  {
    AppHarness app(Options());
    app.At(0.1, "tap Canvas/MainScreen/Translator/TabBar/TabSoundboard");
    app.At(0.2, std::string("tap ") + kPanel + c.button);
    const std::string expected = std::string("open URL https://bellwick.example/go/") + c.setting;
    // The whole list is compared, so a second address opened by the same tap would fail the test.
    EXPECT_EQ(app.Traces("open URL "), std::vector<std::string>{expected});
  }
  {
    const std::string mine = std::string("https://other.example/") + c.button;
    // The setting replaces the complete address, not just its last part. The operation is called
    // directly here, so no tab has to be opened first.
    AppHarness app(Options({{std::string("link_") + c.setting, mine}}));
    app.At(0.1, std::string("call APPManager.Linkto") + c.button);
    EXPECT_EQ(app.Traces("open URL "), std::vector<std::string>{"open URL " + mine});
  }
}

// A new link needs a row here and its operation in the list that the structure test compares.
INSTANTIATE_TEST_SUITE_P(Apps, LinkButtons,
                         ::testing::Values(LinkCase{"Tamsel", "tamsel"}, LinkCase{"Orvin", "orvin"},
                                           LinkCase{"Pellam", "pellam"}, LinkCase{"Drossy", "drossy"}));

}  // namespace
