#include <string>

#include "app/scene/scene_kit.h"
#include "app/scene/sections.h"
#include "app/translator/app_manager.h"
#include "app/translator/audio_viz.h"
#include "engine/platform/application.h"
#include "engine/platform/log.h"
#include "engine/tween/tween.h"

namespace app::scene {
namespace {

using engine::Color;
using engine::GameObject;
using engine::World;

const Color kPrimary = Color::Rgba(255, 138, 61);
const Color kTeal = Color::Rgba(46, 196, 182);
const Color kPanel = Color::Rgba(255, 244, 230);
const Color kText = Color::Rgba(43, 33, 64);
const Color kWhite = Color::Rgba(255, 255, 255);
const Color kPurple = Color::Rgba(59, 42, 90);

// Sound names are at once sound entries and preference keys, so none may
// contain "music" (a reward for such a name would unlock a track).
constexpr const char* kSounds[] = {"Happy", "Hungry", "Purr", "Angry", "Kitten", "Sleepy", "Curious", "Hunter", "Lonely"};
constexpr const char* kTrackLabels[] = {"Lullaby", "Playful", "Dreamy", "Bouncy"};
constexpr int kBars = 32;

struct Link {
  const char* name;
  const char* art;
  const char* op;
};
constexpr Link kLinks[] = {{"Tamsel", "art/app_tamsel.png", "LinktoTamsel"},
                           {"Orvin", "art/app_orvin.png", "LinktoOrvin"},
                           {"Pellam", "art/app_pellam.png", "LinktoPellam"},
                           {"Drossy", "art/app_drossy.png", "LinktoDrossy"}};

// A box of fixed size whose top-left corner sits at (x, y) in the parent.
Place Box(float x, float y, float w, float h) { return {{0, 0}, {0, 0}, {x, y}, {w, h}, {0, 0}}; }

engine::Image* Picture(GameObject* object, const std::string& art, Color color = kWhite) {
  engine::Image* image = AddImage(object, art, color);
  image->preserve_aspect = true;
  return image;
}

// Decoration that lets taps through to the control below or around it.
void Passive(engine::Image* image) { image->raycast_target = false; }

engine::Tween* Spin(GameObject* object, float seconds, bool autoplay) {
  auto* tween = object->AddComponent<engine::Tween>();
  tween->kind = engine::Tween::Kind::Rotate;
  tween->from = {0, 0};
  tween->to = {360, 0};
  tween->duration = seconds;
  tween->ease = engine::Tween::Ease::Linear;
  tween->loops = -1;
  tween->autoplay = autoplay;
  return tween;
}

void BuildTranslatorPanel(World& world, GameObject* panel, APPManager* manager, AudioViz* viz) {
  // Direction controls, side by side under the title.
  GameObject* to_cat = ButtonObject(world, panel, "HumanToCatButton", At(0.28f, 0.151f, 460, 120), "art/button.png",
                                    kPrimary, "Human to Cat", 46);
  Bind(to_cat, "APPManager", "HumanToCat");
  GameObject* to_human = ButtonObject(world, panel, "CatToHumanButton", At(0.72f, 0.151f, 460, 120), "art/button.png",
                                      kTeal, "Cat to Human", 46);
  Bind(to_human, "APPManager", "CatToHuman");

  // The direction illustrations; human to cat is the starting direction.
  GameObject* humantocat = Object(world, panel, "humantocat", At(0.5f, 0.281f, 630, 390));
  Passive(Picture(humantocat, "art/human_cat.png"));
  GameObject* cattohuman = Object(world, panel, "cattohuman", At(0.5f, 0.281f, 630, 390));
  Passive(Picture(cattohuman, "art/cat_human.png"));
  cattohuman->SetActive(false);

  // The visualizer: bars centred on one line, their heights set every frame.
  GameObject* strip = Object(world, panel, "Visualizer", At(0.5f, 0.49f, 1000, 440));
  for (int i = 0; i < kBars; ++i) {
    const float fx = (static_cast<float>(i) + 0.5f) / kBars;
    GameObject* bar = Object(world, strip, "Bar" + std::to_string(i), At(fx, 0.5f, 20, viz->minHeight));
    Passive(AddImage(bar, "art/bar.png", kTeal));
    viz->bars.emplace_back(bar);
  }

  // The record button: held down to record.
  GameObject* rec = Object(world, panel, "recbutton", At(0.5f, 0.714f, 340, 340));
  Picture(rec, "art/record_button.png");
  rec->AddComponent<engine::Button>();
  auto* trigger = rec->AddComponent<engine::EventTrigger>();
  trigger->onPointerDown.AddCall("APPManager", "onPress");
  trigger->onPointerUp.AddCall("APPManager", "onRelease");
  Label(world, panel, "RecHint", At(0.5f, 0.625f, 900, 60), "Hold to record", 40, kWhite);

  // The translating indicator circles the record button while it works.
  GameObject* rotator = Object(world, panel, "rotator", At(0.5f, 0.714f, 460, 460));
  Passive(AddImage(rotator, "art/rotator.png", kPrimary));
  Spin(rotator, 1.2f, true);
  rotator->SetActive(false);

  // The answer popup, over the illustration and the bars.
  GameObject* popup = Object(world, panel, "popup_msg", At(0.5f, 0.36f, 940, 627));
  AddImage(popup, "art/popup_bubble.png", kWhite);
  GameObject* answer = Object(world, popup, "answer", {{0, 0}, {1, 1}, {0, -50}, {-140, -230}});
  engine::Text* text = AddText(answer, "", 54, kText, engine::Text::Align::Center, true);
  text->wrap = true;
  GameObject* close = ButtonObject(world, popup, "CloseButton", {{1, 0}, {1, 0}, {-60, 60}, {100, 100}},
                                   "art/icon_close.png", kText);
  close->GetComponent<engine::Button>()->onClick.AddSetActive(popup, false);
  Bind(close, "APPManager", "SelectSound");
  popup->SetActive(false);

  manager->humantocat = humantocat;
  manager->cattohuman = cattohuman;
  manager->recbutton = rec;
  manager->rotator = rotator;
  manager->popup_msg = popup;
  manager->answer = answer;
}

void BuildSoundboardPanel(World& world, GameObject* panel, APPManager* manager) {
  Label(world, panel, "SoundsTitle", Box(60, 200, 960, 60), "Sounds", 52, kWhite);

  // Nine sound tiles in three rows: picture, lock marker, label.
  constexpr float kTileW = 300, kTileH = 270, kGap = 24;
  GameObject* buttons = Object(world, panel, "Buttons", Box(60, 270, 3 * kTileW + 2 * kGap, 3 * kTileH + 2 * kGap));
  int n = 0;
  for (const char* sound : kSounds) {
    const float x = static_cast<float>(n % 3) * (kTileW + kGap);
    const float y = static_cast<float>(n / 3) * (kTileH + kGap);
    GameObject* tile = Object(world, buttons, sound, Box(x, y, kTileW, kTileH));
    AddImage(tile, "art/button_square.png", kPanel);
    tile->AddComponent<engine::Button>();
    Bind(tile, "APPManager", "PlaySound", {sound});
    Picture(Object(world, tile, "Picture", {{0.5f, 0}, {0.5f, 0}, {0, 12}, {200, 200}, {0.5f, 0}}),
            "art/tile_cat_" + std::to_string(n) + ".png");
    Passive(Picture(Object(world, tile, "Lock", {{1, 0}, {1, 0}, {-10, 10}, {90, 90}, {1, 0}}),
                    "art/icon_lock_badge.png"));
    GameObject* label = Label(world, tile, "Label", {{0, 1}, {1, 1}, {0, -8}, {0, 50}, {0.5f, 1}}, sound, 38, kText);
    label->GetComponent<engine::Text>()->bold = true;
    ++n;
  }

  // Four music tracks: picture, label, lock marker; a record in each
  // tile's corner turns while its track plays.
  Label(world, panel, "MusicTitle", Box(60, 1140, 960, 60), "Music", 52, kWhite);
  constexpr float kTrackW = 222, kTrackH = 230, kTrackGap = 24;
  const Place tracks_place = Box(60, 1205, 4 * kTrackW + 3 * kTrackGap, kTrackH);
  GameObject* tracks = Object(world, panel, "Music", tracks_place);
  for (int i = 0; i < 4; ++i) {
    const float x = static_cast<float>(i) * (kTrackW + kTrackGap);
    GameObject* entry = Object(world, tracks, "music" + std::to_string(i), Box(x, 0, kTrackW, kTrackH));
    AddImage(entry, "art/button_square.png", kPanel);
    entry->AddComponent<engine::Button>();
    Bind(entry, "APPManager", "PlayMusic", {std::to_string(i)});
    Picture(Object(world, entry, "Picture", {{0.5f, 0}, {0.5f, 0}, {0, 10}, {170, 170}, {0.5f, 0}}),
            "art/tile_music_" + std::to_string(i) + ".png");
    Label(world, entry, "Label", {{0, 1}, {1, 1}, {0, -6}, {0, 44}, {0.5f, 1}}, kTrackLabels[i], 34, kText);
    Passive(Picture(Object(world, entry, "Lock", {{1, 0}, {1, 0}, {-8, 8}, {80, 80}, {1, 0}}),
                    "art/icon_lock_badge.png"));
  }
  GameObject* records = Object(world, panel, "music", tracks_place);
  for (int i = 0; i < 4; ++i) {
    const float x = static_cast<float>(i) * (kTrackW + kTrackGap);
    GameObject* vinyl = Object(world, records, "vinyl" + std::to_string(i), Box(x + 10, 10, 72, 72));
    Passive(Picture(vinyl, "art/vinyl.png"));
    Spin(vinyl, 2.0f, false);
  }

  // The maker's other apps.
  for (int i = 0; i < 4; ++i) {
    const Link& link = kLinks[i];
    GameObject* b = ButtonObject(world, panel, link.name, Box(155 + static_cast<float>(i) * 210, 1440, 140, 140),
                                 link.art, kWhite);
    b->GetComponent<engine::Image>()->preserve_aspect = true;
    Bind(b, "APPManager", link.op);
  }

  manager->Buttons = buttons;
  manager->Music = tracks;
  manager->music = records;
}

}  // namespace

void BuildTranslatorSection(World& world, const SceneParts& parts) {
  // The controller and the visualizer share an object that is never hidden,
  // so answers under way go on while the soundboard is shown.
  GameObject* root = Object(world, parts.screen, "Translator", Fill());
  auto* manager = root->AddComponent<APPManager>();
  auto* viz = root->AddComponent<AudioViz>();
  viz->col1 = kTeal;
  viz->col2 = kPrimary;

  std::string error;
  manager->msgs = LoadTranslatorMessages(engine::Application::AssetsDir() + "/translator/messages.json", &error);
  if (manager->msgs.empty()) engine::Log::Error(error);

  GameObject* translator = Object(world, root, "TranslatorPanel", Fill());
  BuildTranslatorPanel(world, translator, manager, viz);
  GameObject* soundboard = Object(world, root, "SoundboardPanel", Fill());
  BuildSoundboardPanel(world, soundboard, manager);
  soundboard->SetActive(false);

  // Tabs between the translator and the soundboard, above the banner.
  GameObject* tabs = Object(world, root, "TabBar", {{0, 1}, {1, 1}, {0, -190}, {0, 140}, {0.5f, 1}});
  AddImage(tabs, "", Color{kPurple.r, kPurple.g, kPurple.b, 0.85f});
  GameObject* tab_translator = ButtonObject(world, tabs, "TabTranslator", {{0, 0}, {0.5f, 1}, {0, 0}, {-20, -20}},
                                            "art/button.png", kPrimary);
  Passive(Picture(Object(world, tab_translator, "Icon", At(0.5f, 0.5f, 96, 96)), "art/icon_translator.png"));
  GameObject* tab_soundboard = ButtonObject(world, tabs, "TabSoundboard", {{0.5f, 0}, {1, 1}, {0, 0}, {-20, -20}},
                                            "art/button.png", kTeal);
  Passive(Picture(Object(world, tab_soundboard, "Icon", At(0.5f, 0.5f, 96, 96)), "art/icon_soundboard.png"));
  engine::UiEvent& show_translator = tab_translator->GetComponent<engine::Button>()->onClick;
  show_translator.AddSetActive(soundboard, false);
  show_translator.AddSetActive(translator, true);
  Bind(tab_translator, "APPManager", "SelectSound");
  engine::UiEvent& show_soundboard = tab_soundboard->GetComponent<engine::Button>()->onClick;
  show_soundboard.AddSetActive(translator, false);
  show_soundboard.AddSetActive(soundboard, true);
  Bind(tab_soundboard, "APPManager", "SelectSound");
}

}  // namespace app::scene
