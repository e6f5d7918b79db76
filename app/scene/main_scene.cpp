#include "app/scene/main_scene.h"

#include "app/ads/admob_manager.h"
#include "app/crosspromo/crosspromotion.h"
#include "app/scene/scene_kit.h"
#include "app/scene/sections.h"
#include "app/shell/bellwick_manager.h"
#include "app/shell/loading.h"
#include "app/shell/panel_settings.h"
#include "app/shell/pop_message.h"
#include "engine/tween/tween.h"

namespace app::scene {
namespace {

using engine::Color;
using engine::GameObject;
using engine::World;

const Color kPrimary = Color::Rgba(255, 138, 61);
const Color kBackdrop = Color::Rgba(59, 42, 90);
const Color kPanel = Color::Rgba(255, 244, 230);
const Color kDim = Color::Rgba(0, 0, 0, 150);
const Color kText = Color::Rgba(43, 33, 64);
const Color kWhite = Color::Rgba(255, 255, 255);

struct Shell {
  GameObject* loading = nullptr;
  GameObject* banner_bg = nullptr;
  GameObject* rate_us = nullptr;
  GameObject* settings = nullptr;
  GameObject* ribbon = nullptr;
  GameObject* pet_warning = nullptr;
};

GameObject* BuildSettings(World& world, GameObject* canvas, PanelSettings*& header, GameObject*& rate_button,
                          GameObject*& list) {
  GameObject* settings = Object(world, canvas, "SettingsMenu", Fill());
  AddImage(settings, "", kDim);
  GameObject* panel = Object(world, settings, "Panel", At(0.5f, 0.5f, 940, 1500));
  AddImage(panel, "art/panel.png", kPanel);
  GameObject* head = Object(world, panel, "Header", {{0, 0}, {1, 0}, {0, 110}, {0, 180}});
  header = head->AddComponent<PanelSettings>();
  GameObject* icon = Object(world, head, "icon", {{0, 0.5f}, {0, 0.5f}, {130, 0}, {140, 140}});
  AddImage(icon, "", kWhite);
  GameObject* title = Object(world, head, "title", {{0, 0}, {1, 1}, {110, 0}, {-260, 0}});
  AddText(title, "", 64, kText, engine::Text::Align::Center, true);
  header->title = title;
  header->icon = icon;

  GameObject* scroll = Object(world, panel, "Scroll", {{0, 0}, {1, 1}, {0, 120}, {-40, -300}});
  auto* rect = scroll->AddComponent<engine::ScrollRect>();
  GameObject* content = Object(world, scroll, "Content", {{0, 0}, {1, 0}, {0, 0}, {0, 1200}, {0.5f, 0}});
  rect->content = content;
  list = content;
  auto* layout = content->AddComponent<engine::LayoutGroup>();
  layout->spacing = 30;
  layout->padding_top = 20;
  layout->fit_content = true;
  struct Row {
    const char* name;
    const char* label;
    const char* component;
    const char* op;
  };
  const Row rows[] = {{"RateButton", "Rate us", "BellwickManager", "SetAppStates"},
                      {"PrivacyButton", "Privacy policy", "BellwickManager", "PrivacyPolicy"},
                      {"MoreGamesButton", "More games", "BellwickManager", "MoreGamesButtonSwitch"},
                      {"ExitButton", "Exit", "BellwickManager", "ExitApp"}};
  for (const Row& row : rows) {
    GameObject* b = ButtonObject(world, content, row.name, At(0.5f, 0, 760, 150), "art/button.png", kPrimary, row.label, 52);
    if (std::string(row.name) == "RateButton") {
      rate_button = b;
      Bind(b, row.component, row.op, {"RATEUS"});
    } else
      Bind(b, row.component, row.op);
  }
  GameObject* close = ButtonObject(world, panel, "CloseButton", {{1, 0}, {1, 0}, {-70, 70}, {110, 110}},
                                   "art/icon_close.png", kText);
  close->GetComponent<engine::Button>()->onClick.AddSetActive(settings, false);
  Bind(close, "BellwickManager", "CloseSettings");
  Bind(close, "BellwickManager", "SetAppStates", {"GAME"});
  settings->SetActive(false);
  return settings;
}

}  // namespace

void BuildMainScene(World& world, const SceneOptions& options) {
  world.BeginLoad();

  // The coordinator and the ads coordinator share one object that wakes first.
  GameObject* managers = Object(world, nullptr, "BellwickManager", Fill());
  auto* manager = managers->AddComponent<BellwickManager>();
  managers->AddComponent<AdmobManager>();
  manager->bellwickConfig = options.config;
  manager->SPLASH_BUILD = options.splash_build;
  manager->set_interstitial_frequency(5);

  GameObject* canvas = Object(world, nullptr, "Canvas", Fill());
  AddImage(canvas, "art/bg_main.png", kWhite)->raycast_target = false;

  GameObject* screen = Object(world, canvas, "MainScreen", Fill());
  Label(world, screen, "Title", {{0, 0}, {1, 0}, {0, 120}, {0, 140}}, "Cat Translator", 80, kWhite);
  GameObject* settings_button = ButtonObject(world, screen, "SettingsButton", {{1, 0}, {1, 0}, {-90, 120}, {120, 120}},
                                             "art/icon_settings.png", kWhite);
  Bind(settings_button, "BellwickManager", "OpenSettings");
  Bind(settings_button, "BellwickManager", "SetAppStates", {"SETTINGS"});

  // The more-games ribbon slides in from the right edge.
  GameObject* ribbon = Object(world, canvas, "CP_Ribbon", {{1, 0.5f}, {1, 0.5f}, {0, 0}, {400, 900}, {0, 0.5f}});
  AddImage(ribbon, "art/panel.png", kPanel);
  auto* slide = ribbon->AddComponent<engine::Tween>();
  slide->kind = engine::Tween::Kind::Move;
  slide->from = {0, 0};
  slide->to = {-420, 0};
  slide->duration = 0.35f;
  slide->ease = engine::Tween::Ease::OutQuad;
  GameObject* ribbon_toggle = ButtonObject(world, ribbon, "RibbonTab", {{0, 0.5f}, {0, 0.5f}, {-60, 0}, {120, 220}},
                                           "art/button.png", kPrimary, "", 40);
  Bind(ribbon_toggle, "BellwickManager", "MoreGamesButtonSwitch");

  PanelSettings* header = nullptr;
  GameObject* open_rating = nullptr;
  GameObject* settings_list = nullptr;
  GameObject* settings = BuildSettings(world, canvas, header, open_rating, settings_list);
  settings_button->GetComponent<engine::Button>()->onClick.AddSetActive(settings, true);

  GameObject* rate = Object(world, canvas, "RateUsPanel", Fill());
  AddImage(rate, "", kDim);
  GameObject* rate_panel = Object(world, rate, "Panel", At(0.5f, 0.5f, 900, 700));
  AddImage(rate_panel, "art/panel.png", kPanel);
  Label(world, rate_panel, "Question", {{0, 0}, {1, 0}, {0, 150}, {-80, 200}}, "Do you like the app?", 60, kText);
  GameObject* rate_button = ButtonObject(world, rate_panel, "RateNow", At(0.5f, 0.8f, 600, 140), "art/button.png",
                                         kPrimary, "Rate now", 52);
  Bind(rate_button, "BellwickManager", "RateUs");
  rate->SetActive(false);
  open_rating->GetComponent<engine::Button>()->onClick.AddSetActive(rate, true);

  GameObject* pet = Object(world, canvas, "PetWarning", Fill());
  AddImage(pet, "", kDim);
  GameObject* pet_panel = Object(world, pet, "Panel", At(0.5f, 0.5f, 900, 700));
  AddImage(pet_panel, "art/panel.png", kPanel);
  Label(world, pet_panel, "Text", {{0, 0}, {1, 1}, {0, -60}, {-100, -200}},
        "Keep the volume low near your pets: loud sounds can scare them.", 48, kText);
  GameObject* pet_ok = ButtonObject(world, pet_panel, "OK", At(0.5f, 0.85f, 400, 130), "art/button.png", kPrimary, "OK", 52);
  pet_ok->GetComponent<engine::Button>()->onClick.AddSetActive(pet, false);
  Bind(pet_ok, "BellwickManager", "SetAppStates", {"GAME"});
  pet->SetActive(false);

  const SceneParts parts{canvas, screen, settings_list};
  BuildAudioSection(world, parts);
  BuildTranslatorSection(world, parts);

  GameObject* banner_bg = Object(world, canvas, "BannerBG", {{0, 1}, {1, 1}, {0, 0}, {0, 170}, {0.5f, 1}});
  AddImage(banner_bg, "", kBackdrop);
  banner_bg->SetActive(false);

  // House ads.
  GameObject* cross = Object(world, canvas, "Crosspromotion", Fill());
  auto* promo = cross->AddComponent<Crosspromotion>();
  GameObject* house_banner = ButtonObject(world, cross, "banner", {{0, 1}, {1, 1}, {0, 0}, {0, 170}, {0.5f, 1}},
                                          "art/panel.png", kPanel);
  AddImage(Object(world, house_banner, "Icon", {{0, 0.5f}, {0, 0.5f}, {100, 0}, {140, 140}}), "", kWhite);
  Label(world, house_banner, "Name", {{0, 0}, {1, 1}, {80, 0}, {-200, 0}}, "", 52, kText);
  house_banner->SetActive(false);
  GameObject* house_inter = ButtonObject(world, cross, "interstitial", Fill(), "", kPanel);
  AddImage(Object(world, house_inter, "Icon", At(0.5f, 0.4f, 512, 512)), "", kWhite);
  Label(world, house_inter, "Name", At(0.5f, 0.62f, 900, 160), "", 72, kText);
  house_inter->SetActive(false);
  promo->banner = house_banner;
  promo->interstitial = house_inter;

  GameObject* loading = Object(world, canvas, "LoadingCanvas", Fill());
  AddImage(loading, "art/bg_loading.png", kWhite);
  Label(world, loading, "Title", At(0.5f, 0.3f, 900, 160), "Cat Translator", 90, kWhite);
  auto* sequence = loading->AddComponent<Loading>();
  GameObject* progress = Object(world, loading, "slide", At(0.5f, 0.8f, 800, 40));
  AddImage(progress, "art/slider_track.png", Color::Rgba(255, 255, 255, 90));
  GameObject* fill = Object(world, progress, "Fill", Fill());
  auto* fill_image = AddImage(fill, "art/slider_fill.png", kPrimary);
  fill_image->fill = engine::Image::Fill::Horizontal;
  fill_image->fill_amount = 0;
  auto* slider = progress->AddComponent<engine::Slider>();
  slider->min_value = 0;
  slider->max_value = 10;
  slider->fill = fill;
  sequence->slide = progress;

  // Toasts stack near the bottom, above the banner.
  GameObject* toasts = Object(world, canvas, "PopMessage", {{0, 1}, {1, 1}, {0, -260}, {0, 140}, {0.5f, 1}});
  auto* pop = toasts->AddComponent<PopMessage>();
  GameObject* toast = Object(world, toasts, "popup_prefab", At(0.5f, 0.5f, 900, 140));
  AddImage(toast, "art/toast.png", kWhite)->raycast_target = false;
  GameObject* toast_text = Label(world, toast, "Text", Fill(), "", 46, kWhite);
  (void)toast_text;
  toast->SetActive(false);
  pop->popup_prefab = toast;

  manager->LoadingCanvas = loading;
  manager->BannerBG = banner_bg;
  manager->RateUsPanel = rate;
  manager->SettingsMenu = settings;
  manager->CP_Ribbon = ribbon;
  manager->PetWarning = pet;
  (void)header;

  world.EndLoad();
}

}  // namespace app::scene
