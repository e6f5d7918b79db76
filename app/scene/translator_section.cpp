#include <cctype>
#include <string>

#include "app/app_settings.h"
#include "app/scene/scene_kit.h"
#include "app/scene/sections.h"
#include "app/translator/app_manager.h"
#include "app/translator/maker_apps.h"
#include "app/translator/audio_viz.h"
#include "engine/platform/application.h"
#include "engine/base/log.h"

namespace app::scene {
namespace {

using engine::Color;
using engine::SceneObject;
using engine::World;
using namespace palette;

// Sound names are at once sound entries and preference keys, so none may
// contain "music" (a reward for such a name would unlock a track).
constexpr const char* kSounds[] = {"Happy", "Hungry", "Purr", "Angry", "Kitten", "Sleepy", "Curious", "Hunter", "Lonely"};
constexpr const char* kTrackLabels[] = {"Lullaby", "Playful", "Dreamy", "Bouncy"};
constexpr int kBars = 32;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A direction control: its colour, a shade over it while the other
// direction is chosen, its label.
SceneObject* DirectionButton(World& world, SceneObject* panel, std::string name, float cx, Color color,
                            const std::string& label, bool chosen) {
  SceneObject* b = ButtonObject(world, panel, std::move(name), Centred(cx, 290, 480, 120), "art/button.png", color);
  SceneObject* shade = Object(world, b, "Shade", Fill());
  Passive(AddImage(shade, "art/button.png", Color{kPurple.r, kPurple.g, kPurple.b, 0.6f}));
  shade->SetActive(!chosen);
  Label(world, b, "Label", Inset(12), label, 40, kWhite, true);
  return b;
}

TranslatorOpeners BuildTranslatorPanel(World& world, SceneObject* panel, APPManager* manager, AudioViz* viz) {
  // Direction controls, side by side under the title; human to cat is the
  // starting direction.
  SceneObject* to_cat = DirectionButton(world, panel, "HumanToCatButton", 290, kOrange, "Human to Cat", true);
  SceneObject* to_human = DirectionButton(world, panel, "CatToHumanButton", 790, kTeal, "Cat to Human", false);
  Bind<&APPManager::HumanToCat>(to_cat);
  OnClick(to_cat).AddSetActive(to_cat->Find("Shade"), false);
  OnClick(to_cat).AddSetActive(to_human->Find("Shade"), true);
  Bind<&APPManager::CatToHuman>(to_human);
  OnClick(to_human).AddSetActive(to_human->Find("Shade"), false);
  OnClick(to_human).AddSetActive(to_cat->Find("Shade"), true);

  // The direction illustrations.
  SceneObject* humantocat = Object(world, panel, "humantocat", Centred(540, 590, 630, 390));
  Passive(Picture(humantocat, "art/human_cat.png", kWhite));
  SceneObject* cattohuman = Object(world, panel, "cattohuman", Centred(540, 590, 630, 390));
  Passive(Picture(cattohuman, "art/cat_human.png", kWhite));
  cattohuman->SetActive(false);

  // The visualizer: bars centred on one line, their heights set every frame.
  SceneObject* strip = Object(world, panel, "Visualizer", Centred(540, 960, 1000, 300));
  for (int i = 0; i < kBars; ++i) {
    const float fx = (static_cast<float>(i) + 0.5f) / kBars;
    SceneObject* bar = Object(world, strip, "Bar" + std::to_string(i), At(fx, 0.5f, 20, viz->minHeight));
    Passive(AddImage(bar, "art/bar.png", kTeal));
    viz->bars.emplace_back(bar);
  }

  Label(world, panel, "RecHint", Centred(540, 1168, 900, 56), "Hold to record", 42, kLilac, true);

  // The record button, held down to record; while held it shows its
  // listening picture.
  SceneObject* rec = Object(world, panel, "recbutton", Centred(540, 1400, 320, 320));
  Picture(rec, "art/record_button.png", kWhite);
  // Space and Enter hold it too, while no other control has the keyboard.
  rec->AddComponent<engine::Button>()->keyboard_default = true;
  SceneObject* listening = Object(world, rec, "Listening", Fill());
  Passive(Picture(listening, "art/record_button_pressed.png", kWhite));
  listening->SetActive(false);
  auto* trigger = rec->AddComponent<engine::EventTrigger>();
  trigger->onPointerDown.Add(engine::Call<&APPManager::onPress>());
  trigger->onPointerDown.AddSetActive(listening, true);
  trigger->onPointerUp.Add(engine::Call<&APPManager::onRelease>());
  trigger->onPointerUp.AddSetActive(listening, false);

  // The translating indicator circles the record button while it works.
  SceneObject* rotator = Object(world, panel, "rotator", Centred(540, 1400, 400, 400));
  Passive(AddImage(rotator, "art/rotator.png", kGold));
  Spin(rotator, 1.2f, true);
  rotator->SetActive(false);

  // Beside the record button: the pet warning and the reward offer.
  TranslatorOpeners openers;
  openers.pet_warning = RoundButton(world, panel, "PetWarningButton", Centred(150, 1400, 136, 136),
                                    "art/icon_warning_color.png", 88);
  openers.reward_offer = RoundButton(world, panel, "RewardOfferButton", Centred(930, 1400, 136, 136),
                                     "art/icon_gift_color.png", 88);

  // The answer popup, over the illustration and the bars; its tail points
  // at the record button.
  SceneObject* popup = Object(world, panel, "popup_msg", Centred(540, 690, 940, 627));
  AddImage(popup, "art/popup_bubble.png", kWhite);
  Passive(Picture(Object(world, popup, "Paw", Centred(96, 96, 110, 110)), "art/icon_paw_color.png", kWhite));
  SceneObject* answer = Object(world, popup, "answer", Box(110, 130, 720, 330));
  engine::Text* text = AddText(answer, "", 54, kText, engine::Text::Align::Center, true);
  text->SetWrap(true);
  SceneObject* close = CloseButton(world, popup);
  OnClick(close).AddSetActive(popup, false);
  Bind<&APPManager::SelectSound>(close);
  popup->SetActive(false);

  manager->humantocat = humantocat;
  manager->cattohuman = cattohuman;
  manager->recbutton = rec;
  manager->rotator = rotator;
  manager->popup_msg = popup;
  manager->answer = answer;
  manager->rewardOffer = openers.reward_offer;
  return openers;
}

void BuildSoundboardPanel(World& world, SceneObject* panel, APPManager* manager) {
  Label(world, panel, "SoundsTitle", Box(60, 212, 960, 70), "Sounds", 52, kWhite, true);

  // Nine sound tiles in three rows: picture, lock marker, label.
  constexpr float kTileW = 300, kTileH = 250, kGapX = 30, kGapY = 20;
  SceneObject* buttons = Object(world, panel, "Buttons", Box(60, 290, 3 * kTileW + 2 * kGapX, 3 * kTileH + 2 * kGapY));
  int n = 0;
  for (const char* sound : kSounds) {
    const float x = static_cast<float>(n % 3) * (kTileW + kGapX);
    const float y = static_cast<float>(n / 3) * (kTileH + kGapY);
    SceneObject* tile = Object(world, buttons, sound, Box(x, y, kTileW, kTileH));
    AddImage(tile, "art/button_square.png", kCream);
    tile->AddComponent<engine::Button>();
    Bind<&APPManager::PlaySound>(tile, sound);
    Passive(Picture(Object(world, tile, "Picture", {{0.5f, 0}, {0.5f, 0}, {0, 14}, {168, 168}, {0.5f, 0}}),
                    "art/tile_cat_" + Lower(sound) + ".png", kWhite));
    Passive(Picture(Object(world, tile, "Lock", {{1, 0}, {1, 0}, {-10, 10}, {84, 84}, {1, 0}}),
                    "art/icon_lock_badge.png", kWhite));
    Label(world, tile, "Label", {{0, 1}, {1, 1}, {0, -12}, {-16, 52}, {0.5f, 1}}, sound, 38, kText, true);
    ++n;
  }

  // Four music tracks: picture, label, lock marker; a record in each
  // tile's corner turns while its track plays.
  Label(world, panel, "MusicTitle", Box(60, 1106, 960, 70), "Music", 52, kWhite, true);
  constexpr float kTrackW = 222, kTrackH = 214, kTrackGap = 24;
  const Place tracks_place = Box(60, 1184, 4 * kTrackW + 3 * kTrackGap, kTrackH);
  SceneObject* tracks = Object(world, panel, "Music", tracks_place);
  for (int i = 0; i < 4; ++i) {
    const float x = static_cast<float>(i) * (kTrackW + kTrackGap);
    SceneObject* entry = Object(world, tracks, "music" + std::to_string(i), Box(x, 0, kTrackW, kTrackH));
    AddImage(entry, "art/button_square.png", kCream);
    entry->AddComponent<engine::Button>();
    Bind<&APPManager::PlayMusic>(entry, i);
    Passive(Picture(Object(world, entry, "Picture", {{0.5f, 0}, {0.5f, 0}, {0, 12}, {140, 140}, {0.5f, 0}}),
                    "art/tile_music_" + std::to_string(i) + ".png", kWhite));
    Label(world, entry, "Label", {{0, 1}, {1, 1}, {0, -10}, {-12, 46}, {0.5f, 1}}, kTrackLabels[i], 34, kText, true);
    Passive(Picture(Object(world, entry, "Lock", {{1, 0}, {1, 0}, {-6, 6}, {72, 72}, {1, 0}}),
                    "art/icon_lock_badge.png", kWhite));
  }
  // Each track's record, laid exactly over the one in its picture, turns
  // while the track plays (the picture is 140 units wide at 12 from the
  // top; its record sits at (116, 142) of 256 with a radius of 86).
  SceneObject* records = Object(world, panel, "music", tracks_place);
  constexpr float kPicture = 140, kArt = 256;
  constexpr float kRecord = 86 * kPicture / kArt * 256 / 124;  // vinyl.png's record has a radius of 124 of 256
  for (int i = 0; i < 4; ++i) {
    const float x = static_cast<float>(i) * (kTrackW + kTrackGap) + (kTrackW - kPicture) / 2;
    SceneObject* vinyl = Object(world, records, "vinyl" + std::to_string(i),
                               Centred(x + 116 * kPicture / kArt, 12 + 142 * kPicture / kArt, kRecord, kRecord));
    Passive(Picture(vinyl, "art/vinyl.png", kWhite));
    Spin(vinyl, 2.0f, false);
  }

  // The maker's other apps.
  for (std::size_t i = 0; i < kMakerAppCount; ++i) {
    const MakerApp& link = kMakerApps[i];
    SceneObject* b = IconButton(world, panel, link.name, Centred(240 + static_cast<float>(i) * 200, 1468, 120, 120),
                               link.art);
    OnClick(b).Add(MakerAppCall(i));
    // Its app's name under it (a name, in every language).
    AddText(Object(world, b, "Label", {{0.5f, 1}, {0.5f, 1}, {0, 4}, {190, 44}, {0.5f, 0}}), link.name, 32, kWhite,
            engine::Text::Align::Center, true);
  }

  manager->Buttons = buttons;
  manager->Music = tracks;
  manager->music = records;
}

// One tab: a highlight shown while its page is shown, an icon and a label.
SceneObject* Tab(World& world, SceneObject* bar, std::string name, const Place& place, const std::string& icon,
                const std::string& label, Color color, bool selected) {
  SceneObject* tab = Object(world, bar, std::move(name), place);
  AddImage(tab, "art/button.png", Color{1, 1, 1, 0.08f});
  tab->AddComponent<engine::Button>();
  SceneObject* highlight = Object(world, tab, "Selected", Fill());
  Passive(AddImage(highlight, "art/button.png", color));
  highlight->SetActive(selected);
  Passive(Picture(Object(world, tab, "Icon", {{0.5f, 0.5f}, {0.5f, 0.5f}, {-130, 0}, {76, 76}}), icon, kWhite));
  Label(world, tab, "Label", {{0.5f, 0}, {0.5f, 1}, {86, 0}, {300, 0}}, label, 40, kWhite, true,
        engine::Text::Align::Left);
  return tab;
}

}  // namespace

TranslatorOpeners BuildTranslatorSection(World& world, const SceneParts& parts) {
  // The controller and the visualizer share an object that is never hidden,
  // so answers under way go on while the soundboard is shown.
  SceneObject* root = Object(world, parts.screen, "Translator", Fill());
  auto* manager = root->AddComponent<APPManager>();
  manager->makerLinks = parts.values->links.maker_links;
  auto* viz = root->AddComponent<AudioViz>();
  viz->col1 = kTeal;
  viz->col2 = kOrange;

  std::string error;
  manager->msgs = LoadTranslatorMessages(engine::Application::AssetsDir() + "/translator/messages.json", &error);
  if (manager->msgs.empty()) engine::Log::Error(error);

  SceneObject* translator = Object(world, root, "TranslatorPanel", Fill());
  const TranslatorOpeners openers = BuildTranslatorPanel(world, translator, manager, viz);
  SceneObject* soundboard = Object(world, root, "SoundboardPanel", Fill());
  BuildSoundboardPanel(world, soundboard, manager);
  soundboard->SetActive(false);

  // Tabs between the translator and the soundboard, above the banner.
  SceneObject* tabs = Object(world, root, "TabBar", {{0, 1}, {1, 1}, {0, -190}, {0, 126}, {0.5f, 1}});
  Passive(AddImage(tabs, "", Color{kPurple.r, kPurple.g, kPurple.b, 0.9f}));
  SceneObject* tab_translator = Tab(world, tabs, "TabTranslator", {{0, 0}, {0.5f, 1}, {0, 0}, {-24, -20}},
                                   "art/icon_translator.png", "Translator", kOrange, true);
  SceneObject* tab_soundboard = Tab(world, tabs, "TabSoundboard", {{0.5f, 0}, {1, 1}, {0, 0}, {-24, -20}},
                                   "art/icon_soundboard.png", "Soundboard", kTeal, false);
  engine::UiEvent& show_translator = OnClick(tab_translator);
  show_translator.AddSetActive(soundboard, false);
  show_translator.AddSetActive(translator, true);
  show_translator.AddSetActive(tab_soundboard->Find("Selected"), false);
  show_translator.AddSetActive(tab_translator->Find("Selected"), true);
  Bind<&APPManager::SelectSound>(tab_translator);
  engine::UiEvent& show_soundboard = OnClick(tab_soundboard);
  show_soundboard.AddSetActive(translator, false);
  show_soundboard.AddSetActive(soundboard, true);
  show_soundboard.AddSetActive(tab_translator->Find("Selected"), false);
  show_soundboard.AddSetActive(tab_soundboard->Find("Selected"), true);
  Bind<&APPManager::SelectSound>(tab_soundboard);
  return openers;
}

}  // namespace app::scene
